// Starts the ink-and-paint levels' palette and level interface in the program:
// the column services and level dialog hooks the plug-in's core reaches, the
// "&Palette" commands and the drawing window's registration editor. The
// palette column's views register themselves when the library is linked.
#pragma once

class QORApp_PBC;

void inkpaint_palette_register_ui(QORApp_PBC& app);
// The core's two global objects become null again.
void inkpaint_palette_release_ui();
