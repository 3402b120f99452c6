// The layout editor's window: the description of its panel "Layout Window",
// and the once-per-process opening of the editor in a canvas window whose
// canvas becomes the work area.
#pragma once

class LayoutEditor;
class PanelCanvasWindow;

// Registers "Layout Window" (and, before it, the empty "Work Area").
void describe_layout_window();
void describe_work_area();
// Opens the editor (the first call only) and answers it; the window stays
// until the process ends.
LayoutEditor* open_layout_editor();
// The open editor and its window, null before open_layout_editor.
LayoutEditor* layout_editor();
PanelCanvasWindow* layout_editor_window();
