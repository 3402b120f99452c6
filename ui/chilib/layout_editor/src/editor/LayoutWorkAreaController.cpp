/*
 * Gives the work area its tools: one table describes the toolbar's buttons and also serves as the
 * key table, and create_tool turns a tool code into a new tool object. Codes in the creating range
 * map to item kinds through a second table, and key presses go on to the editor.
 */
#include "LayoutWorkAreaController.h"

#include "LayoutEditor.h"
#include "LayoutEditorTools.h"
#include "LayoutItem.h"

namespace {
// Tool buttons carry their tool code, actions carry -1. The number of rows has to match the count
// of 15 in kToolbar.
constexpr ToolbarButton kButtons[] = {
    {100, 40001, WindowController::kTool}, {101, 40002, WindowController::kTool},
    {102, 40003, WindowController::kTool}, {103, 40004, WindowController::kTool},
    {104, 40005, WindowController::kTool}, {-1, 40006, WindowController::kAction},
    {-1, 40007, WindowController::kAction}, {120, 40008, WindowController::kTool},
    {121, 40009, WindowController::kTool}, {-1, 40010, WindowController::kAction},
    {105, 40011, WindowController::kTool}, {106, 40012, WindowController::kTool},
    {107, 40013, WindowController::kTool}, {108, 40014, WindowController::kTool},
    {109, 40015, WindowController::kTool},
};
constexpr ToolbarDescription kToolbar{"IDR_LAYOUT_TOOLBAR", 15, 3, kButtons};

// Tool codes 100 to 109 in order.
constexpr int kCreateKinds[] = {kButtonKind, kFrameKind,      kTickBoxKind, kRadioButtonKind, kCanvasKind,
                                kColorWellKind, kStaticTextKind, kEditKind, kComboKind,       kListKind};
}  // namespace

const ToolbarDescription& LayoutWorkAreaController::toolbar() { return kToolbar; }

// Code 103 gives the fourth entry, kRadioButtonKind. The range test guards the array, and 0 means
// that the code creates no item.
int LayoutWorkAreaController::kind_of_tool(int code) {
    return code >= kFirstCreateTool && code <= kLastCreateTool ? kCreateKinds[code - kFirstCreateTool] : 0;
}

LayoutWorkAreaController::LayoutWorkAreaController(LayoutEditor* editor) : editor_(editor) {
    set_key_table(&kToolbar);
}

GraphicTool* LayoutWorkAreaController::create_tool(int id) {
    if (const int kind = kind_of_tool(id)) {
        // Items can be created only in layout mode; in the other modes a creating button yields
        // the select tool instead.
        if (editor_->mode() != LayoutEditor::kLayoutMode) return new ItemCreateTool(kind, editor_);
        return new LayoutSelectTool(editor_);
    }
    if (id == kSelectTool) return new LayoutSelectTool(editor_);
    if (id == kPanTool) return new LayoutPanTool;
    return nullptr;
}

bool LayoutWorkAreaController::key_down_hook(GraphicKeyEvent& e) { return editor_->on_key(e); }
