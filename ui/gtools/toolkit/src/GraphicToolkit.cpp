/*
 * Turns toolkit action ids and the delete keys into changes of a canvas: its view, its selection
 * and its graphics. Each action looks the canvas up afresh through the window, so without a
 * graphic window nothing happens. The home view and the clipboard are shared by all toolkits in
 * the process, while the tool made by make_tool() belongs to one toolkit. Actions that alter what
 * is shown end by damaging the canvas.
 */
#include "GraphicToolkit.h"

#include <algorithm>
#include <vector>

#include "AlertHandler.h"
#include "GraphicCanvas.h"
#include "GraphicClipboard.h"
#include "GraphicPanTool.h"
#include "GraphicSelectionTool.h"
#include "GraphicTool.h"
#include "GraphicWindow.h"
#include "GraphicZoomTool.h"
#include "QORMessage.h"

namespace {
GraphicHomeView& home() {
    static GraphicHomeView view;
    return view;
}
constexpr int kDeleteKey = 60, kBackspaceKey = 61;
}  // namespace

void set_graphic_home_view(double origin_x, double origin_y, double scale) {
    home() = GraphicHomeView{origin_x, origin_y, scale};
}

const GraphicHomeView& graphic_home_view() { return home(); }

void reset_graphic_toolkit_state() {
    home() = GraphicHomeView();
    GraphicClipboard::instance().reset();
}

GraphicToolkit::~GraphicToolkit() {
    // The base would delete the tool without deactivating it, and a band or
    // overlay it had drawn would stay on the canvas.
    if (!tool()) return;
    // canvas() goes through window(), so the canvas is fetched, and the tool disabled, before the
    // window is taken away.
    GraphicCanvas* c = canvas();
    set_enabled(false);
    if (c) c->damage();
    set_window(nullptr);
    set_tool(nullptr);
}

GraphicCanvas* GraphicToolkit::canvas() const {
    auto* w = dynamic_cast<GraphicWindow*>(window());
    return w ? w->canvas() : nullptr;
}

GraphicTool* GraphicToolkit::make_tool(int id) {
    switch (id) {
    case kSelectTool: return new GraphicSelectionTool();
    case kZoomInTool: return new GraphicZoomTool();
    case kZoomOutTool: return new GraphicZoomOutTool();
    case kPanTool: return new GraphicPanTool();
    default: return nullptr;
    }
}

void GraphicToolkit::do_action(int id) {
    GraphicCanvas* c = canvas();
    if (!c) return;
    switch (id) {
    case kHomeView: home_view(*c); break;
    case kPreviousView:
        if (c->previous_view()) c->damage();
        break;
    case kCut: cut(*c); break;
    case kCopy: copy(*c); break;
    case kPaste: paste(*c); break;
    case kZoomOut: zoom_out(*c); break;
    case kDelete: delete_selection(*c); break;
    case kSelectAll: select_all(*c); break;
    case kZoomToSelection: zoom_to_selection(*c); break;
    default: break;
    }
}

// The two delete keys count as handled even without a canvas or when the user declines, so they
// are not passed on.
bool GraphicToolkit::handle_key(GraphicKeyEvent& e) {
    if (e.key_code != kDeleteKey && e.key_code != kBackspaceKey) return false;
    if (GraphicCanvas* c = canvas()) delete_selection(*c);
    return true;
}

void GraphicToolkit::home_view(GraphicCanvas& c) {
    const GraphicHomeView& h = graphic_home_view();
    c.set_view(h.origin_x, h.origin_y, h.scale, true);
    c.clear_view_history();
    c.damage();
}

// Steps back to the earlier view if there is one. Otherwise it shrinks the scale to two thirds
// about the window centre: 400 wide at scale 1.5 from origin 0 has its centre at 133.3, and scale
// 1 puts the origin at 133.3 - 200 = -66.7.
void GraphicToolkit::zoom_out(GraphicCanvas& c) {
    if (c.previous_view()) {
        c.damage();
        return;
    }
    const double s = c.inq_scale();
    if (!(s > 0.01)) return;
    const double s2 = s * 2.0 / 3.0;
    const QORRectangle d = c.inq_device_rect();
    const double hw = d.width() / 2.0, hh = d.height() / 2.0;
    const Vector2 o = c.inq_origin();
    c.set_view(hw / s + o.x - hw / s2, hh / s + o.y - hh / s2, s2, true);
    c.clear_view_history();
    c.damage();
}

void GraphicToolkit::zoom_to_selection(GraphicCanvas& c) {
    BoundRect united;
    for (DisplayGraphic* g : c.inq_selection()) united.unite(g->inq_bound_rect());
    if (united.is_empty()) return;
    QORRectangle r = united.rect();
    // The margin comes from the width alone, so a selection of zero width gets none and leaves at
    // the next check, before the divisions.
    r.inflate(r.width() * 0.05);
    if (!(r.width() > 0.0) || !(r.height() > 0.0)) return;
    const QORRectangle d = c.inq_device_rect();
    // The tighter side decides: a 200 x 100 box in a 400 x 300 window gives min(2, 3) = 2. The
    // scale is capped at 100.
    const double scale = std::min({d.width() / r.width(), d.height() / r.height(), 100.0});
    if (!(scale > 0.0)) return;
    const Vector2 centre = r.centre();
    c.set_view(centre.x - d.width() / 2.0 / scale, centre.y - d.height() / 2.0 / scale, scale, true);
    c.damage();
}

void GraphicToolkit::cut(GraphicCanvas& c) {
    GraphicClipboard& clip = GraphicClipboard::instance();
    clip.prepare(true);
    // Walks a copy, because deselect() changes the selection. A graphic that refuses the cut stays
    // selected and on the canvas.
    const std::vector<DisplayGraphic*> was = c.inq_selection();
    for (DisplayGraphic* g : was) {
        if (!c.is_selected(g) || !g->cut_to_clipboard(&clip)) continue;
        c.deselect(g);
        c.remove_graphic(g);
    }
    c.damage();
}

void GraphicToolkit::copy(GraphicCanvas& c) {
    GraphicClipboard& clip = GraphicClipboard::instance();
    clip.prepare(false);
    const std::vector<DisplayGraphic*> was = c.inq_selection();
    for (DisplayGraphic* g : was) g->copy_to_clipboard(&clip);
}

void GraphicToolkit::paste(GraphicCanvas& c) {
    // Cleared first, so that what the pasted items select becomes the whole selection.
    c.clear_selection();
    GraphicClipboard::instance().paste(c);
    c.damage();
}

void GraphicToolkit::delete_selection(GraphicCanvas& c) {
    if (c.inq_selection().empty()) return;
    const QORMessage question("gtools/ReallyDelete"), title("base/Alert"), yes("base/Yes"), no("base/No");
    if (alert_choice3(question, title, yes, no) != 1) return;
    GraphicCanvasSelectionIt it(c);
    while (DisplayGraphic* g = it.next()) {
        if (!g->inq_canvas()) {
            // A graphic already off the canvas is only dropped from the selection.
            it.deselect_current();
            continue;
        }
        if (!g->accepts_delete()) continue;
        it.deselect_current();
        // Deselecting may itself have taken the graphic off the canvas, so this is asked again
        // before removing it.
        if (!g->inq_canvas()) continue;
        if (g->delete_on_remove())
            c.remove_graphic(g);
        else
            c.detach_graphic(g);
    }
    c.damage();
}

void GraphicToolkit::select_all(GraphicCanvas& c) {
    c.clear_selection();
    for (DisplayGraphic* g = c.inq_display_list().first(); g; g = g->next())
        if (g->accepts_select_all()) c.select(g);
    c.damage();
}
