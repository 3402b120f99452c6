// The three states of a check box (a panel's tick box or a dialog's check
// box), read and set by control id; kNone answers for an id that names none.
#pragma once

enum class TickState { kNone = -1, kUnticked = 0, kTicked = 1, kIndeterminate = 2 };
