/*
 * Connects a glyph canvas host with the tools and commands that act on it. It owns a cursor into
 * the glyph tree, through which the tools and the nudge, zoom and toolkit-pushing code find the
 * selection. Commands arrive by id in do_glyph_action or as keys in handle_key, and then change
 * either the glyphs or the host's view. Toolkits for editing a single glyph are made by that glyph
 * and stacked on the host.
 */
#include "GlyphClipboardCommands.h"
#include "GlyphToolkit.h"

#include <algorithm>

#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphDragRecord.h"
#include "GlyphMatrix.h"
#include "GlyphPinTools.h"
#include "GlyphSelectionTool.h"
#include "GlyphViewTools.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "QORMessage.h"
#include "QORWindow.h"
#include "WindowHost.h"

namespace {
// Maps up to three key codes to a unit step, which handle_key multiplies.
struct KeyMove {
    int dx, dy;
    int codes[3];
};
// Zero codes pad the rows.
constexpr KeyMove kKeyMoves[] = {
    {-1, 0, {20, 34, 52}}, {1, 0, {21, 36, 54}},   {0, 1, {22, 35, 56}},   {0, -1, {23, 37, 50}},
    {-1, 1, {33, 55, 0}},  {1, 1, {39, 57, 0}},    {1, -1, {41, 51, 0}},   {-1, -1, {1, 42, 49}},
};
constexpr int kDeleteKey = 60, kBackspaceKey = 61;

// The window size in canvas units, which are device pixels for the window.
QORRectangle window_of(GlyphCanvasRoot* host) { return host->inq_window_rect(); }
}  // namespace

// Points the cursor at the host's content group; with a null host it stays without an instance or
// root.
GlyphToolkit::GlyphToolkit(GlyphCanvasRoot* host) : host_(host), cursor_(std::make_unique<GlyphCanvas>()) {
    if (!host) return;
    GlyphGroup* content = host->inq_content();
    cursor_->push_instance(content->find_instance_in(host));
    cursor_->set_root(content);
}

// Works on its own copy of the cursor, so the caller's need not stay alive.
GlyphToolkit::GlyphToolkit(GlyphCanvasRoot* host, const GlyphCanvas& cursor)
    : host_(host), cursor_(std::make_unique<GlyphCanvas>(cursor)) {}

// The tool goes while the cursor it may use is still there; the window may
// be gone already, so it is neither told nor deactivated.
GlyphToolkit::~GlyphToolkit() {
    set_window(nullptr);
    set_view(nullptr);
    set_enabled(false);
    set_tool(nullptr);
}

void GlyphToolkit::attach_window(QORWindow* window) { set_window(window); }

void GlyphToolkit::select_default_tool() { select_tool(kSelectionTool); }

ControllerTool* GlyphToolkit::create_tool(int id) { return make_tool(id); }

// The caller receives a new tool to own, or null for an unknown id.
GlyphTool* GlyphToolkit::make_tool(int id) {
    switch (id) {
    case kSelectionTool: return new GlyphSelectionTool(this);
    case kScaleTool: return new GlyphScaleTool(this);
    case kRotateTool: return new GlyphRotateTool(this);
    case kZoomTool: return new GlyphZoomTool(this);
    case kRubberBandTool: return new GlyphRubberBandTool(this);
    case kMirrorTool: return new GlyphMirrorTool(this);
    case kPanTool: return new GlyphPanTool(this);
    default: return nullptr;
    }
}

// The result is not simply whether the id was known: previous_view and zoom_to_selection pass on
// their own, and without a host everything gives false.
bool GlyphToolkit::do_glyph_action(int id) {
    if (!host_) return false;
    switch (id) {
    case kResetView:
        host_->set_view(0.0, 0.0, 1.0, false);
        host_->clear_view_history();
        return true;
    case kPreviousView: return host_->previous_view();
    case kCut: cut_glyphs(this); return true;
    case kCopy: copy_glyphs(this); return true;
    case kPaste: paste_glyphs(this); return true;
    case kZoomOut: zoom_out(); return true;
    case kDelete: delete_selected_glyphs(this); return true;
    case kZoomToSelection: return zoom_to_selection();
    default: return false;
    }
}

bool GlyphToolkit::handle_key(GraphicKeyEvent& e) {
    const int code = e.key_code;
    if (code == kDeleteKey || code == kBackspaceKey) {
        do_glyph_action(kDelete);
        return true;
    }
    // Code 33 with Shift held finds the row (-1, 1) and nudges the selection by (-5, 5).
    const double step = (e.modifiers & held_keys::kShift) ? 5.0 : 1.0;
    for (const KeyMove& m : kKeyMoves) {
        // Code 0 is refused because it would match the padding in the rows.
        if (std::find(std::begin(m.codes), std::end(m.codes), code) == std::end(m.codes) || code == 0) continue;
        nudge_selection(m.dx * step, m.dy * step);
        return true;
    }
    return false;
}

// Brings the cursor up to date at each request, so callers should ask again rather than keep the
// pointer.
GlyphCanvas* GlyphToolkit::inq_glyph_canvas() {
    cursor_->update();
    return cursor_.get();
}

// Marking the list stale first makes the cursor gather it anew, which picks up selection changes
// made directly on the glyphs.
GlyphInstancePtrEDList* GlyphToolkit::inq_selection() {
    GlyphCanvas* c = inq_glyph_canvas();
    c->mark_selection_stale();
    return c->inq_selection();
}

void GlyphToolkit::status_message(const char* key) { status_text(QORMessage(key)); }

void GlyphToolkit::status_text(const QORMessage& message) {
    // The cast gives null when there is no window or it is of another type; the active window then
    // shows the text, and without one the text is dropped.
    QORWindow* w = dynamic_cast<QORWindow*>(window());
    if (!w && window_host()) w = window_host()->active_window();
    if (w) w->set_status_text(message.text);
}

bool GlyphToolkit::can_push_glyph_toolkit() {
    GlyphInstancePtrEDList* selection = inq_selection();
    if (!selection || selection->empty() || !selection->front()) return false;
    Glyph* g = selection->front()->inq_current();
    return g && g->has_edit_toolkit();
}

// Only the first selected glyph counts, as in can_push_glyph_toolkit. Nothing happens if it makes
// no toolkit.
void GlyphToolkit::push_glyph_toolkit(bool show_toolbar) {
    GlyphInstancePtrEDList* selection = inq_selection();
    if (!host_ || !selection || selection->empty() || !selection->front()) return;
    GlyphCanvas* first = selection->front();
    Glyph* g = first->inq_current();
    if (GlyphToolkit* t = g ? g->make_edit_toolkit(host_, first) : nullptr) host_->push_toolkit(t, show_toolbar);
}

bool GlyphToolkit::can_pop_toolkit() const { return host_ && host_->can_pop_toolkit(); }

void GlyphToolkit::pop_toolkit(bool show_toolbar) {
    if (host_) host_->pop_toolkit(show_toolbar);
}

void GlyphToolkit::pop_all_toolkits(bool show_toolbar) {
    if (host_) host_->pop_all_toolkits(show_toolbar);
}

// Moves the selection as a drag from (0, 0) to (dx, dy) that begins and ends at once, without
// previews.
void GlyphToolkit::nudge_selection(double dx, double dy) {
    GlyphDragRecord record;
    record.set_translate();
    record.set_points(Vector2(0.0, 0.0), Vector2(dx, dy));
    GlyphInstancePtrEDList* selection = inq_selection();
    if (!selection) return;
    // Applying a move may rebuild the cursor's list: walk copies.
    std::vector<std::unique_ptr<GlyphCanvas>> entries;
    for (GlyphCanvas* c : *selection)
        if (c) entries.push_back(std::make_unique<GlyphCanvas>(*c));
    for (const auto& c : entries) {
        c->begin_drag();
        c->end_drag(&record);
    }
}

// Goes back to the previous view if there is one, otherwise shrinks to two thirds about the window
// centre. Needs a host, which do_glyph_action checks.
void GlyphToolkit::zoom_out() {
    if (host_->previous_view()) return;
    const QORRectangle window = window_of(host_);
    const double z = host_->inq_zoom();
    if (!(z > kMinZoom)) return;
    const double z2 = z * 2.0 / 3.0;
    const double cx = window.width() / 2.0, cy = window.height() / 2.0;
    // Keeps the content point at the centre in place: with a 600 wide window, zoom 1 and origin 0,
    // that point is 300, half the window becomes 450 units and the new origin is -150.
    host_->set_view(cx / z + host_->inq_origin_x() - cx / z2, cy / z + host_->inq_origin_y() - cy / z2, z2, true);
    // With the history empty, the next zoom_out shrinks further instead of returning to the view
    // just left.
    host_->clear_view_history();
}

bool GlyphToolkit::zoom_to_selection() {
    const Matrix44 inverse = inverse_or_identity(*host_->inq_transform(), "Failed to invert camera transform");
    BoundRect all;
    if (GlyphInstancePtrEDList* selection = inq_selection())
        for (GlyphCanvas* c : *selection)
            if (c) {
                const BoundRect b = c->inq_drag_bounds();
                // The inverse takes the bounds out of the host's view transform, as
                // zoom_in_to_rect expects a rectangle that does not depend on the current view.
                if (!b.is_empty()) all.unite_rect(transform_rect(inverse, b.rect()));
            }
    // With nothing to show, the view stays as it is and the call still succeeds.
    if (all.is_empty()) return true;
    return zoom_in_to_rect(host_, all.rect());
}

bool GlyphToolkit::zoom_in_to_rect(GlyphCanvasRoot* host, const QORRectangle& rect) {
    if (!host) return false;
    const double z = host->inq_zoom();
    if (z >= kMaxZoom) return false;
    const double w = rect.width(), h = rect.height();
    const Vector2 centre = rect.centre();
    const QORRectangle window = window_of(host);
    const double W = window.width(), H = window.height();
    // The smaller ratio makes the whole rectangle fit: 200 by 100 in an 800 by 600 window gives
    // min(4, 6) = 4. A side under 20 doubles the zoom instead, which also avoids dividing by zero.
    // A rectangle larger than the visible area lowers the zoom.
    double z2 = (w < 20.0 || h < 20.0) ? 2.0 * z : std::min(W / w, H / h);
    bool result = true;
    if (z2 > kMaxZoom) {
        z2 = kMaxZoom;
        // False reports that the limit was reached, though the view is still moved and zoomed as
        // far as allowed.
        result = false;
    }
    // The origin lies half a window before the centre: for centre x 300, width 800 and zoom 4 it
    // is 300 - 100 = 200.
    host->set_view(centre.x - (W / 2.0) / z2, centre.y - (H / 2.0) / z2, z2, true);
    return result;
}
