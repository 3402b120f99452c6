/*
 * Shows one sub-column of the sheet: it places the rows, owns and draws the cell views, and
 * carries out label, timing and key edits. The views form a tree, and measures such as row height
 * or first frame are asked of the parent, up to the root. An edit usually builds a change object,
 * applies it with toggle() and hands it to the sheet; some methods then commit, others leave that
 * to their caller. Frames from 1 up hold keys, 0 and below are header rows. cell_views_ and its
 * index view_by_cell_ must change together.
 */
#include "SubColumnView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <memory>
#include <unordered_map>

#include "BaseCell.h"
#include "BaseCellView.h"
#include "CNode.h"
#include "CellData.h"
#include "CellEditUndo.h"
#include "CellPainter.h"
#include "CellTextEditor.h"
#include "Column.h"
#include "CoverSheet.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "KaldraColourPrefs.h"
#include "KeyCell.h"
#include "KeyCellView.h"
#include "QORMessage.h"
#include "QORWindow.h"
#include "KeyBatchUndo.h"
#include "RemoveKeyCellUndo.h"
#include "RetimeKeysUndo.h"
#include "SlotList.h"
#include "SmallUtils.h"
#include "Fairing.h"
#include "SubColumn.h"
#include "AlertHandler.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"
#include "XSheetTextStyle.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"
#include "XSheetViewRegistry.h"

namespace {

// Maps each sub-column to its view for view_of(). The map is allocated once and never freed, so a
// view destroyed while the program shuts down still finds it. It holds one view per sub-column; a
// second view of the same one takes over the entry.
std::unordered_map<const SubColumn*, SubColumnView*>& back_links() {
    static auto* links = new std::unordered_map<const SubColumn*, SubColumnView*>;
    return *links;
}

long& visited_count() {
    static long n = 0;
    return n;
}

// Draws a key-cell view's box through the canvas painter, in world units.
class WorldCellPainter : public CellPainter {
public:
    explicit WorldCellPainter(GraphicCanvasPainter& p) : p_(p) {}
    void fill_rect(int x, int y, int width, int height, const QORColour& colour) override {
        p_.set_colour(colour);
        p_.fill_rectangle(x, y, width, height);
    }

private:
    GraphicCanvasPainter& p_;
};

Vector2 offset_of(const Vector2* offset) { return offset != nullptr ? *offset : Vector2(0.0, 0.0); }

const QORRectangle& translated(QORRectangle& r, const Vector2* offset) {
    if (offset != nullptr) r.translate(*offset);
    return r;
}

}  // namespace

SubColumnView::SubColumnView(SubColumn* subcolumn, SubColumnView* parent) : subcolumn_(subcolumn), parent_(parent) {
    if (subcolumn_ != nullptr) back_links()[subcolumn_] = this;
}

SubColumnView::~SubColumnView() {
    // Views still listed belong to this object; one taken out by remove_cell_view() has passed to
    // its caller.
    for (auto& [cell, view] : cell_views_) delete view;
    cell_views_.clear();
    view_by_cell_.clear();
    if (subcolumn_ != nullptr) {
        auto it = back_links().find(subcolumn_);
        // A newer view of the same sub-column may have replaced this one in the map, and its entry
        // must stay.
        if (it != back_links().end() && it->second == this) back_links().erase(it);
    }
}

SubColumnView* SubColumnView::view_of(const SubColumn* subcolumn) {
    auto it = back_links().find(subcolumn);
    return it != back_links().end() ? it->second : nullptr;
}

long SubColumnView::cells_visited() { return visited_count(); }
void SubColumnView::reset_cells_visited() { visited_count() = 0; }

// In display(), the bit worth 1 means hidden and the bit worth 2 contracted.
bool SubColumnView::is_hidden() const { return subcolumn_ != nullptr && (subcolumn_->display() & 1) != 0; }
bool SubColumnView::is_contracted() const { return subcolumn_ != nullptr && (subcolumn_->display() & 2) != 0; }

void SubColumnView::compute_bounds() {
    const double top = origin_.y;
    const double bottom = origin_.y - inq_height();
    double right = origin_.x + inq_width();
    if (is_contracted()) right = origin_.x + inq_contracted_width();
    else if (is_hidden()) right = origin_.x;
    bounds() = QORRectangle(bottom, origin_.x, top, right);
}

void SubColumnView::set_width(double w) {
    width_ = w;
    compute_bounds();
}

void SubColumnView::set_origin(const Vector2& p) {
    // An unchanged origin skips compute_bounds(), so a change of width or display has to recompute
    // the bounds itself.
    if (p.x == origin_.x && p.y == origin_.y) return;
    origin_ = p;
    compute_bounds();
}

double SubColumnView::inq_width() const {
    if (is_hidden()) return 0.0;
    if (parent_ != nullptr && !parent_->is_expanded()) return 0.0;
    return is_contracted() ? inq_contracted_width() : width_;
}

double SubColumnView::inq_height() const { return parent_ != nullptr ? parent_->inq_height() : 100.0; }
double SubColumnView::inq_row_height() const { return parent_ != nullptr ? parent_->inq_row_height() : 100.0; }
int SubColumnView::inq_row_count() const { return parent_ != nullptr ? parent_->inq_row_count() : 100; }
int SubColumnView::inq_first_frame() const { return parent_ != nullptr ? parent_->inq_first_frame() : 50; }
int SubColumnView::inq_visible_rows() const { return parent_ != nullptr ? parent_->inq_visible_rows() : 50; }
int SubColumnView::inq_header_rows() const { return parent_ != nullptr ? parent_->inq_header_rows() : 5; }
int SubColumnView::inq_trailing_rows() const { return parent_ != nullptr ? parent_->inq_trailing_rows() : 4; }
int SubColumnView::inq_frame_count() const { return parent_ != nullptr ? parent_->inq_frame_count() : 50; }
// Header rows are numbered up to 0, so a first row of -4 gives 1 + 4 = 5 rows.
int SubColumnView::inq_own_header_rows() const {
    return subcolumn_ != nullptr ? 1 - subcolumn_->first_header_row() : 1;
}
bool SubColumnView::inq_printing() const { return parent_ != nullptr && parent_->inq_printing(); }
KeySelection* SubColumnView::inq_key_selection() { return parent_ != nullptr ? parent_->inq_key_selection() : nullptr; }
SubColumnSelection* SubColumnView::inq_column_selection() {
    return parent_ != nullptr ? parent_->inq_column_selection() : nullptr;
}
SubColumnView* SubColumnView::inq_selected_view() { return selected_ ? this : nullptr; }

XSheetTextStyle& SubColumnView::inq_cell_font() const { return XSheetTextStyle::cell_style(); }

bool SubColumnView::is_expanded() const {
    if (parent_ != nullptr && !parent_->is_expanded()) return false;
    return !is_hidden() && !is_contracted();
}

// Gives the box of a frame's row. Frame 0 is the lowest header row and the first shown frame lies
// right below it: with 5 header rows, 10-unit rows, origin y 0 and first frame 20, frame 0 has its
// bottom at -50, and frame 22 becomes row 3, at -80. A frame scrolled off above gets row -20,
// which here puts it 15 rows above the top edge.
void SubColumnView::inq_row_rect(QORRectangle& out, int frame) const {
    const int first = inq_first_frame();
    int r = frame;
    if (frame >= first) r = frame + 1 - first;
    else if (frame > 0) r = -20;
    const double h = inq_row_height();
    const double y0 = origin_.y - (inq_header_rows() + r) * h;
    const double x0 = origin_.x + 1.0;
    out = QORRectangle(y0, x0, y0 + h - 1.0, x0 + inq_width());
}

// Inverse of inq_row_rect(). With 5 header rows of 10 units, a point 45 units below the origin
// gives 4 - 5 = -1 and so frame 0; 55 units gives 0 and so the first shown frame. A point outside
// the bounds yields a frame beyond either end: twice the frame count when it is below, otherwise
// minus twice the header rows, also when it is off to the side.
int SubColumnView::frame_at(const Vector2& p) const {
    const QORRectangle& b = const_cast<SubColumnView*>(this)->bounds();
    if (!b.contains(p)) return p.y < b.min_y() ? 2 * inq_frame_count() : -2 * inq_header_rows();
    const int c = static_cast<int>(std::floor((origin_.y - p.y) / inq_row_height())) - inq_header_rows();
    return c < 0 ? c + 1 : c + inq_first_frame();
}

KeyCellView* SubColumnView::find_cell_view(int frame) const {
    // The track's own cell at the frame, through the view index: a walk of
    // every view made loops over keys quadratic. A frame held by two cells,
    // or a view whose cell the track no longer lists, takes the walk.
    if (subcolumn_ != nullptr)
        for (BaseCellList* list : {&subcolumn_->keys(), &subcolumn_->headers()}) {
            BaseCell* cell = list->at(frame);
            if (cell == nullptr || (cell->previous() != nullptr && cell->previous()->frame() == frame)) continue;
            if (KeyCellView* view = view_by_cell_.find(cell)) return view;
        }
    for (const auto& [cell, view] : cell_views_)
        if (cell->frame() == frame) return view;
    return nullptr;
}

KeyCellView* SubColumnView::view_of_cell(const BaseCell* cell) const {
    return view_by_cell_.find(cell);
}

KeyCellView* SubColumnView::cell_view_at(const Vector2& p) const {
    if (p.x < origin_.x || p.x > origin_.x + inq_width()) return nullptr;
    const int f = frame_at(p);
    KeyCellView* v = find_cell_view(f);
    // Drawing sets shown(), so a key scrolled off above counts as not there.
    return v != nullptr && v->shown() ? v : nullptr;
}

// The frame is filled in for any point, but view and cell keep their defaults when it lies outside
// the header rows, the scene and the trailing rows. A view without a cell means an empty row.
void SubColumnView::cell_ref_at(CellRef& out, const Vector2& p) {
    const int f = frame_at(p);
    out = CellRef{};
    out.frame = f;
    const int first_header = subcolumn_ != nullptr ? subcolumn_->first_header_row() : 0;
    if (f < first_header || f > inq_frame_count() + inq_trailing_rows()) return;
    out.view = this;
    out.cell = find_cell_view(f);
}

KeyCellView* SubColumnView::make_cell_view(BaseCell* cell) {
    return cell != nullptr ? make_key_cell_view(cell->class_name(), cell, this, cell->frame()) : nullptr;
}

// Takes ownership of the view, which the destructor deletes unless remove_cell_view() takes it out
// first. Null arguments are ignored, so the result of make_cell_view() can be passed straight in.
void SubColumnView::add_cell_view(BaseCell* cell, KeyCellView* view) {
    if (cell == nullptr || view == nullptr) return;
    cell_views_.emplace_back(cell, view);
    view_by_cell_.set(cell, view);
    view->set_owner(this);
    // A hidden sub-column opens again when it gains a cell, and the grandparent's bounds then have
    // to follow the new width.
    if (is_hidden()) {
        expand();
        if (parent_ != nullptr && parent_->inq_parent() != nullptr) {
            if (auto* top = dynamic_cast<SubColumnView*>(parent_->inq_parent())) top->compute_bounds();
        }
    }
}

// Unlinks the cell's view and returns it with its ownership, or null when there is none. Editor,
// selection, list and index all let go of it here, since the caller may delete the view or keep it
// for undo.
KeyCellView* SubColumnView::remove_cell_view(BaseCell* cell) {
    if (XSheetCanvas* c = inq_xsheet_canvas()) {
        CellTextEditor* editor = c->cell_editor();
        if (editor != nullptr && editor->cell() == cell) editor->detach();
    }
    // From the back: undo takes out the views added last first.
    auto it = std::find_if(cell_views_.rbegin(), cell_views_.rend(), [&](const auto& e) { return e.first == cell; });
    if (it == cell_views_.rend()) return nullptr;
    KeyCellView* view = it->second;
    if (view->selected()) view->set_selected(false);
    // Only a selected key's removal changes the selection (and tells its host).
    if (KeySelection* s = inq_key_selection(); s != nullptr && s->contains(cell)) s->remove(cell);
    // base() of a reverse iterator points one past its element, hence the step: for the last of
    // three entries base() is the end, and next(it).base() is index 2, the entry itself.
    cell_views_.erase(std::next(it).base());
    view_by_cell_.erase(cell, view);
    view->set_owner(nullptr);
    return view;
}

BaseCell* SubColumnView::cell_at_frame(int frame) const {
    for (const auto& [cell, view] : cell_views_)
        if (cell->frame() == frame) return cell;
    return nullptr;
}

// ---- Label editing ---------------------------------------------------------

bool SubColumnView::begin_text_edit(BaseCell* cell, const QORString* text) {
    // Editing needs a canvas with an editor and a cell that has a view here. The starting text is
    // the one passed in, or else the cell's stored label; with neither, nothing starts.
    XSheetCanvas* canvas = inq_xsheet_canvas();
    CellTextEditor* editor = canvas != nullptr ? canvas->cell_editor() : nullptr;
    if (editor == nullptr || cell == nullptr || find_cell_view(cell->frame()) == nullptr) return false;
    const QORString* label = text;
    if (label == nullptr) {
        CellData* data = cell->stored_data();
        label = data != nullptr ? data->label() : nullptr;
    }
    if (label == nullptr) return false;
    if (editor->active()) editor->stop(CellTextEditor::kNone);
    editor->attach(this, cell);
    editor->set_text(*label);
    QORRectangle r;
    inq_edit_box_rect(r, cell->frame());
    editor->start(r);
    if (auto* view = dynamic_cast<BaseCellView*>(find_cell_view(cell->frame()))) view->set_editing(true);
    return true;
}

void SubColumnView::inq_edit_box_rect(QORRectangle& r, int frame) const {
    if (auto* view = dynamic_cast<BaseCellView*>(find_cell_view(frame))) view->inq_edit_rect(r);
    else inq_row_rect(r, frame);
    r.set_min_x(r.min_x() - 1.0);
    r.set_min_y(r.min_y() - 1.0);
    r.set_max_y(r.max_y() + 1.0);
}

// Stores an edited label and any width change it causes under one commit. A missing label counts
// as empty when compared with the new text, while old keeps the difference between missing and
// empty for undo.
void SubColumnView::commit_text(BaseCell* cell, const QORString& text) {
    XSheet* sheet = inq_xsheet();
    CellData* data = cell != nullptr ? cell->data() : nullptr;
    if (data == nullptr || sheet == nullptr) return;
    std::optional<QORString> old;
    if (const QORString* l = data->label()) old = *l;
    const QORString before = old.value_or(QORString());
    if (text == before) return;
    XSheetTextStyle& font = inq_cell_font();
    const double w_old = font.inq_text_width(before, inq_canvas());
    const double w_new = font.inq_text_width(text, inq_canvas());
    const double g = inq_width();
    data->set_label(text);
    // Below zero means keep the width. In a width of 40, a new text of 52 widens it to 52. If the
    // old text of 52 filled a width of 52 and the new one takes 30, the sub-column is refitted
    // with inq_needed_width() instead.
    double widen = -1.0;
    if (g <= w_new) widen = w_new;
    else if (g <= w_old && w_old > w_new - 2.0) widen = inq_needed_width();
    if (widen >= 0.0 && widen != g) {
        auto* change = new SubColumnViewWidthUndo(this, g, widen);
        // toggle() applies the width now; the text change below is added without it, as the label
        // was already set above.
        change->toggle();
        sheet->add_change(change);
    }
    sheet->add_change(new CellTextUndo(this, cell, std::move(old), text));
    sheet->commit_changes(QORMessage("xsheet/UndoEditCellText"));
    if (subcolumn_ != nullptr) subcolumn_->refresh();
    refresh();
}

// Moves label editing to the next or previous cell, wrapping round: past the end of its list it
// goes on to the first key, or to the first header when there are no keys. Direction 0 edits the
// same cell again. The selection follows only once editing has started, so a failure leaves it as
// it was.
bool SubColumnView::edit_neighbour(BaseCell* cell, int direction) {
    if (cell == nullptr || subcolumn_ == nullptr) return false;
    BaseCell* target = cell;
    if (direction > 0) {
        target = cell->next();
        if (target == nullptr) target = subcolumn_->keys().head();
        if (target == nullptr) target = subcolumn_->headers().head();
    } else if (direction < 0) {
        target = cell->previous();
        if (target == nullptr) target = subcolumn_->keys().tail();
        if (target == nullptr) target = subcolumn_->headers().tail();
    }
    KeyCellView* view = target != nullptr ? find_cell_view(target->frame()) : nullptr;
    if (view == nullptr || !begin_text_edit(target, nullptr)) return false;
    if (!view->selected()) {
        view->set_selected(true);
        if (auto* key = dynamic_cast<KeyCell*>(target))
            if (KeySelection* s = inq_key_selection()) s->add(key);
    }
    KeyCellView* own = find_cell_view(cell->frame());
    // With a single key the target can be the cell itself, which must stay selected.
    if (target != cell && own != nullptr && own->selected()) {
        own->set_selected(false);
        if (KeySelection* s = inq_key_selection()) s->remove(cell);
    }
    refresh();
    return true;
}

// Cells that already have a view are skipped, so a second call only adds the missing ones.
void SubColumnView::attach_cell_views() {
    if (subcolumn_ == nullptr) return;
    auto attach_list = [&](BaseCellList& list) {
        for (BaseCell* c = list.head(); c != nullptr; c = c->next()) {
            if (view_by_cell_.find(c) != nullptr) continue;
            add_cell_view(c, make_cell_view(c));
        }
    };
    attach_list(subcolumn_->keys());
    attach_list(subcolumn_->headers());
}

// Only deselects: the views stay in the list and remain owned here.
void SubColumnView::detach_cell_views() {
    if (inq_canvas() == nullptr) return;
    for (auto& [cell, view] : cell_views_)
        if (view->selected()) view->set_selected(false);
}

void SubColumnView::set_selected(bool b) {
    const bool changed = b != selected_;
    selected_ = b;
    // selected_ is already set when the selection is told, and a repeated value tells it nothing.
    if (!changed || subcolumn_ == nullptr) return;
    if (SubColumnSelection* s = inq_column_selection()) {
        if (b) s->add(subcolumn_);
        else s->remove(subcolumn_);
    }
}

void SubColumnView::resize(double w) {
    width_ = w;
    if (parent_ != nullptr) {
        if (auto* column = dynamic_cast<SubColumnView*>(parent_)) column->compute_bounds();
    }
    if (XSheetViewHost* host = inq_host()) host->layout_pending = true;
}

double SubColumnView::inq_needed_width() {
    if (is_contracted()) return inq_contracted_width();
    if (is_hidden()) return 0.0;
    double w = preferred_width();
    for (const auto& [cell, view] : cell_views_) w = std::max(w, static_cast<double>(view->preferred_width()));
    return w;
}

void SubColumnView::deselect_cells() {
    BaseCell* name_cell = subcolumn_ != nullptr ? subcolumn_->header_cell() : nullptr;
    for (auto& [cell, view] : cell_views_)
        if (cell != name_cell && view->selected()) view->set_selected(false);
}

void SubColumnView::contract() { collapse_to(false); }

void SubColumnView::hide() { collapse_to(true); }

// Common body of hide() and contract(). A view that cannot collapse is left alone entirely; one
// already in the wanted state sends no new notice but still loses its cell selection.
void SubColumnView::collapse_to(bool hidden) {
    if (!can_collapse() || subcolumn_ == nullptr) return;
    if (hidden ? !is_hidden() : !is_contracted()) {
        if (hidden) subcolumn_->hide();
        else subcolumn_->make_narrow();
        subcolumn_->refresh();
    }
    deselect_cells();
}

void SubColumnView::expand() {
    if (subcolumn_ != nullptr) {
        subcolumn_->show_normal();
        subcolumn_->refresh();
    }
    // Must come after show_normal(): while still hidden or contracted, inq_needed_width() would
    // give 0 or the contracted width.
    set_width(inq_needed_width());
}

// Action 0 hides, 1 contracts and anything else expands. Target -1 applies it whatever the
// selection, 1 to selected sub-columns and 0 to the others. Contracting the others also expands a
// selected one; with any other action and target 0 a selected view stays as it is.
void SubColumnView::collapse(int target, int action) {
    auto apply = [this](int a) {
        if (a == 0) hide();
        else if (a == 1) contract();
        else expand();
    };
    if (target == -1 || (selected_ && target == 1)) apply(action);
    else if (selected_) {
        if (target == 0 && action == 1) expand();
    } else if (target == 0) {
        apply(action);
    }
}

// Null unless the top of the view tree is an XSheetView; the edits below then do nothing.
XSheet* SubColumnView::inq_xsheet() const {
    const SubColumnView* top = this;
    while (top->parent_ != nullptr) top = top->parent_;
    auto* root = dynamic_cast<const XSheetView*>(top);
    return root != nullptr ? root->xsheet() : nullptr;
}

XSheetCanvas* SubColumnView::inq_xsheet_canvas() const { return dynamic_cast<XSheetCanvas*>(inq_canvas()); }

XSheetViewHost* SubColumnView::inq_host() const {
    GraphicCanvas* c = inq_canvas();
    return c != nullptr ? dynamic_cast<XSheetViewHost*>(c->inq_window()) : nullptr;
}

XSheetViewHost* SubColumnView::request_layout() {
    XSheetViewHost* host = inq_host();
    if (host != nullptr) host->layout_pending = true;
    return host;
}

double SubColumnView::inq_centre_offset() const {
    XSheetViewHost* host = inq_host();
    CoverSheet* cover = host != nullptr ? host->inq_cover_sheet() : nullptr;
    return cover != nullptr ? cover->apeg_offset() : 5000.0;
}

// Damage is posted only while refresh_state_ is 0. The call then clears the bit worth 2, and the
// ancestors clear their bit worth 1 through child_refreshed(), whether or not anything was damaged
// here.
void SubColumnView::refresh() {
    ++refresh_count_;
    if (refresh_state_ == 0) {
        if (XSheetCanvas* c = inq_xsheet_canvas()) c->add_damage(bounds());
        else if (GraphicCanvas* g = inq_canvas()) g->damage_rect(bounds());
    }
    refresh_state_ &= ~2;
    if (parent_ != nullptr) parent_->child_refreshed();
}

void SubColumnView::child_refreshed() {
    refresh_state_ &= ~1;
    if (parent_ != nullptr) parent_->child_refreshed();
}

void SubColumnView::select_name_cell(bool b) {
    if (is_selected() == b || subcolumn_ == nullptr) return;
    KeyCellView* name = nullptr;
    for (auto& [cell, view] : cell_views_)
        if (cell == subcolumn_->header_cell()) name = view;
    if (name == nullptr || name->selected() == b) return;
    name->set_selected(b);
    refresh();
    if (b) {
        if (XSheetCanvas* c = inq_xsheet_canvas()) c->scroll_to_show(bounds());
    }
}

// ---- Drawing ---------------------------------------------------------------

QORRectangle SubColumnView::clip_of(GraphicCanvasPainter& p) const { return p.drawing_area(); }

bool SubColumnView::meets_clip(GraphicCanvasPainter& p) const {
    const QORRectangle& b = const_cast<SubColumnView*>(this)->bounds();
    const QORRectangle c = clip_of(p);
    return b.max_x() >= c.min_x() && b.min_x() <= c.max_x() && b.max_y() >= c.min_y() && b.min_y() <= c.max_y();
}

QORColour SubColumnView::inq_separator_colour(int mode) const {
    return mode == 1 ? QORColour(0.3) : QORColour(0.18, 0.246, 0.246);
}

QORColour SubColumnView::inq_selection_colour(int mode) const {
    return mode == 1 ? QORColour(0.5) : KaldraColourPrefs::instance().selected_columns_colour();
}

QORColour SubColumnView::inq_disabled_colour(int) const { return QORColour(0.7); }

// r is the label of a horizontal line, the frame whose row ends there. The order of the tests
// decides: 0 and the last frame are red even where a later rule also fits, so with first frame 1
// the line under the header is red, not black. Among ordinary frames 16 is dark, 8 and 24 are
// medium and 7 is light.
QORColour SubColumnView::inq_row_line_colour(int mode, int r) const {
    const int fc = inq_frame_count(), hr = inq_header_rows();
    const QORColour dark(0.23, 0.23, 0.38), light(0.8, 0.86, 0.93);
    if (mode == 1) return QORColour(0.5);
    if (r == 0 || r == fc) return QORColour(1.0, 0.0, 0.0);
    if (r + 1 == inq_first_frame() || r == -hr || r == fc + inq_trailing_rows()) return QORColour(0.0);
    if (r == -1 || r == 1 - hr) return dark;
    if (r <= 0) return light;
    if (r % 16 == 0) return dark;
    if (r % 8 == 0) return QORColour(0.66, 0.66, 0.8);
    return light;
}

void SubColumnView::draw_selection(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    QORRectangle r = bounds();
    // A sub-column with fewer header rows than the sheet starts lower: with 3 of its own against
    // 5, two rows stay uncoloured at the top.
    r.set_max_y(origin_.y - (inq_header_rows() - inq_own_header_rows()) * inq_row_height());
    translated(r, offset);
    const QORRectangle c = clip_of(p);
    if (!r.overlaps(c)) return;
    p.set_colour(inq_selection_colour(mode));
    p.fill_rectangle_rect(r.intersection(c));
}

void SubColumnView::draw_background(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    if (!meets_clip(p) || subcolumn_ == nullptr) return;
    if (selected_) {
        draw_selection(p, mode, offset);
        return;
    }
    CNode* node = subcolumn_->showing_node();
    if (!is_expanded() && node != nullptr && (node->flags() & 4) != 0) return;
    QORColour fill;
    // The sub-column's own colour wins over the preference for its category; an index outside the
    // table means no fill.
    if (const QORColour* own = subcolumn_->colour()) {
        fill = *own;
    } else {
        const int index = subcolumn_->category();
        if (index < 0 || index >= KaldraColourPrefs::kColours) return;
        fill = KaldraColourPrefs::instance().colour_at(index, true);
    }
    // A disabled column gets no fill at all, while a node with its view disabled gets the disabled
    // colour in place of the one chosen above.
    if (subcolumn_->is_column() && node != nullptr && node->disabled()) return;
    if (node != nullptr && node->view_disabled()) fill = inq_disabled_colour(mode);
    QORRectangle r = bounds();
    translated(r, offset);
    const QORRectangle c = clip_of(p);
    if (!r.overlaps(c)) return;
    p.set_colour(fill);
    p.fill_rectangle_rect(r.intersection(c));
}

void SubColumnView::draw_grid(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    QORRectangle b = bounds();
    b.inflate(1.0);
    const QORRectangle c = clip_of(p);
    if (b.max_x() >= c.min_x() && b.min_x() <= c.max_x() && b.max_y() >= c.min_y() && b.min_y() <= c.max_y())
        draw_separators(p, mode, offset);
}

void SubColumnView::draw_separators(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    const Vector2 o = offset_of(offset);
    const QORRectangle& b = bounds();
    const QORRectangle c = clip_of(p);
    const double top = std::min(origin_.y - (inq_header_rows() - inq_own_header_rows()) * inq_row_height(), c.max_y());
    const double bottom = std::max(b.min_y(), c.min_y());
    if (top <= bottom) return;
    p.set_colour(inq_separator_colour(mode));
    auto line = [&](double x) {
        if (x < c.min_x() - 1.0 || x > c.max_x() + 1.0) return;
        p.fill_rectangle(x + o.x, bottom + o.y, 1.0, top - bottom);
    };
    if (parent_ == nullptr || origin_.x != parent_->origin().x) line(b.min_x());
    line(b.max_x());
}

void SubColumnView::draw_row_lines(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    const Vector2 o = offset_of(offset);
    const QORRectangle& b = bounds();
    const QORRectangle c = clip_of(p);
    const double h = inq_row_height();
    const int hr = inq_header_rows(), fc = inq_frame_count(), first = inq_first_frame();
    // With 5 header rows, first frame 1, 50 frames and 4 trailing rows, last_label is 54 and
    // last_index 5 + 54 = 59.
    const int last_label = fc + inq_trailing_rows();
    // Line i lies i rows below the top edge; lines 0 to hr - 1 are labelled
    // -hr to -1, line hr first frame - 1, and on by one.
    const int last_index = hr + (last_label - (first - 1));
    if (last_index < 0 || h <= 0.0) return;
    // One line more at each end allows for rounding and for lines on the clip's edge; the loop
    // then costs only the rows in the clip, however long the scene.
    int i0 = static_cast<int>(std::floor((origin_.y - c.max_y()) / h)) - 1;
    int i1 = static_cast<int>(std::ceil((origin_.y - c.min_y()) / h)) + 1;
    i0 = std::max(i0, 0);
    i1 = std::min(i1, last_index);
    const double x0 = std::max(b.min_x(), c.min_x()), x1 = std::min(b.max_x(), c.max_x());
    if (x1 <= x0) return;
    for (int i = i0; i <= i1; ++i) {
        const int r = i < hr ? i - hr : first - 1 + (i - hr);
        const double y = origin_.y - i * h;
        p.set_colour(inq_row_line_colour(mode, r));
        auto line = [&](double at) {
            if (at < c.min_y() - 1.0 || at > c.max_y() + 1.0) return;
            p.fill_rectangle(x0 + o.x, at + o.y, x1 - x0, 1.0);
        };
        line(y);
        // The line under the header and the one at the scene's end are drawn twice as thick.
        if (i == hr) line(y + 1.0);
        if (r == fc) line(y - 1.0);
    }
}

template <class F>
void SubColumnView::walk_shown_cells(F visit) {
    if (subcolumn_ == nullptr) return;
    for (BaseCell* c = subcolumn_->headers().head(); c != nullptr; c = c->next()) {
        ++visited_count();
        visit(c);
    }
    const int first = inq_first_frame();
    const int last = first + inq_visible_rows();
    BaseCellList& keys = subcolumn_->keys();
    // Starts at the key before the first shown frame, because its exposure may run on into view;
    // with no such key the list's head serves. The walk relies on keys lying in frame order and
    // stops at the first one past the last row.
    BaseCell* c = keys.find_before(first);
    if (c == nullptr) c = keys.head();
    for (; c != nullptr && c->frame() <= last; c = c->next()) {
        ++visited_count();
        visit(c);
    }
}

void SubColumnView::draw_cell_views(GraphicCanvasPainter& p, bool backgrounds) {
    if (!is_expanded() || !meets_clip(p)) return;
    WorldCellPainter cells(p);
    const int first = inq_first_frame();
    const int mode = inq_printing() ? 1 : 0;
    // The background and foreground passes share this walk. Both set shown(), which cell_view_at()
    // and select_cells_in() read later, so hit testing follows what was last drawn.
    walk_shown_cells([&](BaseCell* cell) {
        KeyCellView* view = view_by_cell_.find(cell);
        if (view == nullptr) return;
        // A key scrolled off above still draws its exposure into the rows shown.
        view->set_shown(!(cell->frame() > 0 && cell->frame() < first));
        QORRectangle r;
        inq_row_rect(r, cell->frame());
        auto* own = dynamic_cast<BaseCellView*>(view);
        if (backgrounds) {
            if (own != nullptr) own->draw_selection_background(p, mode, nullptr);
            return;
        }
        if (view->shown())
            view->draw(CellRect{static_cast<int>(r.min_x()), static_cast<int>(r.min_y()), static_cast<int>(r.max_x()),
                                static_cast<int>(r.max_y())},
                       cells);
        if (own != nullptr) own->draw_foreground(p, r, mode);
    });
}

void SubColumnView::draw_cell_backgrounds(GraphicCanvasPainter& p, int, const Vector2*) { draw_cell_views(p, true); }

void SubColumnView::draw_cell_foregrounds(GraphicCanvasPainter& p, int, const Vector2*) {
    draw_cell_views(p, false);
}

// Marks empty frames a to b with a cross in the first and last row and a line between. Frames
// scrolled off above are cut away: 3 to 9 with first frame 5 draws crosses at 5 and 9 and a line
// through 6 to 8. Neighbouring frames get two crosses and no line, a single frame one cross.
void SubColumnView::draw_blank_run(GraphicCanvasPainter& p, const QORRectangle& clip, int a, int b, int mode) {
    const int first = inq_first_frame();
    if (!draws_frame_grid() || b < first) return;
    a = std::max(a, first);
    p.set_grey(mode == 1 ? 0.7 : 0.15);
    QORRectangle ra, rb;
    inq_row_rect(ra, a);
    inq_row_rect(rb, b);
    if (!ra.united(rb).overlaps(clip)) return;
    draw_cross(p, ra);
    if (a == b) return;
    draw_cross(p, rb);
    if (a < b - 1) {
        const double x = 0.5 * (ra.min_x() + ra.max_x());
        p.move_to(x, ra.min_y());
        p.line_to(x, rb.max_y() + 2.0);
        p.stroke_path();
    }
}

void SubColumnView::draw_cross(GraphicCanvasPainter& p, const QORRectangle& r) {
    const double l = r.min_x() + 1.0, rt = r.max_x() - 2.0, b = r.min_y() + 1.0, t = r.max_y() - 1.0;
    p.move_to(l, t);
    p.line_to(rt, b);
    p.move_to(rt, t);
    p.line_to(l, b);
    p.stroke_path();
}

void SubColumnView::draw_arrow_line(GraphicCanvasPainter& p, const Vector2& from, const Vector2& to) {
    p.move_to_point(from);
    p.line_to_point(to);
    // The tip is cut to whole units, and both strokes of the head reach 6 units up from it, so the
    // arrow points down the sheet.
    const Vector2 t(std::trunc(to.x), std::trunc(to.y));
    p.move_to(t.x - 3.0, t.y + 6.0);
    p.line_to(t.x, t.y);
    p.move_to(t.x + 1.0, t.y);
    p.line_to(t.x + 4.0, t.y + 6.0);
    p.stroke_path();
}

void SubColumnView::draw_bar_line(GraphicCanvasPainter& p, const Vector2& from, const Vector2& to) {
    p.move_to_point(from);
    p.line_to_point(to);
    p.move_to(to.x - 4.0, to.y);
    p.line_to(to.x + 4.0, to.y);
    p.stroke_path();
}

// ---- Retiming ----------------------------------------------------------------

namespace {

std::vector<int> key_frames_of(SubColumn* s) {
    std::vector<int> frames;
    if (s != nullptr)
        for (BaseCell* c = s->keys().head(); c != nullptr; c = c->next()) frames.push_back(c->frame());
    return frames;
}

XSheetView* root_of(const SubColumnView& any) {
    const SubColumnView* top = &any;
    while (top->inq_parent() != nullptr) top = top->inq_parent();
    return dynamic_cast<XSheetView*>(const_cast<SubColumnView*>(top));
}

// The selected run of consecutive keys of one sub-column; empty for none.
std::vector<KeyCell*> selected_run(SubColumnView& any) {
    XSheetView* root = root_of(any);
    std::vector<KeyCell*> run;
    if (root == nullptr || !root->inq_selected_keys(run)) run.clear();
    return run;
}

}  // namespace

// Moves the keys at old_frames to the frames at the same positions in new_frames. Only back() is
// held against the scene length: lists spaced by a positive step end with their latest frame, and
// reversed or shuffled ones reuse frames the keys already had. If the user cancels or the longer
// scene is refused, no key has moved yet.
void SubColumnView::apply_timing(const std::vector<int>& old_frames, const std::vector<int>& new_frames) {
    XSheet* sheet = inq_xsheet();
    if (sheet == nullptr || old_frames.empty() || old_frames == new_frames) return;
    const int last = new_frames.back();
    if (last > sheet->frame_count()) {
        // The second choice is "base/Cancel".
        if (alert_choice3(QORMessage("xsheet/TimingIncrease"), QORMessage("xsheet/ChangeTiming"),
                          QORMessage("base/Continue"), QORMessage("base/Cancel")) != 1)
            return;
        // Through the window, as its own undo step; a refusal there is reported.
        XSheetViewHost* host = inq_host();
        if (host == nullptr || !host->set_scene_length(last)) return;
    }
    // The edit box was placed for the cell's old frame, so editing ends before keys move.
    end_editing();
    auto* change = new RetimeKeysUndo(this, old_frames, new_frames);
    change->toggle();
    sheet->add_change(change);
    sheet->commit_changes(QORMessage("xsheet/UndoColumnTiming"));
}

// Spaces all keys n frames apart, the first one staying put: keys at 1, 4 and 9 with n = 2 go to
// 1, 3 and 5.
void SubColumnView::retime_all(int n) {
    std::vector<int> old_frames = key_frames_of(subcolumn_);
    if (old_frames.empty()) return;
    std::vector<int> new_frames;
    new_frames.reserve(old_frames.size());
    new_frames.push_back(old_frames.front());
    for (std::size_t i = 1; i < old_frames.size(); ++i) new_frames.push_back(new_frames.back() + n);
    apply_timing(old_frames, new_frames);
}

// Keys at 1, 4 and 9 get 9, 4 and 1, so their order turns round while the set of frames stays the
// same.
void SubColumnView::reverse_all() {
    std::vector<int> old_frames = key_frames_of(subcolumn_);
    apply_timing(old_frames, std::vector<int>(old_frames.rbegin(), old_frames.rend()));
}

// Spaces the selected run n frames apart from its first key. If the run grows, later keys are
// pushed on with their gaps kept: keys 1, 2 and 3 selected, with 4 and 10 after them and n = 4,
// give 1, 5, 9 and then 10 and 16. Otherwise later keys stay, listed with equal old and new
// frames. The run may lie in another sub-column, so the change goes through that one's view.
void SubColumnView::retime_selected(int n) {
    std::vector<KeyCell*> run = selected_run(*this);
    if (run.empty()) return;
    SubColumnView* owner = view_of(run.front()->subcolumn());
    if (owner == nullptr) return;
    std::vector<int> old_frames, new_frames;
    for (KeyCell* k : run) {
        old_frames.push_back(k->frame());
        new_frames.push_back(new_frames.empty() ? k->frame() : new_frames.back() + n);
    }
    int c = old_frames.back(), b = new_frames.back();
    const bool longer = c < b;
    for (KeyCell* k = run.back()->next_key(); k != nullptr; k = k->next_key()) {
        const int d = k->frame();
        old_frames.push_back(d);
        if (longer) {
            b += d - c;
            c = d;
            new_frames.push_back(b);
        } else {
            new_frames.push_back(d);
        }
    }
    owner->apply_timing(old_frames, new_frames);
}

void SubColumnView::reverse_selected() {
    std::vector<KeyCell*> run = selected_run(*this);
    if (run.empty()) return;
    SubColumnView* owner = view_of(run.front()->subcolumn());
    if (owner == nullptr) return;
    std::vector<int> old_frames;
    for (KeyCell* k : run) old_frames.push_back(k->frame());
    owner->apply_timing(old_frames, std::vector<int>(old_frames.rbegin(), old_frames.rend()));
}

void SubColumnView::auto_time_all() { alert(QORMessage("xsheet/CantAutoTime")); }
void SubColumnView::auto_time_selected() { alert(QORMessage("xsheet/CantAutoTime")); }

namespace {

// Both cells have labels and the labels are equal.
bool same_labels(BaseCell* a, BaseCell* b) {
    CellData* da = a != nullptr ? a->stored_data() : nullptr;
    CellData* db = b != nullptr ? b->stored_data() : nullptr;
    const QORString* la = da != nullptr ? da->label() : nullptr;
    const QORString* lb = db != nullptr ? db->label() : nullptr;
    return la != nullptr && lb != nullptr && *la == *lb;
}

}  // namespace

void SubColumnView::randomise(bool all) {
    if (subcolumn_ == nullptr) return;
    std::vector<int> old_frames;
    if (all) {
        old_frames = key_frames_of(subcolumn_);
    } else if (KeySelection* selection = inq_key_selection()) {
        for (QORLinkOb* l = selection->items().head(); l != nullptr; l = l->next()) {
            auto* k = dynamic_cast<KeyCell*>(l->object());
            // One selected key of another sub-column calls the whole shuffle off.
            if (k == nullptr || k->subcolumn() != subcolumn_) return;
            old_frames.push_back(k->frame());
        }
    }
    if (old_frames.empty()) return;
    const std::size_t n = old_frames.size();
    std::vector<int> new_frames;
    // A cap on the questions, so that an answerer that always retries cannot hang the program.
    for (int tries = 0, questions = 0;;) {
        new_frames = old_frames;
        // Swapping inside a copy of old_frames keeps new_frames a reordering of it, so no frame is
        // gained, lost or doubled.
        for (std::size_t i = 0; i < 5 * n; ++i) {
            const std::size_t a = random_next() % n, b = random_next() % n;
            std::swap(new_frames[a], new_frames[b]);
        }
        bool fails = false;
        for (std::size_t i = 1; i < n && !fails; ++i)
            fails = same_labels(subcolumn_->cell_at(new_frames[i - 1]), subcolumn_->cell_at(new_frames[i]));
        // tries counts failed shuffles only. The twentieth in a row brings up the question, and
        // with at most 50 questions the loop ends after 51 * 20 = 1020 failures.
        if (!fails || ++tries < 20) {
            if (!fails) break;
            continue;
        }
        tries = 0;
        // The first choice is "base/Retry"; any other takes this shuffle.
        if (++questions > 50 ||
            alert_choice3(QORMessage("xsheet/RandomTimingWrong"), QORMessage("xsheet/RandomTiming"),
                          QORMessage("base/Retry"), QORMessage("xsheet/RandomTimingAccept")) != 1)
            break;
    }
    apply_timing(old_frames, new_frames);
}

// ---- Key edits ----------------------------------------------------------------

void SubColumnView::widen_step() {
    // Adds a width change to the sheet's pending changes when the content needs more room; it
    // never narrows.
    XSheet* sheet = inq_xsheet();
    const double needed = inq_needed_width(), width = inq_width();
    if (sheet == nullptr || needed <= width) return;
    auto* change = new SubColumnViewWidthUndo(this, width, needed);
    change->toggle();
    sheet->add_change(change);
}

// Makes a key and records it without committing, so that the caller decides when the undo step
// ends. Returns null without a sheet or sub-column, or when the sub-column makes no key.
KeyCell* SubColumnView::add_key_step(int frame) {
    XSheet* sheet = inq_xsheet();
    if (sheet == nullptr || subcolumn_ == nullptr) return nullptr;
    end_editing();
    user_edit_hook();
    // The curve of the key found here is copied now, because the insertion may alter it and undo
    // needs the earlier one.
    KeyCell* before = subcolumn_->find_key(frame);
    std::unique_ptr<Fairing> curve;
    if (before != nullptr && before->fairing() != nullptr) curve = std::make_unique<Fairing>(*before->fairing());
    KeyCell* key = subcolumn_->make_key_at(frame);
    if (key == nullptr) return nullptr;
    // Left unapplied: the key is in place; undo takes it out.
    auto* change = new RemoveKeyCellUndo(key, std::move(curve));
    add_cell_view(key, make_cell_view(key));
    widen_step();
    sheet->add_change(change);
    return key;
}

void SubColumnView::select_cell_view(KeyCellView* view, bool on) {
    if (view == nullptr || view->selected() == on) return;
    view->set_selected(on);
    auto* base = dynamic_cast<BaseCellView*>(view);
    // Only key cells enter the selection list; a header cell's view just changes its own state.
    auto* key = dynamic_cast<KeyCell*>(base != nullptr ? base->inq_cell() : view->cell());
    if (KeySelection* s = key != nullptr ? inq_key_selection() : nullptr) {
        if (on) s->add(key);
        else s->remove(key);
    }
}

// Creates a key and commits it, then selects it and passes the point to its view to start editing.
// A read-only sheet or a frame that takes no key is refused before anything has changed.
bool SubColumnView::create_key(int frame, const Vector2& point) {
    XSheet* sheet = inq_xsheet();
    if (sheet == nullptr || subcolumn_ == nullptr || sheet->read_only() || !subcolumn_->can_add_key(frame)) return false;
    KeyCell* key = add_key_step(frame);
    if (key == nullptr) return false;
    sheet->commit_changes(QORMessage("xsheet/UndoCreateKey"));
    subcolumn_->refresh();
    refresh();
    KeyCellView* view = find_cell_view(frame);
    select_cell_view(view, true);
    if (auto* base = dynamic_cast<BaseCellView*>(view)) base->edit_on_open(point);
    return true;
}

// Returns the view of the key at the frame, making that key if it can. When none can be added,
// find_key() may still yield a key at another frame, and that one's view is returned, so callers
// must not assume the frame matches. Nothing is committed here.
KeyCellView* SubColumnView::ensure_key(int frame) {
    if (subcolumn_ == nullptr) return nullptr;
    KeyCell* at = subcolumn_->find_key(frame);
    if ((at == nullptr || at->frame() != frame) && subcolumn_->can_add_key(frame)) add_key_step(frame);
    at = subcolumn_->find_key(frame);
    refresh();
    return at != nullptr ? find_cell_view(at->frame()) : nullptr;
}

QORString SubColumnView::inq_drop_name() const {
    constexpr int kDrawingKind = 2;
    if (subcolumn_ == nullptr || subcolumn_->type_code() != kDrawingKind) return QORString();
    const SubColumn* column = subcolumn_->parent() != nullptr ? subcolumn_->parent() : subcolumn_;
    const QORString* name = column->name();
    return name != nullptr ? *name : QORString();
}

// Needs a key exactly at the frame, as find_key() can return one that lies elsewhere. toggle()
// takes the key and its view out and the change then owns them; the commit is left to the caller.
bool SubColumnView::delete_key(int frame) {
    XSheet* sheet = inq_xsheet();
    KeyCell* key = subcolumn_ != nullptr ? subcolumn_->find_key(frame) : nullptr;
    if (sheet == nullptr || key == nullptr || key->frame() != frame) return false;
    end_editing();
    user_edit_hook();
    select_cell_view(find_cell_view(frame), false);
    auto* change = new RemoveKeyCellUndo(key);
    change->toggle();
    sheet->add_change(change);
    refresh();
    return true;
}

namespace {

// The frames of the view's selected cells that move in time.
std::vector<int> movable_selected_frames(const SubColumnView& view) {
    std::vector<int> frames;
    SubColumn* s = view.subcolumn();
    if (s == nullptr || !view.is_expanded()) return frames;
    for (BaseCell* c = s->keys().head(); c != nullptr; c = c->next()) {
        auto* v = dynamic_cast<BaseCellView*>(view.find_cell_view(c->frame()));
        if (v != nullptr && v->selected() && v->is_movable()) frames.push_back(c->frame());
    }
    return frames;
}

}  // namespace

// With keys at 3 and 8 in a scene of 10 frames, a move of -2 or 2 stays inside and -3 or 3 does
// not. A view without movable selected keys answers true, so it does not hold up a move of other
// sub-columns.
bool SubColumnView::can_move_selected_keys(int frames) {
    const std::vector<int> at = movable_selected_frames(*this);
    if (at.empty() || frames == 0) return true;
    if (at.front() + frames < 1 || at.back() + frames > inq_frame_count()) return false;
    SlotList frame_slots;
    for (int f : at) frame_slots.add_slot(f);
    return subcolumn_->can_shift_keys(frame_slots, frames);
}

// Makes no check of its own on where the keys land, so can_move_selected_keys() has to be asked
// first. The commit is left to the caller.
void SubColumnView::move_selected_keys(int frames) {
    XSheet* sheet = inq_xsheet();
    std::vector<int> at = movable_selected_frames(*this);
    if (sheet == nullptr || at.empty() || frames == 0) return;
    end_editing();
    user_edit_hook();
    auto* change = new MoveKeysUndo(this, std::move(at), frames);
    change->toggle();
    sheet->add_change(change);
}

// Copies all keys of the sub-column, or the selected run, after themselves, once or until the
// scene is full. A dry run over the target frames comes first, so an overlap or refusal is
// reported before a single key is inserted; then the copies are made in one batch and committed
// together. At least two keys are needed, because the gap between the last two may set the period.
void SubColumnView::repeat_keys(bool whole, bool to_end) {
    XSheet* sheet = inq_xsheet();
    if (sheet == nullptr || subcolumn_ == nullptr || sheet->read_only()) return;
    auto refuse = [](const char* key) { alert3(QORMessage(key), QORMessage("base/Alert"), QORMessage("base/Cancel")); };
    std::vector<KeyCell*> keys;
    if (whole) {
        for (BaseCell* c = subcolumn_->keys().head(); c != nullptr; c = c->next()) keys.push_back(static_cast<KeyCell*>(c));
        if (keys.empty()) return;
        if (keys.size() == 1) return refuse("xsheet/CantRepeatOneCol");
    } else {
        XSheetView* root = root_of(*this);
        if (root == nullptr || !root->inq_selected_keys(keys) || keys.empty()) return refuse("xsheet/CantRepeatNonContig");
        if (keys.size() == 1) return refuse("xsheet/CantRepeatOne");
    }
    SubColumnView* owner = view_of(keys.front()->subcolumn());
    SubColumn* s = keys.front()->subcolumn();
    if (owner == nullptr || s == nullptr) return;
    int n = sheet->frame_count();
    // The period: after the last key's exposure, or one key gap on when that
    // exposure runs into the next key or to the end of the scene.
    KeyCell* last = keys.back();
    const int k = last->frame(), l = last->length();
    KeyCell* next = last->next_key();
    // With keys at 1, 3 and 5, a last length of 2 and 20 frames, the period is 2 + 1 = 3. Were
    // that length negative or too long, the gap 5 - 3 = 2 would be used.
    const int period = l < 0 || l >= n - k || (next != nullptr && l >= next->frame() - k - 1)
                           ? k - keys[keys.size() - 2]->frame()
                           : l + 1;
    // In that example 5 + 3 - 1 = 7: the copies land on 8, 10 and 12, then on 15, 17 and 19.
    const int shift = k + period - keys.front()->frame();
    int overflow = 0;
    bool overlap = false, refused = false;
    // A shift of zero or less would never reach the end, hence the test in the loop head. Passes
    // go on until a target runs past the end or clashes; without to_end there is just one.
    for (long pass = 1; shift > 0; ++pass) {
        for (KeyCell* b : keys) {
            const long u = b->frame() + pass * shift;
            if (u > n) {
                // The keys rise, so the last value written is the latest frame needed; the cap
                // keeps it inside int.
                overflow = static_cast<int>(std::min<long>(u, 1 << 30));
                continue;
            }
            KeyCell* there = s->find_key(static_cast<int>(u));
            if (there != nullptr && there->frame() == u) overlap = true;
            else if (!s->can_add_key(static_cast<int>(u))) refused = true;
        }
        if (overflow != 0 || overlap || refused || !to_end) break;
    }
    if (overlap) return refuse("xsheet/CantRepeatOverlap");
    if (refused) return refuse("xsheet/CantRepeatKeys");
    if (!to_end && overflow != 0) {
        // First "base/Lengthen", then "base/Cancel", then "base/Ignore".
        const int answer = alert5(QORMessage("xsheet/NoRepeatSpace"), QORMessage("base/Alert"), QORMessage("base/Lengthen"),
                                  QORMessage("base/Cancel"), QORMessage("base/Ignore"));
        // 0 is Cancel. Any answer but 0 and 1 goes on with n unchanged, and copies past the end
        // are dropped.
        if (answer == 0) return;
        if (answer == 1) {
            XSheetViewHost* host = inq_host();
            if (host == nullptr || !host->lengthen_in_step(overflow)) return;
            n = sheet->frame_count();
        }
    }
    owner->end_editing();
    owner->user_edit_hook();
    XSheetView* root = root_of(*owner);
    int last_copied = 0;
    // The copies' notices are told once, at the end, and so are their undo's and redo's.
    sheet->add_change(new KeyBatchUndo(s, true));
    s->begin_batch();
    for (long pass = 1; shift > 0; ++pass) {
        bool ended = false;
        for (KeyCell* b : keys) {
            // For a single repeat the selection moves from the originals to their copies.
            if (!to_end && root != nullptr) root->select_key(b, false);
            const long at = b->frame() + pass * shift;
            if (at > n) {
                ended = true;
                break;
            }
            const int c = static_cast<int>(at);
            KeyCell* before = s->find_key(c);
            std::unique_ptr<Fairing> curve;
            if (before != nullptr && before->fairing() != nullptr) curve = std::make_unique<Fairing>(*before->fairing());
            auto* copy = static_cast<KeyCell*>(b->clone());
            // A copy's hold is cut to the frames left: length 4 at frame 19 of 20 becomes 1.
            const int length = std::min(b->length(), n - c);
            s->insert_key_cell(copy, c);
            if (length > 0) copy->set_hold_length(length);
            // Built after the insertion, because the constructor reads the copy's sub-column,
            // frame and previous key.
            auto* change = new RemoveKeyCellUndo(copy, std::move(curve));
            owner->add_cell_view(copy, owner->make_cell_view(copy));
            sheet->add_change(change);
            if (!to_end && root != nullptr) root->select_key(copy, true);
            last_copied = c;
        }
        if (ended || !to_end) break;
    }
    s->end_batch();
    sheet->add_change(new KeyBatchUndo(s, false));
    owner->widen_step();
    sheet->commit_changes(QORMessage("xsheet/UndoRepeat"));
    s->refresh();
    if (root != nullptr && last_copied > 0) root->show_frame(last_copied);
    owner->refresh();
    if (root != nullptr) root->refresh();
}

// ---- The select tool's selection operations --------------------------------------

KeyCellView* SubColumnView::hold_end_at(const Vector2& p) {
    if (!bounds().contains(p) || !is_expanded() || subcolumn_ == nullptr) return nullptr;
    for (BaseCell* c = subcolumn_->keys().head(); c != nullptr; c = c->next()) {
        auto* v = dynamic_cast<KeyExposureView*>(find_cell_view(c->frame()));
        if (v != nullptr && v->on_hold_end(p)) return v;
    }
    return nullptr;
}

// Picks cells whose row box lies wholly inside r, tested by two opposite corners. With toggle set,
// cells already selected are deselected; otherwise they stay selected.
void SubColumnView::select_cells_in(const QORRectangle& r, bool toggle) {
    for (auto& [cell, view] : cell_views_) {
        auto* v = dynamic_cast<BaseCellView*>(view);
        if (v == nullptr || !v->is_pickable() || !view->shown()) continue;
        QORRectangle row;
        inq_row_rect(row, cell->frame());
        if (!(r.contains(Vector2(row.min_x(), row.min_y())) && r.contains(Vector2(row.max_x(), row.max_y())))) continue;
        if (view->selected()) {
            if (toggle) select_cell_view(view, false);
        } else {
            select_cell_view(view, true);
        }
    }
}

// Previews a move without changing any frame. y falls as frames rise, so 3 rows of 10 units shift
// the boxes by -30. Cells that would land before the first shown frame are skipped.
void SubColumnView::draw_moved_cells(GraphicCanvasPainter& p, int rows, int mode) {
    if (!is_expanded()) return;
    const Vector2 offset(0.0, -rows * inq_row_height());
    for (auto& [cell, view] : cell_views_) {
        auto* v = dynamic_cast<BaseCellView*>(view);
        if (v == nullptr || !v->selected() || !v->is_movable() || cell->frame() + rows < inq_first_frame()) continue;
        QORRectangle r;
        inq_row_rect(r, cell->frame());
        r = QORRectangle(r.min_y() + offset.y, r.min_x(), r.max_y() + offset.y, r.max_x());
        p.set_colour(inq_selection_colour(mode));
        p.stroke_rectangle(r);
        v->draw_foreground(p, r, mode);
    }
}

void SubColumnView::set_anchor(KeyCellView* view) {
    if (auto* v = dynamic_cast<BaseCellView*>(view)) anchor_frame_ = v->inq_frame();
}

// Selects from the anchor to the view's frame, in either direction, and moves the anchor there:
// from anchor 9 to frame 4 takes in 4 to 9, and the next range starts at 4. A header cell, with a
// frame of 0 or less, or an anchor not yet set ends it with no change.
void SubColumnView::select_range_to(KeyCellView* view) {
    auto* v = dynamic_cast<BaseCellView*>(view);
    const int f = v != nullptr ? v->inq_frame() : 0;
    if (f <= 0 || anchor_frame_ <= 0) return;
    const int lo = std::min(f, anchor_frame_), hi = std::max(f, anchor_frame_);
    for (auto& [cell, cv] : cell_views_)
        if (cell->frame() >= lo && cell->frame() <= hi) select_cell_view(cv, true);
    anchor_frame_ = f;
    refresh();
}

// Adds the key at the view's frame and the ones after it; keys selected earlier stay selected.
void SubColumnView::select_from(KeyCellView* view) {
    auto* v = dynamic_cast<BaseCellView*>(view);
    const int f = v != nullptr ? v->inq_frame() : 0;
    if (f <= 0 || subcolumn_ == nullptr) return;
    for (BaseCell* c = subcolumn_->keys().head(); c != nullptr; c = c->next())
        if (c->frame() >= f) select_cell_view(find_cell_view(c->frame()), true);
    anchor_frame_ = f;
    refresh();
}
