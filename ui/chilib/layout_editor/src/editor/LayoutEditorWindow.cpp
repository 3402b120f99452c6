/*
 * Opens the layout editor in a window whose own panel is described with LayoutBuilder and found by
 * name in the layout registry. A callback installed during static initialisation leads builders to
 * open_layout_editor, which describes the panel if the registry lacks it, then creates the editor,
 * its window and a toolbar, and finally refreshes and shows them. These objects hang from one
 * EditorParts instance, so a second call finds the editor there and returns it. The order matters:
 * the window is made from the panel's registered name, and the toolbar needs the editor's
 * controller.
 */
#include "LayoutEditorWindow.h"

#include <QMdiSubWindow>
#include <memory>

#include "CanvasHostWidget.h"
#include "CommandToolBar.h"
#include "LayoutBuilder.h"
#include "LayoutEditor.h"
#include "LayoutEditorIds.h"
#include "LayoutRegistry.h"
#include "LayoutWorkAreaController.h"
#include "PanelCanvasWindow.h"

using namespace layout_window_ids;

namespace {

constexpr const char* kLayoutWindow = "Layout Window";
constexpr const char* kWorkArea = "Work Area";

// The toolbar asks the work area's controller for its buttons' states.
class ToolbarAnswer : public ToolbarController {
public:
    // Keeps a bare pointer, so the controller has to outlive this object. Here the controller
    // comes from the editor, which parts() keeps for the life of the process.
    explicit ToolbarAnswer(const LayoutWorkAreaController* c) : controller_(c) {}
    bool button_state(int command, bool* checked, bool* enabled) const override {
        // The controller fills local values first, so an unknown command returns false with the
        // caller's variables untouched. Either output pointer may be null when the caller wants
        // only the other state.
        bool c = false, e = false;
        if (!controller_->button_state(command, c, e)) return false;
        if (checked != nullptr) *checked = c;
        if (enabled != nullptr) *enabled = e;
        return true;
    }
    bool is_active() const override { return controller_->is_active(); }

private:
    const LayoutWorkAreaController* controller_;
};

// Holds what open_layout_editor builds. The toolbar refers to the answer, and the answer to the
// editor's controller, by plain pointers, so none of the three may be replaced on its own.
struct EditorParts {
    std::unique_ptr<LayoutEditor> editor;
    std::unique_ptr<ToolbarAnswer> answer;
    // Not deleted through this struct, unlike the other members; it stays null until
    // open_layout_editor has made the window.
    PanelCanvasWindow* window = nullptr;
    std::unique_ptr<CommandToolBar> toolbar;
};
// The editor stays open until the process ends: never torn down, since its
// window and canvas would outlive the application object at exit.
EditorParts& parts() {
    // A static pointer rather than a static object: the first call allocates it, and no destructor
    // is registered to run at exit.
    static EditorParts* p = new EditorParts;
    return *p;
}

// Builders open the editor once "LayoutEditting" is on.
const bool kOpenerInstalled = [] {
    // Only hands over a callable. No editor part exists until the callback runs, so nothing here
    // depends on the application object being there during static initialisation.
    LayoutBuilder::set_editor_opener([] { open_layout_editor(); });
    return true;
}();

}  // namespace

// Registers the small layout that stands for the work area. It has a size but no controls.
void describe_work_area() {
    LayoutBuilder l(kWorkArea);
    l.define_initial_size(200, 200);
    l.release_layout();
}

// Registers the editor's own panel, and the work area's with it. Controls are added first and
// placed afterwards by id, so a new control needs both an add call and a row in kPlaces.
void describe_layout_window() {
    (void)kOpenerInstalled;
    LayoutBuilder l(kLayoutWindow);
    l.add_bitmap_button(kRefreshButton, "REFRESH_BUTTON", "IDB_IMPROC_TICKSTATES");
    l.add_button(kSaveDefine, "SAVE_DEFINE_BUTTON", "Save - define");
    l.add_button(kSaveCreate, "SAVE_CREATE_BUTTON", "Save - create");
    l.add_button(kSaveLayout, "SAVE_LAYOUT_BUTTON", "Save - layout");
    l.add_list(kLayoutList, "LAYOUT_LIST", true);
    l.add_button(kSameWidth, "BUTTON_SAME_WIDTH", "Match Width");
    l.add_button(kSameHeight, "BUTTON_SAME_HEIGHT", "Match Height");
    l.add_button(kViewLayout, "VIEW_LAYOUT", "View layout");
    l.add_button(kAlignLeftButton, "ALIGN_LEFT", "Left");
    l.add_button(kAlignHCentreButton, "ALIGN_HCENTRE", "Centre");
    l.add_button(kAlignRightButton, "ALIGN_RIGHT", "Right");
    l.add_button(kAlignTopButton, "ALIGN_TOP", "Top");
    l.add_button(kAlignVCentreButton, "ALIGN_VCENTRE", "Centre");
    l.add_button(kAlignBottomButton, "ALIGN_BOTTOM", "Bottom");
    l.add_button(kSpaceAcross, "SPACE_ACROSS", "Space across");
    l.add_button(kSpaceDown, "SPACE_DOWN", "Space down");
    // The order of these entries is a contract: the combo's row number stands for the mode, so row
    // 2 of the horizontal drop means HCT_RIGHT. Reordering them would change what a choice does.
    const QORString horizontal[] = {"HCT_LEFT", "HCT_FILL", "HCT_RIGHT"};
    const QORString vertical[] = {"VCT_TOP", "VCT_FILL", "VCT_BOTTOM"};
    l.add_combo(kHorizDrop, "HORIZ_DROP", 3, horizontal);
    l.add_combo(kVertDrop, "VERT_DROP", 3, vertical);
    l.add_edit_text(kCtlType, "CTL_TYPE", kEditString);
    l.add_edit_text(kCtlText, "CTL_TEXT", kEditString);
    l.add_edit_text(kName, "NAME", kEditString);
    l.add_edit_text(kNameId, "NAME_ID", kEditInteger);
    // The first button of a radio group carries the group's size, here 4. The others name that
    // first button and their index 1 to 3, while the first itself is index 0; the mode buttons
    // below follow the same scheme with a size of 3.
    l.add_radiobutton(kEditInt, "EDIT_INT", "Integer", 4);
    l.add_radiobutton(kEditDbl, "EDIT_DBL", "Double", kEditInt, 1);
    l.add_radiobutton(kEditStr, "EDIT_STR", "String", kEditInt, 2);
    l.add_radiobutton(kEditMulti, "EDIT_MULTI", "Multi", kEditInt, 3);
    l.add_tickbox(kRadioMaster, "RADIO_MASTER", "Is Master");
    l.add_edit_text(kRadioMasterNo, "RADIO_MASTER_NO", kEditInteger);
    l.add_edit_text(kRadioSlaveOwner, "RADIO_SLAVE_OWNER", kEditString);
    l.add_edit_text(kRadioSlaveNo, "RADIO_SLAVE_NO", kEditInteger);
    l.add_tickbox(kCanvasIsGraphic, "CANVAS_IS_GRAPHIC", "Is Graphic Canvas");
    l.add_tickbox(kCanvasIsGl, "CANVAS_IS_GL", "Is GL Canvas");
    l.add_tickbox(kListIsSingle, "LIST_IS_SINGLE", "Is single select");
    l.add_edit_text(kComboValues, "COMBO_VALUES", kEditMultiLine);
    l.add_list(kTabList, "TAB_LIST", true);
    l.add_button(kTabUp, "TAB_UP", "Up");
    l.add_button(kTabDown, "TAB_DOWN", "Down");
    l.add_button(kUndoButton, "UNDO_BTN", "Undo");
    l.add_button(kRedoButton, "REDO_BTN", "Redo");
    l.add_radiobutton(kModeLayout, "MODE_LAYOUT", "Layout Mode", 3);
    l.add_radiobutton(kModeLabel, "MODE_LABEL", "Label mode", kModeLayout, 1);
    l.add_radiobutton(kModeId, "MODE_ID", "ID mode", kModeLayout, 2);

    struct Place {
        int id, x, y, w, h;
    };
    // Several rows overlap on purpose around x 404, y 73: the edit kinds, radio, canvas, list and
    // combo controls share that space, because the properties show just the controls that suit the
    // selected item's kind.
    static constexpr Place kPlaces[] = {
        {kRefreshButton, 6, 10, 100, 20}, {kSaveDefine, 311, 12, 73, 17}, {kSaveCreate, 392, 12, 73, 17},
        {kSaveLayout, 477, 12, 73, 17}, {kLayoutList, 6, 40, 100, 85}, {kSameWidth, 115, 9, 87, 24},
        {kSameHeight, 214, 10, 87, 24},
        // Below the mode buttons, clear of the rest.
        {kViewLayout, 729, 84, 124, 20},
        {kAlignLeftButton, 114, 41, 70, 18}, {kAlignHCentreButton, 192, 41, 70, 18},
        {kAlignRightButton, 270, 40, 70, 18}, {kAlignTopButton, 343, 41, 70, 18},
        {kAlignVCentreButton, 420, 41, 70, 18}, {kAlignBottomButton, 495, 41, 70, 18},
        {kSpaceAcross, 115, 63, 70, 18}, {kSpaceDown, 194, 63, 70, 18}, {kHorizDrop, 303, 83, 87, 21},
        {kVertDrop, 304, 106, 87, 21}, {kCtlType, 115, 83, 88, 23}, {kCtlText, 211, 83, 82, 23},
        {kName, 117, 107, 82, 23}, {kNameId, 208, 107, 82, 23}, {kEditInt, 401, 72, 79, 16},
        {kEditDbl, 401, 92, 79, 16}, {kEditStr, 404, 104, 79, 16}, {kEditMulti, 407, 119, 65, 10},
        {kRadioMaster, 404, 77, 80, 23}, {kRadioMasterNo, 493, 73, 79, 23}, {kRadioSlaveOwner, 402, 102, 81, 23},
        {kRadioSlaveNo, 497, 102, 78, 23}, {kCanvasIsGraphic, 404, 73, 150, 23}, {kCanvasIsGl, 404, 100, 150, 23},
        {kListIsSingle, 404, 73, 150, 23}, {kComboValues, 401, 69, 168, 60}, {kTabList, 596, 13, 123, 89},
        {kTabUp, 597, 107, 57, 21}, {kTabDown, 663, 108, 56, 20}, {kUndoButton, 270, 63, 66, 17},
        {kRedoButton, 342, 64, 56, 16}, {kModeLayout, 729, 15, 124, 16}, {kModeLabel, 729, 38, 124, 16},
        {kModeId, 729, 61, 124, 16},
    };
    for (const Place& p : kPlaces) l.add_resizing(p.id, p.x, p.y, p.w, p.h, -1, HCT_LEFT, VCT_TOP);
    // Narrower than the placed controls: the tab list starts at x 596 and the mode buttons reach
    // 729 + 124 = 853. That is why open_layout_editor widens the frame to 870 afterwards.
    l.define_initial_size(583, 136);
    describe_work_area();
    l.release_layout();
}

// Null until open_layout_editor has run; asking does not open the editor.
LayoutEditor* layout_editor() { return parts().editor.get(); }
PanelCanvasWindow* layout_editor_window() { return parts().window; }

// Returns the one editor, building it on the first call. Later calls stop at the first test and
// neither rebuild nor show anything again.
LayoutEditor* open_layout_editor() {
    EditorParts& p = parts();
    if (p.editor) return p.editor.get();
    // The panel may have been described already by another caller, so the registry is asked first
    // to avoid a second description under the same name.
    if (layout_registry().find(kLayoutWindow) == nullptr) describe_layout_window();
    // Stored in the shared parts before the window is made, so layout_editor() already answers
    // while the window is being created.
    p.editor = std::make_unique<LayoutEditor>();
    register_canvas_window_class();
    p.window = make_canvas_window(QORString(""), kLayoutWindow, p.editor.get());
    if (p.window == nullptr) return p.editor.get();
    if (LayoutWorkAreaController* c = p.editor->controller()) {
        // One toolbar for every work area, kept until the process ends.
        p.answer = std::make_unique<ToolbarAnswer>(c);
        // The answer has to exist before this line, since the toolbar is given a plain pointer to
        // it.
        p.toolbar = std::make_unique<CommandToolBar>(p.answer.get(), &LayoutWorkAreaController::toolbar(), false);
        // The controller learns of the toolbar only if its creation succeeded; the object itself
        // stays owned by the parts in both cases.
        if (p.toolbar->create(nullptr)) c->set_toolbar(p.toolbar.get());
    }
    // Runs before the frame is shown, so the window first appears with its contents refreshed.
    p.editor->refresh_all();
    if (p.window->frame() != nullptr) {
        // Wide enough for the tab list and the mode buttons beside the panel.
        p.window->frame()->resize(870, 420);
        p.window->frame()->show();
    }
    return p.editor.get();
}
