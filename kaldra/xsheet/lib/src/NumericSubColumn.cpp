/*
 * Keeps a track of numeric keys together with limits and defaults per component, display units and
 * the policy that fills the frames between keys. value and value_at read through the cells the
 * keys cache, whereas value_unbuffered computes a cell and throws it away; where no cell is shown
 * they fall back to the defaults. Keys can follow other tracks through ratio links, which this
 * code searches, converts from an older column-wide form and removes. The derived tracks differ
 * mainly in units, limits, stored fields and the class of key they create.
 */
#include "NumericSubColumn.h"

#include <algorithm>
#include <functional>
#include <new>

#include "BaseCellList.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Column.h"
#include "Fairing.h"
#include "FairingCP.h"
#include "NumericCellData.h"
#include "NumericColumnPolicy.h"
#include "NumericKeyCell.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "RatioLink.h"
#include "Settings.h"

QOR_DEFINE_CLASS(NumericSubColumn, "SubColumn", 127)
QOR_DEFINE_CLASS(AngleSubColumn, "NumericSubColumn", -1)
QOR_DEFINE_CLASS(ScaleSubColumn, "NumericSubColumn", -1)
QOR_DEFINE_CLASS(WidthSubColumn, "NumericSubColumn", -1)
QOR_DEFINE_CLASS(NumericXSubColumn, "NumericSubColumn", 113)
QOR_DEFINE_CLASS(NumericYSubColumn, "NumericSubColumn", 113)
QOR_DEFINE_CLASS(NumericTSubColumn, "NumericSubColumn", -1)
QOR_DEFINE_CLASS(NumericSubColPrefs, "SubColPrefs", -1)

namespace {

// A new track accepts values this far to either side of zero until its limits are set.
constexpr double kLimit = 1e10;
// Keeps scale and width values above zero.
constexpr double kPositiveMinimum = 1e-9;
// Used while the track is not in a scene that has a cover sheet.
constexpr double kDefaultCentre = 5000.0;
constexpr double kDefaultFieldAspect = 1.3714285714285714;

Vector filled(int n, double v) {
    Vector r(n);
    for (int i = 0; i < n; ++i) r.elem(i) = v;
    return r;
}

// Reads an embedded vector in place of the one held.
void read_vector(QORIStream& in, Vector& v) {
    // The old vector has to be destroyed first, because the new one is constructed in the same
    // storage.
    v.~Vector();
    ::new (static_cast<void*>(&v)) Vector(in);
}

}  // namespace

// Lets linked_keys pass over other kinds of key before the costlier cast.
bool is_numeric_type(int code) {
    return code == 3 || code == 11 || code == 12 || code == 13 || code == 20 || code == 21 || code == 22;
}

// A count below 1 is raised to 1. The three vectors are sized from components_, so that member
// must stay declared ahead of them in the class.
NumericSubColumn::NumericSubColumn(int n)
    : components_(n < 1 ? 1 : n),
      minimum_(filled(components_, -kLimit)),
      maximum_(filled(components_, kLimit)),
      defaults_(filled(components_, 0.0)) {
    precision_ = defaults_int("NumericPrecision", 2);
    measure_type_ = defaults_int("NumericUnitType", 1);
    policy_ = new NormalNumericColumnPolicy(this);
    build_units();
}

NumericSubColumn::NumericSubColumn(const NumericSubColumn& other)
    : SubColumn(other),
      components_(other.components_),
      measure_type_(other.measure_type_),
      precision_(other.precision_),
      column_ratio_active_(other.column_ratio_active_),
      minimum_(other.minimum_),
      maximum_(other.maximum_),
      defaults_(other.defaults_) {
    // The column-wide link is cloned and attached for the new track, because each track deletes
    // its own.
    if (other.column_ratio_) {
        column_ratio_ = other.column_ratio_->clone_for(this);
        column_ratio_->attach();
    }
    // A source without a policy still yields a copy with one. The units are then rebuilt from the
    // copied measure type, not shared with the other track.
    policy_ = other.policy_ ? other.policy_->clone_for(this) : new NormalNumericColumnPolicy(this);
    build_units();
}

NumericSubColumn::NumericSubColumn(QORIStream& in)
    : SubColumn(in), minimum_(0), maximum_(0), defaults_(0) {
    // Units are built before the first possible early return, so units_ is set even when reading
    // fails. They are built again at the end, once the real measure type is known.
    build_units();
    if (in.error() != 0) return;
    const int version = in.version();
    read_vector(in, minimum_);
    if (in.error() != 0) return;
    read_vector(in, maximum_);
    if (in.error() != 0) return;
    in >> components_ >> precision_ >> measure_type_;
    if (in.error() != 0) return;
    // The count is checked before it sizes a vector or serves as a loop bound.
    if (components_ < 1 || components_ > 1000) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    // Only versions 82 to 126 carry a column-wide link. It is kept as read until resolve_links
    // turns it into a link on a key.
    if (version >= 82 && version <= 126) {
        int active = 0;
        in >> active;
        column_ratio_active_ = active != 0;
        if (in.error() != 0) return;
        QORObject* ob = in.read_object(RatioColumnData::descriptor());
        if (ob != nullptr) {
            column_ratio_ = dynamic_cast<RatioColumnData*>(ob);
            // The link must be first read here, since this track deletes it. A back reference
            // belongs elsewhere and is dropped without deletion.
            if (column_ratio_ == nullptr || in.last_read_was_back_reference()) {
                if (!in.last_read_was_back_reference()) delete ob;
                column_ratio_ = nullptr;
                in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
                return;
            }
            column_ratio_->set_owner(this);
        }
    }
    if (version >= 108) {
        read_vector(in, defaults_);
        if (in.error() != 0) return;
    } else {
        // Streams before version 108 have no defaults, so each component starts at zero.
        defaults_ = Vector(components_);
    }
    if (version >= 110) {
        QORObject* ob = in.read_object(NumericColumnPolicy::descriptor());
        if (ob != nullptr) {
            policy_ = dynamic_cast<NumericColumnPolicy*>(ob);
            if (policy_ == nullptr || in.last_read_was_back_reference()) {
                if (!in.last_read_was_back_reference()) delete ob;
                policy_ = nullptr;
                in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
                return;
            }
            // The policy is tied to this track whatever track its own record named.
            policy_->set_track(this);
        }
    }
    // These versions hold a number and a track reference that are no longer used. Both are read to
    // keep the stream in step, and an object met here for the first time is deleted because nobody
    // else owns it.
    if (version >= 110 && version <= 116) {
        int unused = 0;
        in >> unused;
        QORObject* ob = in.read_object(NumericSubColumn::descriptor());
        if (ob != nullptr && !in.last_read_was_back_reference()) delete ob;
    }
    // Streams without a policy, by age or by a stored null, get the normal one.
    if (policy_ == nullptr) policy_ = new NormalNumericColumnPolicy(this);
    // Limits and defaults are read per component; short vectors answer element 0.
    if (minimum_.size() < components_ || maximum_.size() < components_ || defaults_.size() < components_) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    build_units();
}

NumericSubColumn::~NumericSubColumn() {
    // The cells go first: their links and in-betweens reach the policy and the limits.
    keys().delete_all();
    delete column_ratio_;
    delete policy_;
}

// The order must match the reading constructor. The column-wide link is not written, so
// resolve_links has to run first for it to survive as a link on a key.
void NumericSubColumn::storer(QOROStream& out) const {
    SubColumn::storer(out);
    out.store(minimum_);
    out.store(maximum_);
    out << components_ << precision_ << measure_type_;
    out.store(defaults_);
    out << static_cast<const QORObject*>(policy_);
}

void NumericSubColumn::build_units() {
    units_ = std::make_unique<MeasureUnits>(measure_type_, kDefaultFieldAspect);
    (void)kDefaultCentre;  // the converter's own centre is the default one
    keys_interpolate_ = true;
}

// Affects how values are shown and parsed; the numbers stored in the keys stay as they are.
void NumericSubColumn::set_measure_type(int type) {
    measure_type_ = type;
    units_->set_type(type);
    refresh();
}

void NumericSubColumn::set_precision(int decimals) {
    precision_ = decimals;
    refresh();
}

// Takes ownership and deletes the former policy. The test for the same pointer keeps a policy from
// being deleted and then used.
void NumericSubColumn::set_policy(NumericColumnPolicy* policy) {
    if (policy == policy_) return;
    delete policy_;
    policy_ = policy;
}

double NumericSubColumn::default_value(int component) const { return defaults_.value(component); }

double NumericSubColumn::value(int component, int frame) {
    BaseCell* c = cell_at(frame);
    auto* d = c ? dynamic_cast<BaseNumericCellData*>(c->data()) : nullptr;
    return d ? d->component(component) : default_value(component);
}

// The defaults fill the vector first and remain if no cell with numeric data is shown at the
// frame.
Vector NumericSubColumn::value_at(int frame) {
    Vector v(components_);
    for (int i = 0; i < components_; ++i) v.elem(i) = default_value(i);
    BaseCell* c = cell_at(frame);
    if (auto* d = c ? dynamic_cast<BaseNumericCellData*>(c->data()) : nullptr) v = d->value_vector();
    return v;
}

// Leaves the key's in-between caches alone: the temporary cell belongs to fresh and goes when the
// function returns. Frames before the first key or past a key's run give the default.
double NumericSubColumn::value_unbuffered(int component, int frame) {
    const double fallback = default_value(component);
    auto* key = static_cast<KeyCell*>(keys().find(frame));
    if (key == nullptr) return fallback;
    const int mode = key->interpolation_mode();
    BaseCell* cell = nullptr;
    std::unique_ptr<BaseCell> fresh;
    // An interpolating key does not answer for its own frame here; it goes on to the branch that
    // computes in-between 0.
    if (frame == key->frame() && mode != kKeyInterpolate) {
        cell = key;
    } else if (frame > key->frame() + key->length()) {
        return fallback;
    } else if (key->mode() == kKeyInterpolate && key->next_key()) {
        const bool mid = fairing_mid_frame();
        // The setting is not local to this track, so it is switched off just for this computation
        // and then put back.
        set_fairing_mid_frame(false);
        fresh.reset(key->make_inbetween(frame - key->frame()));
        // Its value too: a linked key reads its source under the setting.
        if (fresh) fresh->data();
        set_fairing_mid_frame(mid);
        cell = fresh.get();
    } else if (mode == kKeyHold) {
        cell = key;
    } else {
        return fallback;
    }
    auto* d = cell ? dynamic_cast<BaseNumericCellData*>(cell->data()) : nullptr;
    return d ? d->component(component) : fallback;
}

// Puts the formatted value at frame 1 in front of the base title. The const_cast is needed because
// reading a value may build cells.
QORString NumericSubColumn::title() const {
    auto* self = const_cast<NumericSubColumn*>(this);
    const double v = self->value(0, 1);
    KeyCell* first = first_key_cell();
    const bool position = first == nullptr || first->type_code() != 13;
    QORString text = is_vertical(0) ? units_->format_y(v, position) : units_->format_x(v, position);
    return text + SubColumn::title();
}

void NumericSubColumn::hold_unless_interpolating(KeyCell* key) const {
    if (!keys_interpolate_ || key->interpolation_mode() == kKeyInterpolate) key->set_interpolation_mode(kKeyHold);
}

// Frame -1 marks a key that has not been placed; set_interpolation_mode skips its length work for
// such a key.
KeyCell* NumericSubColumn::new_key_cell(int id) { return new NumericKeyCell(this, -1, id); }

// A key put inside a linked run must continue the link. It gets a link of its own to the same
// source, with the ratio and the value the run had at f, so the run can go on from there. A key
// that already brings a link keeps it.
void NumericSubColumn::insert_key_cell(KeyCell* key, int f) {
    // Looked up before the insertion, because afterwards the key itself stands at f.
    BaseCell* shown = cell_at(f);
    auto* nk = dynamic_cast<NumericKeyCell*>(key);
    if (nk && shown && shown->is_inbetween()) {
        auto* owner = dynamic_cast<NumericKeyCell*>(static_cast<InbetweenCell*>(shown)->key());
        if (owner && owner->ratio_link() && nk->ratio_link() == nullptr) {
            const RatioKeyCellData* old = owner->ratio_link();
            const auto& cell = *static_cast<InbetweenCell*>(shown);
            // Both vectors are copied out while the shown cell still exists; the insertion may
            // drop the in-betweens.
            const Vector ratio = old->blended_ratio_vector(cell);
            const Vector lock = old->value_vector_at(cell);
            NumericSubColumn* source = old->source();
            auto* link = new RatioKeyCellData(nk);
            link->set_ratio(ratio);
            link->set_lock_value(lock);
            link->set_source(source);
            nk->set_ratio_link(link);
            SubColumn::insert_key_cell(key, f);
            link->set_lock_frame(f);
            return;
        }
    }
    SubColumn::insert_key_cell(key, f);
}

bool NumericSubColumn::has_modified_cells() {
    if (SubColumn::has_modified_cells()) return true;
    // The policy is refreshed only when no cell was modified, and the answer is still false.
    if (policy_) policy_->refresh();
    return false;
}

SubColPrefs* NumericSubColumn::make_prefs() const { return new NumericSubColPrefs(measure_type(), precision()); }

void NumericSubColumn::apply_prefs(const SubColPrefs& prefs) {
    const auto* p = dynamic_cast<const NumericSubColPrefs*>(&prefs);
    if (p == nullptr) return;
    set_measure_type(p->measure_type);
    set_precision(p->precision);
}

// Looks at stored data only, so asking for the range does not create any. Tracks with several
// components keep the starting values.
void NumericSubColumn::value_range(double& lo, double& hi) const {
    lo = 1000000.0;
    hi = 0.0;
    if (components_ != 1) return;
    for (BaseCell* c = keys().head(); c; c = c->next()) {
        auto* d = dynamic_cast<BaseNumericCellData*>(c->stored_data());
        if (d == nullptr) continue;
        const double v = d->component(0);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
}

Fairing* NumericSubColumn::make_timing_graph() {
    if (components_ != 1) return nullptr;
    double lo = 0.0;
    double hi = 0.0;
    value_range(lo, hi);
    // A flat track is widened so that the graph does not divide by zero. Keys all at 5 give 4 to
    // 6, and the padding below makes that 3.8 to 6.2.
    if (hi - lo < 1e-6) {
        lo -= 1.0;
        hi += 1.0;
    }
    const double pad = (hi - lo) * 0.1;
    auto value_of = [](KeyCell* k) {
        auto* d = k ? dynamic_cast<BaseNumericCellData*>(k->stored_data()) : nullptr;
        return d ? d->component(0) : 0.0;
    };
    auto held = [](KeyCell* k) { return k->interpolation_mode() != kKeyInterpolate; };
    return timing_graph(value_of, held, lo - pad, hi + pad);
}

// Joins the timing of all keys into one curve, with frames 1 to the last mapped to 0 to 1 across
// and lo to hi mapped to 0 to 1 upwards. The caller owns the result, which is null for fewer than
// two points or a sheet of one frame. lo and hi must differ, as their difference is a divisor.
Fairing* NumericSubColumn::timing_graph(const std::function<double(KeyCell*)>& value_of,
                                        const std::function<bool(KeyCell*)>& held, double lo, double hi) {
    int points = 0;
    for (BaseCell* c = keys().head(); c; c = c->next()) {
        auto* k = static_cast<KeyCell*>(c);
        // A held key counts two points, the ends of its level stretch. An interpolating key counts
        // its curve's points less one, because the last one coincides with the next key's first.
        if (held(k))
            points += 2;
        else
            points += k->fairing() ? k->fairing()->count() - 1 : 0;
    }
    graph_min_ = lo;
    graph_max_ = hi;
    const int span = frame_count() - 1;
    // A span of zero would make the division by F below fail.
    if (points - 2 < 0 || span <= 0) return nullptr;
    KeyCell* first = first_key_cell();
    KeyCell* last = last_key_cell();
    auto* graph = new Fairing(frame_count() > 2 ? last->frame() - first->frame() - 1 : 0);
    const int n = points - 1;
    graph->reset(n);
    const double F = span;
    // On a sheet of 11 frames F is 10, so frame 6 lands at 0.5.
    auto x_of = [F](int frame) { return (frame - 1) / F; };
    auto y_of = [lo, hi](double v) { return (v - lo) / (hi - lo); };
    int p = 0;
    for (BaseCell* c = keys().head(); c; c = c->next()) {
        auto* k = static_cast<KeyCell*>(c);
        KeyCell* next = k->next_key();
        const double y = y_of(value_of(k));
        if (held(k)) {
            const Vector2 at(x_of(k->frame()), y);
            if (p < n) {
                FairingCP* cp = graph->point(p);
                cp->key = k;
                cp->point = at;
                cp->out_handle = at;
                if (k->previous_key() == nullptr) cp->in_handle = at;
            }
            // The level stretch reaches to the next key, or to the right edge after the last one.
            const Vector2 end(next ? x_of(next->frame()) : 1.0, y);
            if (p + 1 < n) {
                FairingCP* cp = graph->point(p + 1);
                cp->point = end;
                cp->in_handle = end;
                if (next == nullptr) cp->out_handle = end;
            }
            p += 2;
            continue;
        }
        const Fairing* curve = k->fairing();
        if (curve == nullptr) continue;
        // u and w stretch and shift the key's own curve across, g and y do so upwards. With F =
        // 10, keys at frames 1 and 6 and values 2 and 4 in a range of 0 to 10, u is 0.5, w is 0,
        // and g and y are 0.2, so the curve point (0.5, 0.5) lands at (0.25, 0.3).
        const double u = next ? (next->frame() - k->frame()) / F : (F - k->frame() + 1) / F;
        const double w = (k->frame() - 1) / F;
        const double g = next ? (value_of(next) - value_of(k)) / (hi - lo) : 0.0;
        auto map = [u, w, g, y](const Vector2& a) { return Vector2(u * a.x + w, g * a.y + y); };
        const int first_p = p;
        for (int i = 0; i + 1 < curve->count(); ++i, ++p) {
            if (p < n) {
                FairingCP* cp = graph->point(p);
                cp->point = map(curve->point(i)->point);
                cp->out_handle = map(curve->point(i)->out_handle);
                if (p == first_p) cp->key = k;
            }
            // On the last pass this handle lands on the next key's first point, and that key's own
            // turn leaves it untouched.
            if (p + 1 < n) graph->point(p + 1)->in_handle = map(curve->point(i + 1)->in_handle);
        }
        if (k->previous_key() == nullptr && first_p < n) graph->point(first_p)->in_handle = graph->point(first_p)->point;
    }
    return graph;
}

// Tells whether this track follows the other, directly or through further tracks: if A links to B
// and B to C, A depends on C.
bool NumericSubColumn::depends_on(const NumericSubColumn* other) const {
    if (other == nullptr) return false;
    // Walked with a visited list: links read from a file may form a cycle.
    std::vector<const NumericSubColumn*> seen{this};
    std::vector<const NumericSubColumn*> pending{this};
    while (!pending.empty()) {
        const NumericSubColumn* t = pending.back();
        pending.pop_back();
        for (BaseCell* c = t->keys().head(); c; c = c->next()) {
            auto* k = dynamic_cast<NumericKeyCell*>(c);
            NumericSubColumn* src = k && k->ratio_link() ? k->ratio_link()->source() : nullptr;
            if (src == nullptr) continue;
            // Tested before the visited list, so a track asked about itself answers true when
            // links lead back to it.
            if (src == other) return true;
            if (std::find(seen.begin(), seen.end(), src) != seen.end()) continue;
            seen.push_back(src);
            pending.push_back(src);
        }
    }
    return false;
}

// Looks the opposite way from depends_on: it gathers the keys on the sheet whose link has this
// track as its source. A track without a sheet gives an empty list.
std::vector<KeyCell*> NumericSubColumn::linked_keys() const {
    std::vector<KeyCell*> out;
    SubColumn* sheet = const_cast<NumericSubColumn*>(this)->xsheet();
    if (sheet == nullptr) return out;
    for (KeyCell* k : sheet->list_key_cells()) {
        if (!is_numeric_type(k->type_code())) continue;
        auto* nk = dynamic_cast<NumericKeyCell*>(k);
        if (nk && nk->ratio_link() && nk->ratio_link()->source() == this) out.push_back(k);
    }
    return out;
}

// Turns a column-wide link into one linked key at frame 1, which replaces the keys held so far.
// The old link is deleted at the end in every case, so a second call changes nothing.
void NumericSubColumn::resolve_links() {
    if (column_ratio_active_ && column_ratio_) {
        // The source can be asked for only after this call has resolved it.
        column_ratio_->resolve();
        keys().delete_all();
        NumericSubColumn* source = column_ratio_->source();
        if (source) {
            auto* key = static_cast<NumericKeyCell*>(make_key_at(1));
            key->set_ratio_linked(true);
            RatioKeyCellData* link = key->ratio_link();
            const Vector at1 = source->value_at(1);
            Vector ratio(components_);
            Vector lock(components_);
            for (int i = 0; i < components_; ++i) {
                ratio.elem(i) = column_ratio_->factor;
                // The lock value is what the old formula gives at frame 1: factor 2, offset 3 and
                // a source value of 5 make 13.
                lock.elem(i) = column_ratio_->factor * at1.value(i) + column_ratio_->offset;
            }
            link->set_source(source);
            link->set_ratio(ratio);
            link->set_lock_value(lock);
            link->set_lock_frame(1);
            // Comes last, when source, ratio, lock value and lock frame are all set.
            link->apply();
        }
    }
    delete column_ratio_;
    column_ratio_ = nullptr;
    column_ratio_active_ = false;
}

// Unlinks keys whose source is no longer among the column's tracks. Without a column the list is
// empty, so every link that has a source goes; links without one are kept.
void NumericSubColumn::drop_dead_links() {
    SubColumn* sheet = xsheet();
    auto* column = dynamic_cast<Column*>(sheet);
    std::vector<SubColumn*> all;
    if (column) all = column->all_sub_columns();
    for (BaseCell* c = keys().head(); c; c = c->next()) {
        auto* k = dynamic_cast<NumericKeyCell*>(c);
        if (k == nullptr || k->ratio_link() == nullptr || k->ratio_link()->source() == nullptr) continue;
        bool alive = false;
        // The source is compared by address and not followed, because it may already be gone.
        for (SubColumn* s : all) alive = alive || s == k->ratio_link()->source();
        if (!alive) k->set_ratio_linked(false);
    }
}

AngleSubColumn::AngleSubColumn() : NumericSubColumn(1) {
    set_measure_type(defaults_int("AngleUnitType", 10));
    // The precision set by the base constructor serves as the fallback when the angle setting is
    // absent.
    set_precision(defaults_int("AnglePrecision", precision()));
}
AngleSubColumn::~AngleSubColumn() = default;
KeyCell* AngleSubColumn::new_key_cell(int id) {
    KeyCell* k = new AngleKeyCell(this, -1, id);
    hold_unless_interpolating(k);
    return k;
}

ScaleSubColumn::ScaleSubColumn() : NumericSubColumn(1) {
    set_minimum(Vector(2, kPositiveMinimum, kPositiveMinimum));
    set_measure_type(defaults_int("ScaleUnitType", 9));
    // With 1 as the default, frames without a key leave the size as it is instead of scaling it to
    // zero.
    defaults_vector().elem(0) = 1.0;
    set_precision(defaults_int("ScalePrecision", precision()));
}

ScaleSubColumn::ScaleSubColumn(QORIStream& in) : NumericSubColumn(in) {
    if (in.error() != 0) return;
    // Older streams do not carry the scale default of 1, so it is set here over what the base
    // class read.
    if (in.version() < 116) defaults_vector().elem(0) = 1.0;
    // Replaces the minimum read from the stream, so the positive limit holds for older tracks too.
    set_minimum(Vector(2, kPositiveMinimum, kPositiveMinimum));
}
ScaleSubColumn::~ScaleSubColumn() = default;

void ScaleSubColumn::storer(QOROStream& out) const {
    // Marks the stream as at least version 116, so that reading it back keeps the stored default
    // instead of forcing it to 1.
    out.note_version(116);
    NumericSubColumn::storer(out);
}

KeyCell* ScaleSubColumn::new_key_cell(int id) {
    KeyCell* k = new ScaleKeyCell(this, -1, id);
    hold_unless_interpolating(k);
    return k;
}

WidthSubColumn::WidthSubColumn() : NumericSubColumn(1) {
    set_measure_type(defaults_int("WidthUnitType", 2));
    set_minimum(Vector(2, kPositiveMinimum, kPositiveMinimum));
    set_precision(defaults_int("WidthPrecision", precision()));
}

WidthSubColumn::WidthSubColumn(QORIStream& in) : NumericSubColumn(in) {
    if (in.error() != 0) return;
    in >> width_;
    // Set after the base has read its limits, which would otherwise take its place.
    set_minimum(Vector(2, kPositiveMinimum, kPositiveMinimum));
}
WidthSubColumn::~WidthSubColumn() = default;

void WidthSubColumn::storer(QOROStream& out) const {
    NumericSubColumn::storer(out);
    out << width_;
}

KeyCell* WidthSubColumn::new_key_cell(int id) { return new WidthKeyCell(this, -1, id); }

namespace {

// The link these members once stored; dropped on reading.
void skip_old_link(QORIStream& in) {
    // Versions up to 112 have no such entry, and reading one would consume the data that follows.
    if (in.error() != 0 || in.version() <= 112) return;
    QORObject* ob = in.read_object(NumericSubColumn::descriptor());
    if (ob != nullptr && !in.last_read_was_back_reference()) delete ob;
}

}  // namespace

NumericXSubColumn::NumericXSubColumn(QORIStream& in) : NumericSubColumn(in) { skip_old_link(in); }
NumericXSubColumn::~NumericXSubColumn() = default;
void NumericXSubColumn::storer(QOROStream& out) const {
    NumericSubColumn::storer(out);
    // A null fills the place of the former link, which the reading constructor still steps over;
    // without it everything after would be read out of step.
    out << static_cast<const QORObject*>(nullptr);
}
KeyCell* NumericXSubColumn::new_key_cell(int id) {
    KeyCell* k = new NumericXYKeyCell(this, -1, id);
    hold_unless_interpolating(k);
    return k;
}

NumericYSubColumn::NumericYSubColumn(QORIStream& in) : NumericSubColumn(in) { skip_old_link(in); }
NumericYSubColumn::~NumericYSubColumn() = default;
void NumericYSubColumn::storer(QOROStream& out) const {
    NumericSubColumn::storer(out);
    // Keeps the same empty place as the X track, matching skip_old_link on reading.
    out << static_cast<const QORObject*>(nullptr);
}
KeyCell* NumericYSubColumn::new_key_cell(int id) {
    KeyCell* k = new NumericXYKeyCell(this, -1, id);
    hold_unless_interpolating(k);
    return k;
}

NumericTSubColumn::~NumericTSubColumn() = default;
KeyCell* NumericTSubColumn::new_key_cell(int id) { return new NumericTKeyCell(this, -1, id); }

NumericSubColPrefs::NumericSubColPrefs(QORIStream& in) : SubColPrefs(in), measure_type(1), precision(2) {
    in >> measure_type >> precision;
}
NumericSubColPrefs::~NumericSubColPrefs() = default;

void NumericSubColPrefs::storer(QOROStream& out) const {
    SubColPrefs::storer(out);
    // The order must match the reading constructor, which takes the measure type first.
    out << measure_type << precision;
}
