/*
 * Walks from the application to the selection of the drawing window now in use, and feeds that
 * selection to inspector pages. Nothing is cached: refresh and mark_changed follow the chain again
 * on each call, so a change of scene needs no notice here. A page overrides apply_selection, and
 * refresh is what calls it.
 */
#include "DWInspectorClient.h"

#include "DWCanvas.h"
#include "DWView.h"
#include "DrawingWindow.h"
#include "DrawingWindowFrame.h"
#include "GlyphCanvasRoot.h"
#include "GlyphLists.h"
#include "GlyphToolkit.h"
#include "InspectorManager.h"
#include "KaldraApp.h"
#include "SceneWindowSet.h"

namespace {
SceneWindowSet* current_set() {
    KaldraApp* app = DWView::application();
    return app != nullptr ? app->scene_window_set() : nullptr;
}
}  // namespace

// The cast answers null when the set's seam is another kind of frame. inq_drawing_window never
// makes a window, so asking for a selection does not open one.
GlyphToolkit* current_dw_glyph_toolkit() {
    SceneWindowSet* set = current_set();
    auto* frame = set != nullptr ? dynamic_cast<DrawingWindowFrame*>(set->drawing_seam()) : nullptr;
    DrawingWindow* window = frame != nullptr ? frame->inq_drawing_window() : nullptr;
    DWView* view = window != nullptr ? window->view() : nullptr;
    DWCanvas* canvas = view != nullptr ? view->canvas() : nullptr;
    return canvas != nullptr ? canvas->inq_root()->inq_toolkit() : nullptr;
}

GlyphInstancePtrEDList* current_dw_selection() {
    GlyphToolkit* kit = current_dw_glyph_toolkit();
    return kit != nullptr ? kit->inq_selection() : nullptr;
}

DWInspectorClient::DWInspectorClient(InspectorWindow* window)
    : window_(window), empty_(std::make_unique<GlyphInstancePtrEDList>()) {}

DWInspectorClient::~DWInspectorClient() = default;

// empty_ lives as long as the client, so apply_selection gets a valid reference even without a
// window.
void DWInspectorClient::refresh() {
    GlyphInstancePtrEDList* selection = current_dw_selection();
    apply_selection(selection != nullptr ? *selection : *empty_);
}

InspectorWindow* DWInspectorClient::mark_changed() {
    SceneWindowSet* set = current_set();
    if (set != nullptr && set->inspector_manager() != nullptr) set->inspector_manager()->mark_dirty();
    return window_;
}

void DWInspectorClient::apply_selection(GlyphInstancePtrEDList&) {}
