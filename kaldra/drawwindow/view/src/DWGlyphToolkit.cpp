/*
 * Handles the draw window's toolkit commands, makes its tools and picks nodes by key. Commands
 * that open or leave a glyph's own toolkit also tell the view which editor is shown, so the two
 * stay in step. Whatever is not dealt with here mostly goes on to the base toolkit or base
 * selection tool.
 */
#include "DWGlyphToolkit.h"

#include "DWTransformTool.h"
#include "DWView.h"
#include "GlyphCanvasRoot.h"
#include "GraphicKeyEvent.h"

const DWGlyphToolkit::Entry DWGlyphToolkit::kTable[9] = {
    {700, 50005, false}, {701, 50006, false}, {702, -1, false},    {5, 50008, true},    {2, 50001, true},
    {10, 50003, true},   {6, 50009, true},    {123, 50002, true}, {17, 50004, false},
};

DWGlyphToolkit::DWGlyphToolkit(GlyphCanvasRoot* host) : GlyphToolkit(host) {}

DWGlyphToolkit::~DWGlyphToolkit() = default;

bool DWGlyphToolkit::do_glyph_action(int id) {
    switch (id) {
        case kCut:
        // These count as handled, so the base class does not get them.
        case kCopy:
        case kPaste:
            return true;
        case kOpenToolkit:
            if (view_ == nullptr) return true;
            // The default node is selected before the test, so the test and the push work with
            // that selection. The host's toolkit is read only after the push, when it has changed.
            view_->select_default_node();
            if (can_push_glyph_toolkit()) {
                push_glyph_toolkit(true);
                view_->set_editor_shown(inq_host() != nullptr ? inq_host()->inq_toolkit() : nullptr);
            }
            return true;
        case kStandardToolkit:
            // Leaves one toolkit level, while kPopToolkits leaves them all. The view's shown
            // editor is cleared even when there was nothing to pop.
            if (can_pop_toolkit()) pop_toolkit(true);
            if (view_ != nullptr) view_->clear_editor_shown();
            return true;
        case kPopToolkits:
            pop_all_toolkits(true);
            if (view_ != nullptr) view_->clear_editor_shown();
            return true;
        default:
            return GlyphToolkit::do_glyph_action(id);
    }
}

bool DWGlyphToolkit::command_enabled(int id) {
    if (id == kStandardToolkit || id == kPopToolkits) return can_pop_toolkit();
    if (id == kOpenToolkit) return can_push_glyph_toolkit();
    return true;
}

GlyphTool* DWGlyphToolkit::make_tool(int id) {
    if (id == kSelectionTool) return new DWSelectTool(this);
    if (id == kScaleTool || id == kRotateTool) return new DWTransformTool(this, id == kRotateTool);
    return GlyphToolkit::make_tool(id);
}

bool DWGlyphToolkit::handle_key(GraphicKeyEvent& e) {
    // These two key codes are reported as not handled without reaching the base class.
    if (e.key_code == 60 || e.key_code == 61) return false;
    return GlyphToolkit::handle_key(e);
}

const char* DWSelectTool::hint_for(int filter) {
    switch (filter) {
        case 103: return "drawwindow/SelectSrcNode";
        case 105: return "drawwindow/SelectCompositorNode";
        case 102: return "drawwindow/SelectFieldingNode";
        case 104: return "drawwindow/SelectInkPaintNode";
        case 101: return "drawwindow/SelectTranslateNode";
        case 100: return "drawwindow/SelectTransformNode";
        default: return nullptr;
    }
}

// The filter is reset on every key event, so a release or an unrelated key drops it and goes to
// the base. Pressing b sets filter 103, makes that the pick mode and shows the source node hint.
bool DWSelectTool::set_pick_mode_by_key(const GraphicKeyEvent* e, bool down) {
    filter_ = 0;
    if (e != nullptr && down) {
        switch (e->character) {
            case 'B': case 'b': filter_ = 103; break;
            case 'C': case 'c': filter_ = 105; break;
            case 'F': case 'f': filter_ = 102; break;
            case 'I': case 'i': filter_ = 104; break;
            case 'M': case 'm': filter_ = 101; break;
            case 'T': case 't': filter_ = 100; break;
            default: break;
        }
    }
    if (filter_ == 0) return GlyphSelectionTool::set_pick_mode_by_key(e, down);
    set_pick_mode(filter_);
    if (auto* kit = dynamic_cast<GlyphToolkit*>(inq_toolkit())) kit->status_message(hint_for(filter_));
    return true;
}

void DWSelectTool::show_modifier_hint(int modifiers) {
    // Only this bit is tested, whatever else is held: modifiers 3 shows the tag hint, 5 goes to
    // the base.
    if ((modifiers & 2) != 0) {
        if (auto* kit = dynamic_cast<GlyphToolkit*>(inq_toolkit())) kit->status_message("drawwindow/SelectMoveTags");
        return;
    }
    GlyphSelectionTool::show_modifier_hint(modifiers);
}
