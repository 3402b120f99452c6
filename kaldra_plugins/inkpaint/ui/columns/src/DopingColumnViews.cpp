/*
 * Shows and edits the drawing columns of an exposure sheet. The column view keeps the display
 * settings; its cell views paint marks leftward from the right edge: status, pegging, orientation,
 * resolution. An edit begins in begin_text_edit() or hit_to_edit(), which set the cell view's
 * edit_mode, and ends in commit_text(), which hands the text to commit_edit() to change a name or
 * a pegging according to that mode. Measuring, painting, hit testing and the edit field share the
 * same slot widths, so their layouts must change together. Retiming orders keys by drawing name
 * and moves them in one apply_timing() call.
 */
#include "DopingColumnViews.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "AlertHandler.h"
#include "BitmapAlignment.h"
#include "DopingCellChanges.h"
#include "DopingCellData.h"
#include "DopingCellText.h"
#include "DopingColumnInspectors.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "GraphicCanvasPainter.h"
#include "InkPaintLevel.h"
#include "KeyCell.h"
#include "LockedDrawing.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "RasterSeqRetimer.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"
#include "XSheetTextStyle.h"
#include "XSheetViewRegistry.h"

namespace {

// The lambda runs while the statics are initialised, so both factories get registered without a
// call from elsewhere; the bool just gives that call a place to happen.
[[maybe_unused]] const bool doping_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new DopingSubColumnView(s, parent);
    }), "DopingSubColumn");
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new DopingKeyCellView(c, owner);
    }), "DopingKeyCell");
    return true;
}();

// A pegging shown as a peg letter "A".."Z": a whole number from 0 to 25.
bool whole_and_not_negative(double p) { return p >= 0.0 && p < 26.0 && std::floor(p) == p; }

// The pegging is kept in pegs; the units format scene units, 480 to a peg.
constexpr double kUnitsPerPeg = 480.0;

}  // namespace

// ---- DopingSubColumnView ------------------------------------------------------

DopingSubColumnView::DopingSubColumnView(SubColumn* subcolumn, SubColumnView* parent)
    : SubColumnView(subcolumn, parent), units_(std::make_unique<MeasureUnits>()) {
    // A fallback for a subcolumn that is not a DopingSubColumn; otherwise the column's stored unit
    // replaces it below.
    units_->set_type(MeasureUnits::kFieldStandard);
    if (DopingSubColumn* column = drawing_column()) {
        // The column's stored display settings outlive the view.
        pegging_display_ = column->pegging_display();
        units_->set_type(column->pegging_units());
        // take_relink() is evaluated first, so it is called even when the link turns out to be
        // intact. The drawings are looked up after relinking, once the level is back.
        if (column->take_relink() && !column->asset_link_intact()) {
            column->relink_level();
            column->find_all_drawings();
        }
    }
}

DopingSubColumnView::~DopingSubColumnView() = default;

// Null when the view sits on another kind of subcolumn, which is why the callers test the result.
DopingSubColumn* DopingSubColumnView::drawing_column() const { return dynamic_cast<DopingSubColumn*>(subcolumn_); }

double DopingSubColumnView::inq_needed_width() {
    // The cell views add pegging_width to their preferred width, so it has to be current before
    // the base class measures.
    update_pegging_widths();
    return SubColumnView::inq_needed_width();
}

SubColumnInspector* DopingSubColumnView::inq_column_ui() { return &DopingColumnInspector::instance(); }

// Keeps the setting both here and on the column, from which a later view reads it back in its
// constructor. Values outside kPegLetters..kPegNone are ignored.
void DopingSubColumnView::set_pegging_display(int d) {
    if (d < DopingSubColumn::kPegLetters || d > DopingSubColumn::kPegNone) return;
    pegging_display_ = d;
    if (DopingSubColumn* column = drawing_column()) column->set_pegging_display(d);
    fit_width();
}

// Unlike the pegging display, this flag is not stored on the column by this method. The width is
// refitted because the cell views count the resolution slot only while it is on.
void DopingSubColumnView::set_show_resolution(bool on) {
    show_resolution_ = on ? 1 : 0;
    fit_width();
}

void DopingSubColumnView::set_show_orientation(bool on) {
    show_orientation_ = on ? 1 : 0;
    fit_width();
}

// Needed after any change to the marks or their widths: inq_needed_width() also refreshes the
// pegging width of the cell views.
void DopingSubColumnView::fit_width() {
    set_width(inq_needed_width());
    request_layout();
}

void DopingSubColumnView::set_unit_type(int type) {
    units_->set_type(type);
    // Stores the type the converter reports rather than the argument, so the column and the
    // converter agree.
    if (DopingSubColumn* column = drawing_column()) column->set_pegging_units(units_->type());
}

void DopingSubColumnView::set_unit_scale(double x_scale, double y_scale) {
    if (!units_) return;
    unit_scale_[0] = x_scale;
    unit_scale_[1] = y_scale;
}

// A missing column, a missing level and an empty path all give the same placeholder text.
QORString DopingSubColumnView::file_text() const {
    DopingSubColumn* column = drawing_column();
    InkPaintLevel* level = column != nullptr ? column->level() : nullptr;
    const QORString path = level != nullptr ? level->level_path() : QORString("");
    return path.is_empty() ? QORString("No file found") : path;
}

// In letter display a pegging of 2 reads "C", while 2.5 has no letter and is formatted as 2.5 *
// 480 = 1200 scene units in the current unit. The optional letter flag reports which form was
// chosen, so that edit_text() can pick the matching way to read the text back.
QORString DopingSubColumnView::pegging_label(double pegging, bool* letter) const {
    const bool as_letter = pegging_display_ == DopingSubColumn::kPegLetters && whole_and_not_negative(pegging);
    if (letter != nullptr) *letter = as_letter;
    if (as_letter) return QORString(static_cast<char>('A' + static_cast<int>(pegging)));
    return units_->format_x(pegging * kUnitsPerPeg, false);
}

// Gives the cell views one common width, so the marks line up down the column. A single cell that
// needs 80 widens them all, hence the two passes: the first finds the widest, the second hands it
// out. With no cells the answer is 20.
double DopingSubColumnView::update_pegging_widths() {
    DopingSubColumn* column = drawing_column();
    double widest = 20.0;
    std::vector<DopingKeyCellView*> views;
    for (const auto& [cell, view] : cell_views_) {
        auto* v = dynamic_cast<DopingKeyCellView*>(view);
        if (v == nullptr) continue;
        views.push_back(v);
        bool wide = pegging_display_ != DopingSubColumn::kPegLetters;
        // In letter display a cell is wide only if its pegging has no letter, such as 2.5 or 26.
        // While the column reports relink(), the peggings are not read and the cells count as
        // narrow.
        if (!wide && column != nullptr && !column->relink()) {
            DopingKeyCell* key = v->doping_key();
            wide = key != nullptr && !whole_and_not_negative(key->pegging());
        }
        widest = std::max(widest, wide ? 80.0 : 20.0);
    }
    for (DopingKeyCellView* v : views) v->pegging_width = static_cast<int>(widest);
    return widest;
}

// Sets the mode before the base class opens the editor. hit_to_edit() calls the base version
// directly, so the pegging mode it may have chosen is not reset here.
bool DopingSubColumnView::begin_text_edit(BaseCell* cell, const QORString* text) {
    // Typing (or Return) opens the name; a press in the pegging area goes
    // through the cell view instead.
    if (auto* view = cell != nullptr ? dynamic_cast<DopingKeyCellView*>(find_cell_view(cell->frame())) : nullptr)
        view->edit_mode = DopingKeyCellView::kEditName;
    return SubColumnView::begin_text_edit(cell, text);
}

void DopingSubColumnView::commit_text(BaseCell* cell, const QORString& text) {
    auto* view = cell != nullptr ? dynamic_cast<DopingKeyCellView*>(find_cell_view(cell->frame())) : nullptr;
    // The view is looked up by frame and may stand for a different cell, so it gets the text only
    // if it shows this one; otherwise the base class stores it.
    if (view != nullptr && view->inq_cell() == cell) view->commit_edit(text);
    else SubColumnView::commit_text(cell, text);
}

namespace {

// Pairs a key with the sort order parsed from its drawing name, so the name is parsed once and not
// at each comparison. The key is not owned.
struct RetimeItem {
    KeyCell* key;
    DrawingNameOrder order;
};

// The key's drawing name: the display text's prefix is the column's, so the
// name is what the cell holds whatever the prefix and its place.
RetimeItem retime_item(KeyCell* key) {
    auto* data = dynamic_cast<DopingCellData*>(key->stored_data());
    const QORString name = data != nullptr ? data->drawing_name() : QORString("");
    return RetimeItem{key, drawing_name_order(name.c_str())};
}

// Sorted by number and letters; equal numbers take consecutive frames.
bool assign_targets(std::vector<RetimeItem>& items, std::vector<RasterSeqRetimer::Item>& out) {
    // The sort must be stable: keys with equal names keep the order they came in, and that decides
    // which of them gets the earlier of the consecutive frames.
    std::stable_sort(items.begin(), items.end(),
                     [](const RetimeItem& a, const RetimeItem& b) { return a.order.key < b.order.key; });
    out.clear();
    for (const RetimeItem& i : items) out.push_back({"", i.key->frame(), i.order.number, -1});
    // An empty list counts as failure, so callers show their alert rather than apply an empty
    // timing.
    return !out.empty() && RasterSeqRetimer::assign_frames(out);
}

}  // namespace

// Works out the complete timing before touching the column, so a failure leaves the keys where
// they were. Returns false after the alert.
bool DopingSubColumnView::retime_all() {
    std::vector<RetimeItem> items;
    if (subcolumn_ != nullptr)
        for (KeyCell* k : subcolumn_->list_key_cells()) items.push_back(retime_item(k));
    std::vector<RasterSeqRetimer::Item> targets;
    if (!assign_targets(items, targets)) {
        alert(QORMessage("kalinkpaint/CantRetime"));
        return false;
    }
    // Parallel lists: entry i of the first moves to entry i of the second.
    std::vector<int> old_frames, new_frames;
    for (const auto& t : targets) old_frames.push_back(t.old_frame), new_frames.push_back(t.new_frame);
    apply_timing(old_frames, new_frames);
    return true;
}

// Retimes the selected keys of this column and leaves the rest in place. It is refused as a whole
// if a new frame is already held by an unselected key.
bool DopingSubColumnView::retime_selection() {
    std::vector<KeyCell*> unselected = subcolumn_ != nullptr ? subcolumn_->list_key_cells() : std::vector<KeyCell*>();
    std::vector<RetimeItem> items;
    if (KeySelection* selection = inq_key_selection())
        for (QORLinkOb* l = selection->items().head(); l != nullptr; l = l->next()) {
            auto* k = dynamic_cast<KeyCell*>(l->object());
            const auto at = std::find(unselected.begin(), unselected.end(), k);
            // Each key found is taken out of the unselected list, so a second mention of it, or a
            // key of another column, is no longer found and is skipped.
            if (k == nullptr || at == unselected.end()) continue;
            unselected.erase(at);
            items.push_back(retime_item(k));
        }
    std::vector<RasterSeqRetimer::Item> targets;
    bool ok = assign_targets(items, targets);
    std::set<int> kept;
    for (KeyCell* k : unselected) kept.insert(k->frame());
    // If an unselected key stays on frame 5 and a selected one would land on 5, the retiming is
    // refused; moving it would put two keys on one frame.
    for (const auto& t : targets) ok = ok && kept.count(t.new_frame) == 0;
    if (!ok) {
        alert(QORMessage("kalinkpaint/CantRetime"));
        return false;
    }
    std::vector<int> old_frames, new_frames;
    // Keys that stay are listed with equal old and new frames. With keys kept at 1 and 9 and one
    // moving from 3 to 4, the lists are 1, 9, 3 and 1, 9, 4.
    for (int f : kept) old_frames.push_back(f), new_frames.push_back(f);
    for (const auto& t : targets) old_frames.push_back(t.old_frame), new_frames.push_back(t.new_frame);
    apply_timing(old_frames, new_frames);
    return true;
}

// ---- DopingKeyCellView --------------------------------------------------------

DopingKeyCellView::DopingKeyCellView(BaseCell* cell, SubColumnView* owner) : KeyExposureView(cell, owner) {}

DopingKeyCell* DopingKeyCellView::doping_key() const { return dynamic_cast<DopingKeyCell*>(cell_); }

DopingCellData* DopingKeyCellView::doping_data() const {
    return cell_ != nullptr ? dynamic_cast<DopingCellData*>(cell_->stored_data()) : nullptr;
}

DopingSubColumnView* DopingKeyCellView::column_view() const { return dynamic_cast<DopingSubColumnView*>(owner_); }

KeyCellInspector* DopingKeyCellView::inspector() const { return &DopingKeyCellInspector::instance(); }

// Adds the slots that draw_marks() fills to the base width. A base width of 0 stays 0, so such a
// cell gets no room for marks either. Without a column view the pegging slot is still counted.
int DopingKeyCellView::preferred_width() const {
    int w = KeyExposureView::preferred_width();
    if (w == 0) return 0;
    const DopingSubColumnView* v = column_view();
    w += status_width;
    if (v == nullptr || v->pegging_display() != DopingSubColumn::kPegNone) w += pegging_width;
    if (v != nullptr && v->show_orientation()) w += orientation_width;
    if (v != nullptr && v->show_resolution()) w += resolution_width;
    return w;
}

void DopingKeyCellView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    KeyExposureView::draw_foreground(p, r, mode);
    // The marks go over what the base class has drawn, and are skipped for rows outside the area
    // being painted.
    if (shown() && r.overlaps(p.drawing_area())) draw_marks(p, r, mode);
}

// The drawing's own scan code wins; the column's paper orientation serves when there is no drawing
// or it has no info. The info is read while the drawing is still locked.
int DopingKeyCellView::orientation() const {
    const DopingCellData* data = doping_data();
    const int id = data != nullptr ? data->drawing_id() : -1;
    if (id >= 0) {
        LockedDrawingAs<Drawing> d(id);
        if (DrawingInfo* info = d ? d->inq_info() : nullptr) return info->scan_code();
    }
    const DopingSubColumnView* v = column_view();
    const DopingSubColumn* column = v != nullptr ? v->drawing_column() : nullptr;
    return column != nullptr ? column->paper_orientation() : DopingSubColumn::kNoOrientation;
}

namespace {

void draw_mark_text(GraphicCanvasPainter& p, XSheetTextStyle& font, GraphicCanvas* canvas, const QORRectangle& r,
                    double x, bool selected, const QORString& text) {
    // Centres the text in the row above a 4-unit strip at the bottom: in a row from 0 to 24 with a
    // font 10 high, y = 4 + (24 - 4 - 10) / 2 = 9.
    const double y = r.min_y() + 4.0 + (r.height() - 4.0 - font.inq_height(canvas)) / 2.0;
    p.set_grey(selected ? 0.4 : 0.0);
    p.set_font(font.font());
    p.string_show(std::trunc(x), std::trunc(y), text);
}

// The peg bar and the paper of an orientation, in a 16-unit square whose
// top-left corner is (x, y); the table's offsets run downward, the world's up.
void draw_orientation(GraphicCanvasPainter& p, double x, double y, int o) {
    // Each bar entry is one segment as x, y, x, y; the three segments make a broken peg bar. The
    // tri entries are the corners of the triangle.
    struct Mark {
        int bar[3][4];
        int tri[3][2];
    };
    // Indexed by orientation: the bar lies at the bottom, top, left and right in turn. The
    // triangle points down in each; it sits higher in the first entry to clear the bar.
    static constexpr Mark marks[4] = {
        {{{2, 14, 5, 14}, {7, 14, 9, 14}, {11, 14, 14, 14}}, {{5, 2}, {11, 2}, {8, 12}}},
        {{{2, 2, 5, 2}, {7, 2, 9, 2}, {11, 2, 14, 2}}, {{5, 4}, {11, 4}, {8, 14}}},
        {{{2, 2, 2, 5}, {2, 7, 2, 9}, {2, 11, 2, 14}}, {{5, 4}, {11, 4}, {8, 14}}},
        {{{14, 2, 14, 5}, {14, 7, 14, 9}, {14, 11, 14, 14}}, {{5, 4}, {11, 4}, {8, 14}}},
    };
    // Other values, such as a scan code outside the table, draw nothing and never reach the index
    // below.
    if (o < 0 || o > 3) return;
    const Mark& m = marks[o];
    p.set_grey(0.0);
    for (const auto& s : m.bar) {
        p.move_to(x + s[0], y - s[1]);
        p.line_to(x + s[2], y - s[3]);
        p.stroke_path();
    }
    p.move_to(x + m.tri[0][0], y - m.tri[0][1]);
    p.line_to(x + m.tri[1][0], y - m.tri[1][1]);
    p.line_to(x + m.tri[2][0], y - m.tri[2][1]);
    p.close_path();
    p.stroke_path();
}

}  // namespace

// x_used is the distance from the right edge already taken up. Each mark first adds its own slot
// and then starts 2 units inside that slot's left edge, so the order of the blocks is the order of
// the marks from right to left.
void DopingKeyCellView::draw_marks(GraphicCanvasPainter& p, const QORRectangle& r, int) {
    x_used = 0.0;
    DopingCellData* data = doping_data();
    DopingSubColumnView* v = column_view();
    if (data == nullptr || v == nullptr) return;
    const double right = r.max_x(), mid = 0.5 * (r.min_y() + r.max_y());
    GraphicCanvas* canvas = owner_ != nullptr ? owner_->inq_canvas() : nullptr;
    XSheetTextStyle& font = label_font();
    const int status = data->drawing_status();
    if (status != -1) {
        // With a 16-unit slot in a 20-unit row the radius is 16 / 2 - 3 = 5; when the smaller side
        // is under 10 the lower limit of 2 applies.
        const double radius = std::max(2.0, std::min<double>(status_width, r.height()) / 2.0 - 3.0);
        const double cx = right - status_width / 2.0;
        // Status 0 is filled white, 1 mid grey and other values black; the black outline that
        // follows gives the white disc its edge.
        p.set_grey(status == 0 ? 1.0 : status == 1 ? 0.5 : 0.0);
        p.arc(cx, mid, radius, 0.0, 360.0);
        p.fill_path();
        p.set_grey(0.0);
        p.arc(cx, mid, radius, 0.0, 360.0);
        p.stroke_path();
    }
    // The status slot is taken even when no disc was drawn, so the next marks keep their place
    // from row to row.
    x_used = status_width;
    if (v->pegging_display() != DopingSubColumn::kPegNone) {
        x_used += pegging_width;
        const DopingKeyCell* key = doping_key();
        // A cell without a DopingKeyCell is labelled as pegging 0, which reads "A" in letter
        // display.
        const QORString text = v->pegging_label(key != nullptr ? key->pegging() : 0.0);
        draw_mark_text(p, font, canvas, r, right - x_used + 2.0, selected(), text);
    }
    if (v->show_orientation()) {
        x_used += orientation_width;
        // The square is 16 units high and hangs down from the given y, so starting 8 above the
        // middle centres it in the row.
        draw_orientation(p, std::trunc(right - x_used + 2.0), std::trunc(mid + 8.0), orientation());
    }
    const int id = data->drawing_id();
    if (v->show_resolution() && id >= 0) {
        // The lock has to last until the resolution is drawn, because the alignment is reached
        // through the drawing.
        LockedDrawingAs<Drawing> d(id);
        const BitmapAlignment* a = d ? d->inq_alignment() : nullptr;
        if (a != nullptr) {
            x_used += resolution_width;
            draw_mark_text(p, font, canvas, r, right - x_used + 2.0, selected(),
                           QORString(static_cast<int>(std::lround(a->dpi())), 0));
        }
    }
}

// Chooses between name and pegging by where the press fell, then opens the editor. Returns false
// when there is no owner or cell to edit.
bool DopingKeyCellView::hit_to_edit(const Vector2& point) {
    edit_mode = kEditName;
    const DopingSubColumnView* v = column_view();
    if (v != nullptr && owner_ != nullptr && v->pegging_display() != DopingSubColumn::kPegNone) {
        QORRectangle row;
        owner_->inq_row_rect(row, inq_frame());
        const double from_right = row.max_x() - point.x;
        // Measured from the right edge: with a status slot of 16 and a pegging slot of 20,
        // distances from 16 to 36 hit the pegging. The letter mode is provisional; edit_text()
        // turns it into number mode if the label is not a letter.
        if (from_right >= status_width && from_right <= status_width + pegging_width) edit_mode = kEditPegLetter;
    }
    if (owner_ == nullptr || cell_ == nullptr) return false;
    // Must come before the editor opens, since it settles edit_mode as well as giving the starting
    // text.
    const QORString text = edit_text();
    return owner_->SubColumnView::begin_text_edit(cell_, &text);
}

QORString DopingKeyCellView::edit_text() {
    if (edit_mode == kEditName) {
        const CellData* data = cell_ != nullptr ? cell_->stored_data() : nullptr;
        const QORString* label = data != nullptr ? data->label() : nullptr;
        return label != nullptr ? *label : QORString("");
    }
    const DopingSubColumnView* v = column_view();
    const DopingKeyCell* key = doping_key();
    if (v == nullptr || key == nullptr) return QORString("");
    bool letter = false;
    const QORString text = v->pegging_label(key->pegging(), &letter);
    // The mode follows the label and not the display setting: in letter display a pegging of 2.5
    // is still opened, and later read back, as a number.
    edit_mode = letter ? kEditPegLetter : kEditPegNumber;
    return text;
}

// The name field takes the row less the slots of the marks shown; a pegging field covers just the
// pegging slot. Without an owner the rectangle stays empty.
void DopingKeyCellView::edit_rectangle(QORRectangle& out) const {
    out = QORRectangle();
    if (owner_ == nullptr) return;
    owner_->inq_row_rect(out, inq_frame());
    const DopingSubColumnView* v = column_view();
    if (edit_mode == kEditName) {
        double marks = status_width;
        if (v != nullptr && v->pegging_display() != DopingSubColumn::kPegNone) marks += pegging_width;
        if (v != nullptr && v->show_orientation()) marks += orientation_width;
        if (v != nullptr && v->show_resolution()) marks += resolution_width;
        // Keeps the name field at least 10 wide: in a row from 0 to 40 with 36 units of marks, the
        // right edge would fall at 4 and is moved to 10.
        out.set_max_x(std::max(out.min_x() + 10.0, out.max_x() - marks));
    } else {
        const double right = out.max_x() - status_width;
        out.set_min_x(right - pegging_width);
        out.set_max_x(right);
    }
}

void DopingKeyCellView::commit_edit(const QORString& text) {
    if (edit_mode == kEditName) commit_name(text);
    else commit_pegging(text);
    // Reset only after the commit, because commit_pegging() still reads the mode to know whether a
    // number was typed.
    edit_mode = kEditName;
}

void DopingKeyCellView::commit_pegging(const QORString& text) {
    DopingSubColumnView* v = column_view();
    DopingKeyCell* key = doping_key();
    XSheet* sheet = owner_ != nullptr ? owner_->inq_xsheet() : nullptr;
    if (v == nullptr || key == nullptr || sheet == nullptr) return;
    const std::optional<double> pegging =
        typed_pegging(text.c_str(), edit_mode == kEditPegNumber, v->pegging_units_converter());
    // Text that cannot be read as a pegging leaves the key and the undo list untouched.
    if (!pegging) return;
    // The change is created while the key still holds its old pegging; the new value is set
    // afterwards.
    sheet->add_change(new PeggingChange(key, *pegging));
    sheet->commit_changes(QORMessage("kalinkpaint/UndoEditPegging"));
    key->set_pegging(*pegging);
    // A new pegging can alter the width of the whole column: going from 2 to 2.5 in letter display
    // takes the slot from 20 to 80.
    v->fit_width();
    v->refresh();
    if (XSheetCanvas* canvas = v->inq_xsheet_canvas()) canvas->damage();
}

// Reduces the typed text to the bare drawing name, records the change if the name is new, and
// stores the label in its full shown form. An invalid new name is refused before anything is
// recorded.
void DopingKeyCellView::commit_name(const QORString& text) {
    DopingSubColumnView* v = column_view();
    DopingSubColumn* column = v != nullptr ? v->drawing_column() : nullptr;
    DopingKeyCell* key = doping_key();
    DopingCellData* data = doping_data();
    XSheet* sheet = owner_ != nullptr ? owner_->inq_xsheet() : nullptr;
    if (column == nullptr || key == nullptr || data == nullptr || sheet == nullptr) return;
    const QORString name(typed_drawing_name(text.c_str(), column->prefix_first()).c_str());
    if (name != data->drawing_name()) {
        // Checked before the name reaches the level, where it would become a path.
        if (!is_drawing_name(name.c_str())) {
            alert(QORMessage("kalinkpaint/InvalidDrawingName"));
            return;
        }
        sheet->add_change(new DrawingNameChange(key, name));
    }
    // The shown form of the name, whatever prefix or separators were typed.
    const QORString shown = data->display_text(name);
    const QORString* label = data->label();
    // Here the cell's text stays as it is, so the changes are committed at this point; when it
    // differs, the new text still has to go in through the base class below.
    if (label != nullptr && *label == shown) sheet->commit_changes(QORMessage("kalinkpaint/UndoEditCellText"));
    // The base version is named on purpose: the column view's own commit_text() would hand the
    // text to commit_edit() and so come back here without end.
    owner_->SubColumnView::commit_text(cell_, shown);
    // The old name had to stay in the data for the comparison and the change above. Registering
    // takes no name of its own, so it must follow this line.
    data->set_drawing_name(name);
    data->register_drawing();
}
