/*
 * Measures, draws and edits numeric tracks and their keys in the exposure sheet. The column view
 * converts values to text in the track's units, derives one field width from the widest value, and
 * cuts a row into value, bracket and increment fields. Key views draw into those fields and take
 * their editable areas from the same layout, so the text editor opens where the number is drawn.
 * Typed and graph edits become change objects that are toggled to apply them, added to the sheet
 * and then committed. The field width is stored, so recompute_value_width() must run after values,
 * precision or units change.
 */
#include "NumericViews.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "CellTextEditor.h"
#include "CoverSheet.h"
#include "Fairing.h"
#include "FairingCP.h"
#include "GraphicCanvasPainter.h"
#include "KeyTimingUndo.h"
#include "MeasureUnits.h"
#include "NumericKeyCell.h"
#include "NumericKeyCellInspector.h"
#include "NumericKeyEditChange.h"
#include "NumericSubColumnInspector.h"
#include "NumericSubColumn.h"
#include "QORMessage.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetTextStyle.h"
#include "XSheetViewHost.h"
#include "XSheetViewRegistry.h"

namespace {

// The constant exists for its initialiser, which registers both view factories during static
// initialisation, under the class names of the track and the key cell.
[[maybe_unused]] const bool numeric_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new NumericSubColumnView(s, parent);
    }), "NumericSubColumn");
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new NumericKeyCellView(c, owner);
    }), "NumericKeyCell");
    return true;
}();

int& bracket_width_slot() {
    static int width = -1;
    return width;
}

// Stands in for the camera ratio when the view has no sheet or no cover sheet.
constexpr double kNoSheetAspect = 1.3714285714285714;

// The rectangle shares an area with the clip: a row that only touches it (the
// row below a printed page's last one) is not drawn.
bool inside_clip(const QORRectangle& r, const QORRectangle& clip) {
    return r.max_x() > clip.min_x() && r.min_x() < clip.max_x() && r.max_y() > clip.min_y() && r.min_y() < clip.max_y();
}

// The widest value v as "%f" prints it after rounding at p decimals, cut p
// digits after the point; non-finite or huge values count 0.
double widest_value(double extreme, int p, std::string& text) {
    // Up to 1e300 there are 301 digits before the point, so with the caller's limit of 25 decimals
    // the text fits the 400-byte buffer.
    if (!std::isfinite(extreme) || extreme > 1e300) extreme = 0.0;
    // With 12.347 and p = 2, adding 0.005 gives 12.352, printed as 12.352000 and cut to 12.35.
    const double rounded = extreme + 0.5 / std::pow(10.0, p);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, std::max(p, 6));
    if (r.ec != std::errc()) return 0.0;
    std::string s(buf, r.ptr);
    const std::size_t point = s.find('.');
    // With p = 0 the text keeps its trailing point, which from_chars still reads as a whole
    // number.
    if (point != std::string::npos) s.resize(std::min(s.size(), point + 1 + static_cast<std::size_t>(p)));
    text = s;
    double v = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

}  // namespace

NumericSubColumnView::NumericSubColumnView(SubColumn* subcolumn, SubColumnView* parent)
    : SubColumnView(subcolumn, parent) {}

NumericSubColumnView::~NumericSubColumnView() = default;

NumericSubColumn* NumericSubColumnView::numeric() const { return dynamic_cast<NumericSubColumn*>(subcolumn_); }

// Shared by the numeric columns and measured once; a negative slot means not measured yet. The
// floor of 1 keeps bracket fields from vanishing.
int NumericSubColumnView::bracket_width() {
    int& w = bracket_width_slot();
    if (w < 0) {
        static XSheetTextStyle font(0, 8);
        // The style's widths carry its margin of 10; a bracket's field has none.
        w = std::max(1, static_cast<int>(font.inq_text_width(QORString("["), nullptr) - 10.0));
    }
    return w;
}

// Only marks the width as stale; the next call of bracket_width() measures again.
void NumericSubColumnView::reset_bracket_width() { bracket_width_slot() = -1; }

void NumericSubColumnView::set_display_code(int code) {
    if (code == display_code_) return;
    display_code_ = code;
    // The width must be current before preferred_width() reads it. The recompute resizes the
    // column only when the value width changes, whereas a new code can add or drop fields at the
    // same value width, hence the separate resize below.
    recompute_value_width();
    const double w = preferred_width();
    if (w != inq_width()) resize(w);
    request_layout();
    refresh();
}

double NumericSubColumnView::name_width() const {
    const QORString* name = subcolumn_ != nullptr ? subcolumn_->name() : nullptr;
    const QORString text = name != nullptr ? *name : QORString("");
    // The measured width is kept with the text it belongs to, so a renamed track is measured again
    // on the next call.
    if (name_width_ < 0.0 || !(text == name_text_)) {
        name_text_ = text;
        name_width_ = inq_cell_font().inq_text_width(text, inq_canvas());
    }
    return name_width_;
}

// Two components with a value width of 40 and brackets of 5, showing increments but no key part,
// need 80 + 80 + 20 = 180. A longer name widens the column beyond that.
double NumericSubColumnView::preferred_width() const {
    if (is_hidden()) return 0.0;
    if (is_contracted()) return inq_contracted_width();
    NumericSubColumn* track = numeric();
    const int n = track != nullptr ? track->components() : 1;
    double w = shows_key_part() ? key_part_width_ : 0.0;
    if (shows_values()) w += n * value_width_;
    if (shows_increments()) w += n * value_width_ + n * 2.0 * bracket_width();
    return std::max(w, name_width());
}

double NumericSubColumnView::inq_needed_width() {
    if (is_contracted()) return inq_contracted_width();
    if (is_hidden()) return 0.0;
    // Refreshes the stored value width first, since preferred_width() only adds up what is stored.
    recompute_value_width();
    return preferred_width();
}

// One font object serves the numeric columns, so widths measured here hold for the text their key
// views draw.
XSheetTextStyle& NumericSubColumnView::inq_cell_font() const {
    static XSheetTextStyle font(0, 8);
    return font;
}

SubColumnInspector* NumericSubColumnView::inq_column_ui() { return &NumericSubColumnInspector::instance(); }

void NumericSubColumnView::set_centre_offset(double offset) {
    if (NumericSubColumn* track = numeric()) track->units().set_origin(offset);
}


void NumericSubColumnView::draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    if (NumericSubColumn* track = numeric()) {
        XSheet* sheet = inq_xsheet();
        XSheetViewHost* host = inq_host();
        CoverSheet* cover = host != nullptr ? host->inq_cover_sheet() : nullptr;
        const double aspect = sheet != nullptr && cover != nullptr ? cover->camera_ratio() : kNoSheetAspect;
        // The aspect goes into the units before the base class draws, so that cell text formatted
        // during this pass uses the current camera ratio.
        if (track->units().aspect() != aspect) track->units().set_aspect(aspect);
    }
    SubColumnView::draw_cell_foregrounds(p, mode, offset);
}

void NumericSubColumnView::draw_separators(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    if (display_code_ != 311 && is_expanded()) {
        NumericSubColumn* track = numeric();
        const int n = track != nullptr ? track->components() : 1;
        const QORRectangle& b = bounds();
        const QORRectangle c = clip_of(p);
        const Vector2 o = offset != nullptr ? *offset : Vector2(0.0, 0.0);
        // Y grows upwards: the lines start below the header rows, or at the top of the clip if
        // that is lower, and run down to one unit above its bottom.
        const double top = std::min(origin_.y - (inq_header_rows() - inq_own_header_rows()) * inq_row_height(), c.max_y());
        const double bottom = c.min_y() + 1.0;
        if (top > bottom) {
            p.set_grey(0.8);
            // With three components, code 111 draws lines after the first, second and third value;
            // other codes leave out the one after the third.
            const int lines = display_code_ == 111 ? n : n - 1;
            for (int i = 1; i <= lines; ++i) {
                const double x = b.min_x() + i * value_width_;
                // A line is one unit wide, so one that starts up to a unit left of the clip can
                // still reach into it.
                if (x < c.min_x() - 1.0 || x > c.max_x()) continue;
                p.fill_rectangle(x + o.x, bottom + o.y, 1.0, top - bottom);
            }
        }
    }
    SubColumnView::draw_separators(p, mode, offset);
}

// Finds the extreme value in display units, builds the widest text it calls for and measures that.
// One width results for all components, which lets fields_in() and draw_separators() place fields
// by multiplication and addition alone.
void NumericSubColumnView::recompute_value_width() {
    NumericSubColumn* track = numeric();
    if (track == nullptr) return;
    const int p = std::clamp(track->precision(), 0, 25);
    const MeasureUnits& units = track->units();
    double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity();
    auto consider = [&](double v, int i) {
        const double d = track->is_vertical(i) ? units.from_internal_y(v, true) : units.from_internal_x(v, true);
        if (!std::isfinite(d)) return;
        hi = std::max(hi, d);
        lo = std::min(lo, d);
    };
    const int n = track->components();
    // The defaults are counted too, so a track without keys still gets a usable width.
    for (int i = 0; i < n; ++i) consider(track->default_value(i), i);
    for (BaseCell* c = track->keys().head(); c != nullptr; c = c->next()) {
        auto* key = dynamic_cast<NumericKeyCell*>(c);
        if (key == nullptr) continue;
        if (key->ratio_link() == nullptr) {
            for (int i = 0; i < n; ++i) consider(key->component(i), i);
            continue;
        }
        // A key with a ratio link is measured through the track's value at each frame from the key
        // to the end of its length, not through its own components.
        for (int f = key->frame(); f <= key->frame() + key->length(); ++f)
            for (int i = 0; i < n; ++i) consider(track->value(i, f), i);
    }
    double extreme = hi;
    if (!std::isfinite(extreme)) extreme = 0.0;
    // Multiplying by -10 makes room for the minus sign: with hi 100 and lo -25 the extreme becomes
    // 250, whose three digits match the three characters of -25.
    if (std::isfinite(lo) && -10.0 * lo > extreme) extreme = -10.0 * lo;
    std::string cut;
    const double v = widest_value(extreme, p, cut);
    // Counts the digits before the point: 123.4 gives log10 of about 2.09, plus 1 is 3.09, cut to
    // 3. With two decimals the width below is then 3 + 2 + 1 = 6, the last 1 being the point.
    const int e = v > 0.0 && std::isfinite(v) ? static_cast<int>(std::log10(v) + 1.0) : 0;
    MeasureUnits& own = track->units();
    // These are written into the track's own units, and must be set before the sample text is
    // formatted.
    own.decimals = p;
    own.width = p > 0 ? e + p + 1 : e + p;
    // v is in display units while format_x takes internal ones, so it is converted back first.
    const QORString text = own.format_x(own.to_internal_x(v, true), true);
    if (widest_width_ < 0.0 || !(text == widest_text_)) {
        widest_text_ = text;
        widest_width_ = inq_cell_font().inq_text_width(text, inq_canvas());
    }
    // The 2 units are padding added to the measured text. The column is resized only on a real
    // change, which value_edited() detects by comparing widths.
    if (widest_width_ + 2.0 != value_width_) {
        value_width_ = widest_width_ + 2.0;
        text_widths_.clear();
        set_width(preferred_width());
    }
}

// For use after the track's values have changed. The recompute may resize this column, and only
// then do the neighbours need a new layout; the repaint is needed either way.
void NumericSubColumnView::value_edited() {
    const double before = inq_width();
    recompute_value_width();
    if (inq_width() != before) request_layout();
    refresh();
}

// Cuts the curve into one segment per key. A point that carries a key opens a segment, points
// without one shape it, and the next key's point closes it and also opens the next. Segments of
// ratio-linked keys are left out.
std::vector<GraphSegment> NumericSubColumnView::graph_segments(const Fairing& curve) const {
    std::vector<GraphSegment> out;
    NumericSubColumn* track = numeric();
    // A path's graph runs along the path: one value however many components.
    if (track == nullptr || (track->components() != 1 && !track->is_path(0))) return out;
    // Curve heights run from 0 to 1 over the graph's range: with limits -10 and 30, a height of
    // 0.25 means the value 0.
    const double lo = track->graph_min(), hi = track->graph_max();
    const int count = curve.count();
    // At least 1, so a sheet of one frame does not divide by zero.
    const double span = std::max(1, track->frame_count() - 1);
    for (int i = 0; i < count;) {
        const FairingCP* first = curve.point(i);
        auto* key = dynamic_cast<NumericKeyCell*>(first->key);
        // The last point alone is the last key's segment.
        int j = std::min(i + 1, count - 1);
        while (j < count - 1 && curve.point(j)->key == nullptr) ++j;
        if (key != nullptr && key->ratio_link() == nullptr) {
            const FairingCP* last = curve.point(j);
            GraphSegment g{key, lo + (hi - lo) * first->point.y, lo + (hi - lo) * last->point.y, nullptr};
            // The segment's own unit square: 0 at the key, 1 at the next key
            // (or the sheet's end); spans below 1e-8 are left unscaled.
            KeyCell* next = key->next_key();
            // With 101 frames the span is 100; a key at frame 21 followed by one at 71 has origin
            // 0.2 and size 0.5, so a handle at 0.45 lands at 0.5 in the segment.
            const Vector2 origin((key->frame() - 1) / span, first->point.y);
            Vector2 size((next != nullptr ? (next->frame() - 1) / span : 1.0) - origin.x, last->point.y - origin.y);
            if (std::fabs(size.x) <= 1e-8) size.x = 1.0;
            if (std::fabs(size.y) <= 1e-8) size.y = 1.0;
            auto local = [&](const Vector2& v) { return Vector2((v.x - origin.x) / size.x, (v.y - origin.y) / size.y); };
            const int n = j - i + 1;
            g.timing = std::make_shared<Fairing>(key->length());
            g.timing->reset(n);
            for (int k = 0; k < n && n > 1; ++k) {
                const FairingCP* cp = curve.point(i + k);
                const Vector2 at = local(cp->point);
                // The outer handles of the two end points belong to the neighbouring segments, so
                // they collapse onto their points here.
                g.timing->set_point(k, at, k == 0 ? at : local(cp->in_handle), k == n - 1 ? at : local(cp->out_handle));
            }
            // A lone last point has a value but no interpolation, and apply_graph_edit() takes the
            // null timing as a sign to skip that part.
            if (n < 2) g.timing.reset();
            out.push_back(std::move(g));
        }
        // Continues at the shared end point; when the segment was a single point, the step of one
        // ends the loop.
        i = j > i ? j : i + 1;
    }
    return out;
}

void NumericSubColumnView::apply_graph_edit(const Fairing& curve) {
    XSheet* sheet = inq_xsheet();
    if (sheet == nullptr) return;
    bool filed = false;
    for (const GraphSegment& g : graph_segments(curve)) {
        const double now = g.key->component(0);
        // Going through the 0 to 1 scale and back leaves rounding noise, and the tolerance keeps
        // that from being filed as an edit.
        if (std::fabs(now - g.value) > 1e-6) {
            auto* change = new NumericKeyEditChange(g.key, now, g.value, 0);
            change->toggle();
            sheet->add_change(change);
            filed = true;
        }
        // A held key whose segment is still flat stays a hold; without this test it would be given
        // a timing curve.
        if (g.timing == nullptr || (g.key->interpolation_mode() == kKeyHold && std::fabs(g.value - g.end_value) < 1e-6))
            continue;
        auto* timing = new KeyTimingUndo(g.key, *g.timing);
        timing->toggle();
        sheet->add_change(timing);
        filed = true;
    }
    // Value and timing changes from one graph edit are committed together under a single message.
    if (filed) sheet->commit_changes(QORMessage("xsheet/UndoInterpChange"));
    value_edited();
}

double NumericSubColumnView::text_width(const QORString& text) const {
    const std::string key(text.c_str());
    auto it = text_widths_.find(key);
    if (it != text_widths_.end()) return it->second;
    // Values repeat from frame to frame: a bounded cache keeps repaints from measuring.
    if (text_widths_.size() > 4096) text_widths_.clear();
    const double w = inq_cell_font().inq_text_width(text, inq_canvas());
    text_widths_.emplace(key, w);
    return w;
}

QORString NumericSubColumnView::format_value(double v, int component) const {
    NumericSubColumn* track = numeric();
    if (track == nullptr) return QORString("");
    const MeasureUnits& u = track->units();
    // Type code 13 is shown as a distance, whatever the component. parse_value() makes the same
    // choice of axis and variant; the two must agree, or a field committed untouched could read
    // back as a different number.
    if (track->type_code() == 13) return u.format_x_distance(v, false);
    return track->is_vertical(component) ? u.format_y(v, true) : u.format_x(v, true);
}

QORString NumericSubColumnView::format_increment(double v, int component) const {
    NumericSubColumn* track = numeric();
    if (track == nullptr) return QORString("");
    const MeasureUnits& u = track->units();
    // Increments are differences between values, so the distance form is used for either axis.
    return track->is_vertical(component) ? u.format_y_distance(v, false) : u.format_x_distance(v, false);
}

bool NumericSubColumnView::parse_value(const QORString& text, int component, double& out) const {
    NumericSubColumn* track = numeric();
    if (track == nullptr) return false;
    const MeasureUnits& u = track->units();
    if (track->type_code() == 13) return u.parse_x_distance(text, out, false);
    return track->is_vertical(component) ? u.parse_y(text, out, true) : u.parse_x(text, out, true);
}

bool NumericSubColumnView::parse_increment(const QORString& text, int component, double& out) const {
    NumericSubColumn* track = numeric();
    if (track == nullptr) return false;
    const MeasureUnits& u = track->units();
    return track->is_vertical(component) ? u.parse_y_distance(text, out, false) : u.parse_x_distance(text, out, false);
}

std::vector<NumericField> NumericSubColumnView::fields_in(const QORRectangle& row) const {
    std::vector<NumericField> out;
    if (!shows_values()) return out;
    NumericSubColumn* track = numeric();
    const int n = track != nullptr ? track->components() : 1;
    const double bw = bracket_width();
    double x = row.min_x();
    // Fields are laid left to right without gaps. From x = 100 with a value width of 40 and
    // brackets of 5: value 100 to 140, opening bracket to 145, increment to 185, closing bracket
    // to 190. The rectangle takes y before x.
    auto add = [&](NumericField::Kind kind, int c, double w) {
        out.push_back({kind, c, QORRectangle(row.min_y(), x, row.max_y(), x + w)});
        x += w;
    };
    for (int c = 0; c < n; ++c) {
        add(NumericField::kValue, c, value_width_);
        if (!shows_increments()) continue;
        add(NumericField::kOpen, c, bw);
        add(NumericField::kIncrement, c, value_width_);
        add(NumericField::kClose, c, bw);
    }
    return out;
}

QORRectangle NumericSubColumnView::key_part_in(const QORRectangle& row) const {
    const std::vector<NumericField> f = fields_in(row);
    // The key part starts where the last field ends, or at the row's left edge when no values are
    // shown. If the fields overrun the row, it gets zero width rather than a negative one.
    const double left = f.empty() ? row.min_x() : f.back().rect.max_x();
    return QORRectangle(row.min_y(), left, row.max_y(), std::max(left, row.max_x()));
}

bool NumericSubColumnView::begin_text_edit(BaseCell* cell, const QORString* text) {
    // Key views are looked up by frame, with 0 standing for a null cell. Editing is passed on to
    // the key view because that is where the chosen field is remembered.
    auto* view = dynamic_cast<NumericKeyCellView*>(find_cell_view(cell != nullptr ? cell->frame() : 0));
    return view != nullptr ? view->begin_text_edit(text) : SubColumnView::begin_text_edit(cell, text);
}

void NumericSubColumnView::commit_text(BaseCell* cell, const QORString& text) {
    if (auto* view = dynamic_cast<NumericKeyCellView*>(find_cell_view(cell != nullptr ? cell->frame() : 0)))
        view->commit_text(text);
}

bool NumericSubColumnView::edit_neighbour(BaseCell* cell, int direction) {
    auto* view = dynamic_cast<NumericKeyCellView*>(find_cell_view(cell != nullptr ? cell->frame() : 0));
    return view != nullptr && view->edit_neighbour(direction);
}

// The key-cell view.

NumericKeyCellView::NumericKeyCellView(BaseCell* cell, SubColumnView* owner) : KeyExposureView(cell, owner) {}

// If the text editor is open on this cell, it is detached so that it does not stay open on a cell
// whose view is gone.
NumericKeyCellView::~NumericKeyCellView() {
    if (owner_ == nullptr) return;
    if (XSheetCanvas* canvas = owner_->inq_xsheet_canvas())
        if (CellTextEditor* editor = canvas->cell_editor(); editor != nullptr && editor->cell() == cell_)
            editor->detach();
}

NumericSubColumnView* NumericKeyCellView::numeric_owner() const { return dynamic_cast<NumericSubColumnView*>(owner_); }

NumericKeyCell* NumericKeyCellView::numeric_key() const { return dynamic_cast<NumericKeyCell*>(cell_); }

bool NumericKeyCellView::is_ratioed() const {
    NumericKeyCell* key = numeric_key();
    return key != nullptr && key->ratio_link() != nullptr;
}

XSheetTextStyle& NumericKeyCellView::label_font() const {
    return owner_ != nullptr ? owner_->inq_cell_font() : KeyExposureView::label_font();
}

KeyCellInspector* NumericKeyCellView::inspector() const { return &NumericKeyCellInspector::instance(); }

bool NumericKeyCellView::increment(int part, int component, double& out) const {
    NumericKeyCell* key = numeric_key();
    // The first key has nothing before it to differ from: the result is false and out is left
    // untouched.
    if (key == nullptr || key->previous_key() == nullptr) return false;
    out = part == kFromKey ? key->delta_from_previous_key(component) : key->delta_from_previous_run(component);
    return true;
}

QORString NumericKeyCellView::field_text(int part, int component) const {
    NumericSubColumnView* view = numeric_owner();
    NumericKeyCell* key = numeric_key();
    if (view == nullptr || key == nullptr) return QORString("");
    if (part == kAbsolute) return view->format_value(key->component(component), component);
    double d = 0.0;
    return increment(part, component, d) ? view->format_increment(d, component) : QORString("");
}

void NumericKeyCellView::draw_field_text(GraphicCanvasPainter& p, const QORRectangle& field, const QORString& text,
                                         double grey) {
    NumericSubColumnView* view = numeric_owner();
    if (view == nullptr || !inside_clip(field, p.drawing_area())) return;
    XSheetTextStyle& font = label_font();
    // Widths carry the style's margin: the text ends 4 units inside the field's right edge.
    const double w = view->text_width(text) - 10.0;
    // Text is right-aligned: a measured width of 42 is 32 without the margin, so in a field ending
    // at 140 it starts at 104.
    const double x = field.max_x() - 4.0 - w;
    const double y = field.min_y() + 4.0 + (field.height() - 4.0 - font.inq_height(view->inq_canvas())) / 2.0;
    p.set_grey(grey);
    p.set_font(font.font());
    p.string_show(std::trunc(x), std::trunc(y), text);
}

// Marks an in-between row that shows no number with a vertical line. A held key ends its run with
// an arrow, or with a bar where the sheet itself ends; the bar wins when both fall on the same
// frame.
void NumericKeyCellView::draw_hold_mark(GraphicCanvasPainter& p, const QORRectangle& field, int mode, int frame) {
    NumericKeyCell* key = numeric_key();
    // The line turns grey when its key lies before the first displayed frame, so the key row
    // itself is out of view.
    const bool off_above = key != nullptr && owner_ != nullptr && key->frame() < owner_->inq_first_frame();
    p.set_colour(off_above ? QORColour(0.5) : inq_key_colour(mode, false));
    const double x = std::trunc(0.5 * (field.min_x() + field.max_x()));
    if (key != nullptr && owner_ != nullptr && key->interpolation_mode() == kKeyHold) {
        const bool key_end = frame == key->frame() + key->length();
        const bool sheet_end = frame == owner_->inq_frame_count();
        if (key_end || sheet_end) {
            const Vector2 top(x + 0.5, field.max_y()), bottom(x + 0.5, field.min_y() + 2.0);
            if (sheet_end)
                SubColumnView::draw_bar_line(p, top, bottom);
            else
                SubColumnView::draw_arrow_line(p, top, bottom);
            return;
        }
    }
    p.fill_rectangle(x, field.min_y(), 1.0, field.height());
}

// The values (and increments) of the row at the frame: the key's own on its
// row, the track's on in-betweens.
void NumericKeyCellView::draw_values(GraphicCanvasPainter& p, const QORRectangle& row, int frame, bool key_row,
                                     int mode) {
    NumericSubColumnView* view = numeric_owner();
    NumericKeyCell* key = numeric_key();
    NumericSubColumn* track = view != nullptr ? view->numeric() : nullptr;
    if (track == nullptr || key == nullptr) return;
    const int i = frame - key->frame();
    const bool hold = key->interpolation_mode() == kKeyHold;
    // In-between numbers appear at multiples of the key's step: for a key at frame 10 with step 4,
    // at 14, 18 and so on. Testing step > 0 first avoids a modulo by zero.
    const bool absolute = key_row || (view->absolute_mode() == 1 && !hold && key->step() > 0 && i % key->step() == 0);
    const bool marks = !key_row && !absolute;
    const bool has_previous = key->previous_key() != nullptr;
    const double grey = mode == 1 ? 0.4 : 0.0;
    // Square brackets mean the change since a key, round ones the change from frame to frame.
    const char* open = view->increment_mode() == 2 ? "[" : "(";
    const char* close = view->increment_mode() == 2 ? "]" : ")";
    for (const NumericField& f : view->fields_in(row)) {
        const int c = f.component;
        switch (f.kind) {
        case NumericField::kValue:
            if (absolute) draw_field_text(p, f.rect, view->format_value(key_row ? key->component(c) : key->value_shown_at(c, frame), c), grey);
            else if (marks) draw_hold_mark(p, f.rect, mode, frame);
            break;
        case NumericField::kOpen:
        case NumericField::kClose:
            // The first key has no increment to show, so its brackets are dropped as well.
            if (key_row && !has_previous) break;
            draw_field_text(p, f.rect, QORString(f.kind == NumericField::kOpen ? open : close), grey);
            break;
        case NumericField::kIncrement: {
            double d = 0.0;
            if (key_row) {
                if (!increment(view->increment_mode() == 2 ? kFromKey : kFromFrame, c, d)) break;
            } else {
                // On in-betweens the difference runs from this key to the frame, or over the last
                // frame step alone.
                d = view->increment_mode() == 2 ? key->delta_to_frame(c, frame) : key->delta_frame_to_frame(c, frame);
            }
            draw_field_text(p, f.rect, view->format_increment(d, c), grey);
            break;
        }
        }
    }
}

void NumericKeyCellView::draw_key_row(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    NumericSubColumnView* view = numeric_owner();
    if (view == nullptr) return;
    if (view->shows_values()) draw_values(p, r, inq_frame(), true, mode);
    if (!view->shows_key_part()) return;
    // Display type 3 gives the whole row to the key box; otherwise it gets what the value fields
    // leave, and under 6 units it is not drawn.
    const QORRectangle box = view->display_type() == 3 ? r : view->key_part_in(r);
    if (box.width() < 6.0) return;
    // A ratioed key that is not highlighted takes the base's grey of print mode.
    draw_key_box(p, box, is_ratioed() && !selected() ? 1 : mode, selected(), nullptr);
    if (is_ratioed()) draw_field_text(p, box, QORString("R"), 1.0);
}

template <class F>
void NumericKeyCellView::for_each_inbetween_row(GraphicCanvasPainter& p, F visit) {
    NumericKeyCell* key = numeric_key();
    if (key == nullptr || owner_ == nullptr) return;
    // In-betweens run from the frame after the key up to the key's frame plus its length, cut to
    // the displayed frames. A key at 5 with length 3 covers rows 6 to 8.
    const int first = std::max(key->frame() + 1, owner_->inq_first_frame());
    const int last = std::min(key->frame() + key->length(), owner_->inq_frame_count());
    const QORRectangle clip = p.drawing_area();
    for (int f = first; f <= last; ++f) {
        QORRectangle row;
        owner_->inq_row_rect(row, f);
        if (inside_clip(row, clip)) visit(row, f);
    }
}

void NumericKeyCellView::draw_ratio_inbetweens(GraphicCanvasPainter& p, int) {
    NumericSubColumnView* view = numeric_owner();
    NumericKeyCell* key = numeric_key();
    NumericSubColumn* track = view != nullptr ? view->numeric() : nullptr;
    if (track == nullptr || key == nullptr || key->interpolation_mode() > 1) return;
    // Only the value fields are filled, with the track's evaluated values; brackets and increments
    // stay empty on these rows.
    for_each_inbetween_row(p, [&](const QORRectangle& row, int f) {
        for (const NumericField& field : view->fields_in(row))
            if (field.kind == NumericField::kValue)
                draw_field_text(p, field.rect, view->format_value(track->value(field.component, f), field.component), 0.4);
    });
}

void NumericKeyCellView::draw_inbetweens(GraphicCanvasPainter& p, const QORRectangle& area, int mode) {
    NumericSubColumnView* view = numeric_owner();
    NumericKeyCell* key = numeric_key();
    if (view == nullptr || key == nullptr) return;
    // A ratioed key shows evaluated numbers only, so the hold marks and the key body below are
    // skipped.
    if (is_ratioed()) {
        draw_ratio_inbetweens(p, mode);
        return;
    }
    if (view->shows_values() && view->display_type() != 4)
        for_each_inbetween_row(p, [&](const QORRectangle& row, int f) { draw_values(p, row, f, false, mode); });
    if (view->display_type() == 2) return;
    // The key part's own exposure: the base drawing in the part right of the values.
    const QORRectangle part = view->display_type() == 1 ? view->key_part_in(area) : area;
    if (part.width() >= 6.0) draw_body(p, part, mode);
}

void NumericKeyCellView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    if (owner_ == nullptr || cell_ == nullptr) return;
    const QORRectangle clip = p.drawing_area();
    // The key row and its in-betweens are tested separately, because a key scrolled out of view
    // can still have in-between rows on screen.
    if (shown() && inside_clip(r, clip)) draw_key_row(p, r, mode);
    if (std::optional<QORRectangle> area = hold_area(); area && area->overlaps(clip)) draw_inbetweens(p, *area, mode);
}

// Lays the fields out from the current widths on each call, so callers don't depend on a stored
// rectangle that a resize has made stale. Display type 3 has nothing to edit.
std::vector<NumericKeyCellView::EditField> NumericKeyCellView::editable_fields() const {
    std::vector<EditField> out;
    NumericSubColumnView* view = numeric_owner();
    if (view == nullptr || owner_ == nullptr || view->display_type() == 3) return out;
    QORRectangle row;
    owner_->inq_row_rect(row, inq_frame());
    const std::vector<NumericField> fields = view->fields_in(row);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const NumericField& f = fields[i];
        if (f.kind == NumericField::kValue) {
            out.push_back({f.rect, kAbsolute, f.component});
        } else if (f.kind == NumericField::kOpen && i + 1 < fields.size()) {
            // The opening bracket and the increment form one field.
            out.push_back({QORRectangle(f.rect.min_y(), f.rect.min_x(), f.rect.max_y(), fields[i + 1].rect.max_x()),
                           view->increment_mode() == 2 ? kFromKey : kFromFrame, f.component});
        }
    }
    return out;
}

bool NumericKeyCellView::hit_field(const Vector2& point, QORRectangle& rect, int& part, int& component) const {
    for (const EditField& f : editable_fields()) {
        const QORRectangle& r = f.rect;
        // The right edge is excluded, so a point on the border between two fields belongs to the
        // right-hand one. On a miss the output arguments keep their values.
        if (point.x >= r.min_x() && point.x < r.max_x() && point.y >= r.min_y() && point.y <= r.max_y()) {
            rect = r;
            part = f.part;
            component = f.component;
            return true;
        }
    }
    return false;
}

bool NumericKeyCellView::edit_on_open(const Vector2& point) {
    // The hit is written straight into the edit_ members, which begin_text_edit() then reads to
    // pick its field; a miss opens no editor.
    return hit_field(point, edit_rect_, edit_part_, edit_component_) && begin_text_edit();
}

bool NumericKeyCellView::begin_text_edit(const QORString* text) {
    NumericSubColumnView* view = numeric_owner();
    NumericSubColumn* track = view != nullptr ? view->numeric() : nullptr;
    // Path tracks and ratioed keys can't be edited as text.
    if (track == nullptr || track->is_path(0) || is_ratioed()) return false;
    // The field chosen last, laid out afresh; the first when it is gone.
    const std::vector<EditField> fields = editable_fields();
    if (fields.empty()) return false;
    const EditField* pick = &fields.front();
    for (const EditField& f : fields)
        if (f.part == edit_part_ && f.component == edit_component_) pick = &f;
    edit_rect_ = pick->rect, edit_part_ = pick->part, edit_component_ = pick->component;
    const QORString own = field_text(edit_part_, edit_component_);
    // The qualified call goes to the base class on purpose: the column view's own
    // begin_text_edit() forwards to this method, and the two would call each other without end.
    return owner_->SubColumnView::begin_text_edit(cell_, text != nullptr ? text : &own);
}

void NumericKeyCellView::commit_text(const QORString& text) {
    NumericSubColumnView* view = numeric_owner();
    NumericKeyCell* key = numeric_key();
    XSheet* sheet = owner_ != nullptr ? owner_->inq_xsheet() : nullptr;
    if (view == nullptr || key == nullptr || sheet == nullptr || is_ratioed()) return;
    const int c = edit_component_;
    const double a = key->component(c);
    double b = a;
    if (edit_part_ == kAbsolute) {
        double v = 0.0;
        // Text that can't be parsed leaves b equal to a, so the test further down ends the edit
        // without a change.
        if (view->parse_value(text, c, v)) b = v;
    } else if (edit_part_ == kFromFrame || edit_part_ == kFromKey) {
        double d = 0.0, current = 0.0;
        if (!view->parse_increment(text, c, d) || !increment(edit_part_, c, current)) return;
        // A typed increment is turned into a new key value. From frame: with value 10 and a shown
        // increment of 2, typing 5 gives 10 + 5 - 2 = 13. From key: with the previous key at 4,
        // typing 5 gives 9.
        b = edit_part_ == kFromFrame ? a + d - current : key->previous_key() != nullptr
                                                            ? static_cast<NumericKeyCell*>(key->previous_key())->component(c) + d
                                                            : a;
    }
    // Stops non-finite results and edits that change nothing from adding an undo step.
    if (!std::isfinite(b) || std::fabs(b - a) <= 1e-9) return;
    auto* change = new NumericKeyEditChange(key, a, b, c);
    change->toggle();
    sheet->add_change(change);
    sheet->commit_changes(QORMessage("xsheet/UndoNumberEdit"));
}

bool NumericKeyCellView::edit_neighbour(int direction) {
    if (owner_ == nullptr) return false;
    if (direction == 0) return begin_text_edit();
    const std::vector<EditField> own = editable_fields();
    std::size_t at = 0;
    while (at < own.size() && !(own[at].part == edit_part_ && own[at].component == edit_component_)) ++at;
    // The next (previous) field of this key.
    const std::size_t next = direction > 0 ? at + 1 : at - 1;
    if (at < own.size() && next < own.size()) {
        edit_rect_ = own[next].rect, edit_part_ = own[next].part, edit_component_ = own[next].component;
        return begin_text_edit();
    }
    // Past the key's last (first) field: the next (previous) key's first (last)
    // field, wrapping round the track.
    SubColumn* track = owner_->subcolumn();
    KeyCell* key = numeric_key();
    if (track == nullptr || key == nullptr) return false;
    KeyCell* target = direction > 0 ? key->next_key() : key->previous_key();
    // On a track with a single key the wrap leads back to that same key, at its other end.
    if (target == nullptr) target = static_cast<KeyCell*>(direction > 0 ? track->keys().head() : track->keys().tail());
    auto* other = target != nullptr ? dynamic_cast<NumericKeyCellView*>(owner_->find_cell_view(target->frame())) : nullptr;
    const std::vector<EditField> fields = other != nullptr ? other->editable_fields() : std::vector<EditField>{};
    if (fields.empty()) return false;
    const EditField& pick = direction > 0 ? fields.front() : fields.back();
    // The field is chosen on the target view before its begin_text_edit() runs, as that method
    // looks for the remembered part and component.
    other->edit_rect_ = pick.rect, other->edit_part_ = pick.part, other->edit_component_ = pick.component;
    // Deselecting comes first: when the wrap ends on this same view, the reverse order would leave
    // it unselected.
    owner_->select_cell_view(this, false);
    owner_->select_cell_view(other, true);
    return other->begin_text_edit();
}
