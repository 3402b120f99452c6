// The interface libraries the program links, registered at start-up: the
// sound commands on the current scene, the sound column's view, player and
// inspector page, the registration and multiplane columns' interfaces, the
// drawing-window editors and the multiplane window.
#pragma once

class KaldraApp;
class MPGlyphCanvas;
class MultiplaneWindow;

// Once per application object; the registries that outlive it keep the first.
void register_linked_interfaces(KaldraApp& app);
// The application goes: the windows kept for the process leave its frame.
void release_linked_interfaces();
// The one multiplane window, made on first use.
MultiplaneWindow* program_multiplane_window();
// The glyph window of its diagram; null before the window is made.
MPGlyphCanvas* program_multiplane_diagram();
