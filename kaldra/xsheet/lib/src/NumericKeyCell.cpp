/*
 * Gives keys numeric values, in-betweens and value searches. A key's data starts from the track's
 * defaults, while an in-between takes its numbers from the key's ratio link if there is one and
 * otherwise from the track's policy. A linked key therefore shows computed cells even where it
 * would normally hold. The key owns its link, and the setters that change it finish with retime so
 * that cells computed before are dropped.
 */
#include "NumericKeyCell.h"

#include <new>

#include "BaseCellList.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Fairing.h"
#include "NumericCellData.h"
#include "NumericColumnPolicy.h"
#include "NumericSubColumn.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "RatioLink.h"
#include "SheetEdits.h"

QOR_DEFINE_CLASS(NumericKeyCell, "KeyCell", 125)
QOR_DEFINE_CLASS(AngleKeyCell, "NumericKeyCell", -1)
QOR_DEFINE_CLASS(ScaleKeyCell, "NumericKeyCell", -1)
QOR_DEFINE_CLASS(WidthKeyCell, "NumericKeyCell", -1)
QOR_DEFINE_CLASS(NumericTKeyCell, "NumericKeyCell", -1)
QOR_DEFINE_CLASS(NumericXYKeyCell, "NumericKeyCell", -1)

AngleKeyCell::~AngleKeyCell() = default;
ScaleKeyCell::~ScaleKeyCell() = default;
WidthKeyCell::~WidthKeyCell() = default;
NumericTKeyCell::~NumericTKeyCell() = default;
NumericXYKeyCell::~NumericXYKeyCell() = default;
NumericInbetweenCell::~NumericInbetweenCell() = default;

NumericKeyCell::NumericKeyCell(SubColumn* track, int frame, int id) : KeyCell(track, frame, id) {
    set_interpolation_mode(kKeyInterpolate);
}

NumericKeyCell::NumericKeyCell(const NumericKeyCell& other) : KeyCell(other) {
    // The link is cloned for the new key, as each key deletes its own.
    if (other.ratio_link_) ratio_link_ = other.ratio_link_->clone_for(this);
}

NumericKeyCell::NumericKeyCell(QORIStream& in) : KeyCell(in) {
    // Streams below version 125 hold no link at this place, so reading on would take the next
    // record's data.
    if (in.error() != 0 || in.version() < 125) return;
    QORObject* ob = in.read_object(RatioKeyCellData::descriptor());
    if (ob == nullptr) return;
    auto* link = dynamic_cast<RatioKeyCellData*>(ob);
    // The link belongs to this key alone.
    if (link == nullptr || in.last_read_was_back_reference()) {
        if (!in.last_read_was_back_reference()) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    link->set_key(this);
    ratio_link_ = link;
}

NumericKeyCell::~NumericKeyCell() { delete ratio_link_; }

void NumericKeyCell::storer(QOROStream& out) const {
    KeyCell::storer(out);
    out << static_cast<const QORObject*>(ratio_link_);
}

NumericSubColumn* NumericKeyCell::numeric_track() const { return dynamic_cast<NumericSubColumn*>(subcolumn()); }

int NumericKeyCell::components() const {
    NumericSubColumn* t = numeric_track();
    return t ? t->components() : 1;
}

const MeasureUnits* NumericKeyCell::units() const {
    NumericSubColumn* t = numeric_track();
    return t ? &t->units() : nullptr;
}

// The values come from the track's defaults, the last one being repeated if the data has more
// components than the track. Going through store_component avoids the clamp and the change report
// of set_component.
CellData* NumericKeyCell::make_data() {
    NumericSubColumn* t = numeric_track();
    const int n = t ? t->components() : 1;
    BaseNumericCellData* d = make_numeric_cell_data(this, n);
    if (t) {
        for (int i = 0; i < d->count(); ++i) d->store_component(i, t->default_value(i < n ? i : n - 1));
    }
    return d;
}

// Asking also attaches the ratio link, so the call does more than answer.
bool NumericKeyCell::is_modified() {
    const bool m = KeyCell::is_modified();
    if (ratio_link_) ratio_link_->attach();
    return m;
}

double NumericKeyCell::component(int i) {
    auto* d = dynamic_cast<BaseNumericCellData*>(data());
    return d ? d->component(i) : 0.0;
}

// Reads whatever is shown at f, key or in-between, and gives 0 where nothing is shown.
double NumericKeyCell::value_shown_at(int i, int f) {
    BaseCell* c = cell_at_frame(f);
    auto* d = c ? dynamic_cast<BaseNumericCellData*>(c->data()) : nullptr;
    return d ? d->component(i) : 0.0;
}

BaseCell* NumericKeyCell::cell_at_frame(int f) {
    const int mode = interpolation_mode();
    if (f == frame()) {
        // Under mid-frame sampling the key's own frame is computed like an in-between, but an
        // unlinked key does so only when it interpolates at step 1.
        const bool resample = fairing_mid_frame() && (ratio_link_ || (mode == kKeyInterpolate && step() == 1));
        if (!resample) return this;
    }
    if (f > frame() + length()) return nullptr;
    if (ratio_link_ == nullptr || mode == kKeyOwnFrame) return KeyCell::cell_at_frame(f);
    // A linked key follows its source at every frame of its run, held or not.
    const int k = f - frame();
    if (BaseCell* c = inbetween_at(k)) return c;
    BaseCell* c = make_inbetween(k);
    add_inbetween(c);
    return c;
}

void NumericKeyCell::shown_span(int f, int& first, int& last) const {
    if (ratio_link_ == nullptr) {
        KeyCell::shown_span(f, first, last);
        return;
    }
    // A linked key shows its own cells at every frame it covers.
    first = 1;
    last = 0;
}

BaseCell* NumericKeyCell::make_inbetween(int k) { return new NumericInbetweenCell(this, k); }

// Looks at the next key only for one-component tracks and otherwise assumes a rise. Angle tracks
// turn the answer round: going from 10 to 20 is not ascending there, and neither is a last key.
bool NumericKeyCell::is_ascending() const {
    NumericSubColumn* t = numeric_track();
    bool up = true;
    auto* n = static_cast<NumericKeyCell*>(next_key());
    if (t && t->components() == 1 && n) {
        auto* self = const_cast<NumericKeyCell*>(this);
        up = n->component(0) >= self->component(0);
    }
    return t && t->is_angle() ? !up : up;
}

// Modes other than interpolation are accepted even without a track; interpolation needs a track
// whose keys allow it.
bool NumericKeyCell::allows_interpolation(int mode) const {
    NumericSubColumn* t = numeric_track();
    return mode != kKeyInterpolate || (t && t->keys_interpolate());
}

// Cells computed from the link stay cached here, so the caller has to follow with retime, as
// set_ratio_linked does.
void NumericKeyCell::drop_links() {
    SheetEdits::note();
    delete ratio_link_;
    ratio_link_ = nullptr;
}

// Switching on makes a bare link, whose source, ratio and lock the caller fills in. A call that
// matches the present state does nothing.
void NumericKeyCell::set_ratio_linked(bool on) {
    if (!on) {
        if (ratio_link_ == nullptr) return;
        drop_links();
        retime();
    } else if (ratio_link_ == nullptr) {
        ratio_link_ = new RatioKeyCellData(this);
        retime();
    }
}

void NumericKeyCell::set_ratio_link(RatioKeyCellData* link) {
    // A link still held would be lost: the caller takes it out first.
    if (ratio_link_ && ratio_link_ != link) delete ratio_link_;
    ratio_link_ = link;
    if (link) link->set_key(this);
    retime();
}

// The caller becomes the owner and must delete the link or pass it to set_ratio_link.
RatioKeyCellData* NumericKeyCell::take_ratio_link() {
    RatioKeyCellData* link = ratio_link_;
    ratio_link_ = nullptr;
    retime();
    return link;
}

// Reads the text as a number in the track's units and looks for it in component 0. The result is a
// frame, with 0 for no match. Held keys and key-only searches need an exact match, while an
// interpolating run is searched for the place where its value passes the target.
int NumericKeyCell::match_text(const QORString& text, int start, int flags) const {
    NumericSubColumn* t = numeric_track();
    if (t == nullptr) return 0;
    double target = 0.0;
    const bool ok = t->is_vertical(0) ? t->units().parse_y(text, target, true) : t->units().parse_x(text, target, true);
    if (!ok) return 0;
    auto* self = const_cast<NumericKeyCell*>(this);
    const double d = self->component(0);
    auto* nk = static_cast<NumericKeyCell*>(next_key());
    const bool forward = (flags & kSearchForward) != 0;
    const bool keys_only = (flags & kSearchWholeText) != 0;
    if (interpolation_mode() != kKeyInterpolate || keys_only) {
        if (!forward || frame() >= start) return d == target ? frame() : 0;
        return 0;
    }
    if (nk == nullptr) return 0;
    const double e = nk->component(0);
    // The first end counts and the second does not, whether rising or falling. Between 2 and 6 a
    // target of 2 is found here, but 6 is left to the next key.
    auto within = [target](double lo, double hi) { return (lo <= target && target < hi) || (lo >= target && target > hi); };
    if (!within(d, e)) return 0;
    const int end = frame() + length();
    if (forward) {
        // Going forward, the earlier frame of the crossing pair is returned. With frames 1 to 4
        // showing 0, 1, 2 and 3 and a next key of 4, a target of 2.5 gives frame 3.
        int i = start > frame() ? start : frame();
        double m = self->value_shown_at(0, i);
        while (i < end) {
            const double w = self->value_shown_at(0, i + 1);
            if (within(m, w)) return i;
            m = w;
            ++i;
        }
        return within(m, e) ? i : 0;
    }
    int r = start;
    double upper;
    if (r > end) {
        // Past the run the search begins one frame after its end with the next key's value,
        // because this key shows nothing there.
        r = end + 1;
        upper = e;
    } else {
        upper = self->value_shown_at(0, r);
    }
    // Going back, the later frame of the pair is returned: in the run 0, 1, 2, 3 a target of 2.5
    // gives frame 4.
    for (int m = r - 1; frame() < r; m = r - 1) {
        const double u = self->value_shown_at(0, m);
        if ((upper <= target && u > target) || (upper >= target && u < target)) return m + 1;
        upper = u;
        r = m;
    }
    return target == d ? r : 0;
}

double NumericKeyCell::delta_from_previous_key(int i) {
    auto* p = static_cast<NumericKeyCell*>(previous_key());
    return p ? component(i) - p->component(i) : 0.0;
}

double NumericKeyCell::delta_to_frame(int i, int f) { return value_shown_at(i, f) - component(i); }

double NumericKeyCell::delta_frame_to_frame(int i, int f) {
    if (f < 1) return 0.0;
    return value_shown_at(i, f) - value_shown_at(i, f - 1);
}

// Measures from the last frame the previous key covers, not from that key. With 0 at frame 1,
// evenly spaced in-betweens and 4 at frame 5, frame 4 shows 3 and the result is 1, where
// delta_from_previous_key gives 4.
double NumericKeyCell::delta_from_previous_run(int i) {
    auto* p = static_cast<NumericKeyCell*>(previous_key());
    if (p == nullptr) return 0.0;
    return component(i) - p->value_shown_at(i, p->frame() + p->length());
}

CellData* NumericInbetweenCell::make_data() {
    auto* k = static_cast<NumericKeyCell*>(key());
    NumericSubColumn* t = k ? k->numeric_track() : nullptr;
    const int n = t ? t->components() : 1;
    BaseNumericCellData* d = make_numeric_cell_data(this, n);
    // These zeros remain when the cell has neither a link nor a policy to compute from.
    Vector values(n);
    if (k && k->ratio_link())
        values = k->ratio_link()->value_vector_at(*this);
    else if (t && t->policy())
        values = t->policy()->interpolate(*this);
    if (n == 1)
        d->store_component(0, values.value(0));
    else
        for (int i = 0; i < d->count() && i < values.size(); ++i) d->store_component(i, values.value(i));
    return d;
}
