// What each input of a registration node holds: an ink-and-paint drawing,
// background lines, an overlay image or an effect image.
#pragma once

enum RegInputType { kRegInkPaint = 0, kRegBGLines = 1, kRegOverlay = 2, kRegEffect = 3 };
