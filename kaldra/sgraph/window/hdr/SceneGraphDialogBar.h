// The bar along the bottom of a scene-graph frame: the auto-layout switch,
// Layout Now, Layout Selected, the page-border switch and the view-level list.
// Its controls come from an item table in dialog units and follow the bar's
// width by flex rules.
#pragma once
#include <QString>

#include "FlexPane.h"

class QComboBox;
class QAbstractButton;
class SceneGraphWindow;

class SceneGraphDialogBar : public FlexDialogBar {
public:
    static constexpr int kAutoLayout = 6111, kLayoutNow = 6112, kLayoutSelected = 6114, kPrintBorders = 6110,
                         kViewLevel = 6113, kPlaceholder = 3115, kBarId = 141;
    static constexpr const char* kTemplateName = "IDD_SCENEGRAPH_DIALOGBAR";

    explicit SceneGraphDialogBar(int frame_flag, QWidget* parent = nullptr);

    void set_window(SceneGraphWindow* window) { window_ = window; }
    SceneGraphWindow* window() const { return window_; }
    int frame_flag() const { return frame_flag_; }

    // The bar's fields from its controls, or the controls from the fields.
    void read_data();
    void show_data();
    int auto_layout = 0;
    int print_borders = 0;
    int view_level_index = 0;

    QWidget* control(int id) const;
    QAbstractButton* button(int id) const;
    QComboBox* level_box() const;

    // The combo's index as a view level: 4 "In" is -2, 3 "Out" -1, any other i is i + 1.
    static int level_for_index(int index);

    // A bar command (6110 to 6114); true when it was one.
    bool command(int id);

private:
    SceneGraphWindow* window_ = nullptr;
    int frame_flag_;
};

// Makes the bar's controls from the named template (only the scene-graph
// bar's is known) and, once per run, loads the four button bitmaps from the
// data folder and sets them on their buttons. False when the template is
// unknown.
bool create_scene_graph_bar(SceneGraphDialogBar& bar, QWidget* parent, const char* template_name, int style, int id);
