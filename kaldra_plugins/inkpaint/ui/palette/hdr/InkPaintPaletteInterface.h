// The end of the ink-and-paint palette interface in the program: its windows
// close and the column services and level dialog hooks the plug-in's
// interface half installed are taken back.
#pragma once

// The core's two global objects become null again.
void inkpaint_palette_release_ui();
