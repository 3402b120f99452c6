// Widget tests without a display: one QtApplication for the whole test binary
// on the offscreen platform (or the one KALDRA_TEST_QPA_PLATFORM names), with
// the panel font and 96 dots per inch pinned, made before the first case and
// deleted after the last.
#pragma once

class QtApplication;

QtApplication& test_app();
// Dispatches queued events until the time has passed.
void pump_events_for(int milliseconds);
