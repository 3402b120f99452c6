/*
 * Makes one numeric track follow another as ratio times source plus offset, either from a single
 * key onward or for a whole track. A key link stores its ratio and a lock value at a lock frame,
 * and derives the offset from these when asked. Both kinds of link register a watcher with the
 * source track: a change there runs through the watcher to source_changed and on to the following
 * track, and the source's destruction clears the link's pointer. A link read from a stream holds
 * its source but hears nothing from it until attach is called.
 */
#include "RatioLink.h"

#include <algorithm>
#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Column.h"
#include "Fairing.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(RatioKeyCellData, "QORObject", 128)
QOR_DEFINE_CLASS(RatioColumnData, "QORObject", 119)

namespace {

// Bounds what set_ratio and set_lock_value store, on both sides of zero: 5e12 becomes 1e10 and
// -5e12 becomes -1e10.
constexpr double kRatioLimit = 1e10;

Vector clamped(const Vector& v) {
    Vector r(v);
    for (int i = 0; i < r.size(); ++i) r.elem(i) = std::clamp(r.value(i), -kRatioLimit, kRatioLimit);
    return r;
}

// A reference to a track that another record owns: read already, or read
// here first and claimed later by the column it names as parent.
NumericSubColumn* read_track_reference(QORIStream& in) {
    QORObject* ob = in.read_object(NumericSubColumn::descriptor());
    if (ob == nullptr) return nullptr;
    auto* t = dynamic_cast<NumericSubColumn*>(ob);
    const bool shared = in.last_read_was_back_reference();
    // A back reference belongs to whoever read it first, so it is left alone even when it is
    // refused. A track met here for the first time must already have a parent, since otherwise
    // nothing would own it; it is deleted and the stream put in error.
    if (t == nullptr || (!shared && t->parent() == nullptr)) {
        if (!shared) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return nullptr;
    }
    return t;
}

// The owner's reference: the track whose record is being read.
NumericSubColumn* read_owner_reference(QORIStream& in) {
    QORObject* ob = in.read_object(NumericSubColumn::descriptor());
    if (ob == nullptr) return nullptr;
    auto* t = dynamic_cast<NumericSubColumn*>(ob);
    // The owner's record is still being read when its link is reached, so the stream must know the
    // track already. An object that is new at this point cannot be the owner and is deleted.
    if (!in.last_read_was_back_reference() || t == nullptr) {
        if (!in.last_read_was_back_reference()) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return nullptr;
    }
    return t;
}

// Mask 3 joins the two display bits that SubColumn sets in hide (1) and make_narrow (2). A null
// sub-column counts as shown.
bool hidden_or_narrow(const SubColumn* s) { return s && (s->display() & 3) != 0; }

}  // namespace

// The defaults leave the key's value as it is once a source is set: with ratio 1, a key value of 5
// and a source value of 3 at the key's frame, the offset is 2 and the result is 5 again. Without a
// key the link has one component, locked at frame 1.
RatioKeyCellData::RatioKeyCellData(NumericKeyCell* key) : key_(key) {
    components_ = key ? key->components() : 1;
    ratio_ = Vector(components_);
    for (int i = 0; i < components_; ++i) ratio_.elem(i) = 1.0;
    auto* d = key ? dynamic_cast<BaseNumericCellData*>(key->data()) : nullptr;
    lock_value_ = d ? d->value_vector() : Vector(components_);
    lock_frame_ = key ? key->frame() : 1;
    NumericSubColumn* t = key ? key->numeric_track() : nullptr;
    measure_type_ = t ? t->measure_type() : 1;
}

RatioKeyCellData::RatioKeyCellData(QORIStream& in) : QORObject(in) {
    // Vector is read by its constructor, so the member built by default is destroyed and built
    // again in the same storage.
    ratio_.~Vector();
    ::new (static_cast<void*>(&ratio_)) Vector(in);
    if (in.error() != 0) return;
    lock_value_.~Vector();
    ::new (static_cast<void*>(&lock_value_)) Vector(in);
    if (in.error() != 0) return;
    // The owning key claims the link once read; what is read here is not kept.
    QORObject* key = in.read_object(NumericKeyCell::descriptor());
    if (key != nullptr && !in.last_read_was_back_reference()) {
        delete key;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // The component count is not in the stream; it is taken from the size of the ratio just read.
    components_ = ratio_.size();
    in >> lock_frame_;
    if (in.error() != 0) return;
    // Sets the pointer alone, without registering a watcher; that is left to attach.
    source_ = read_track_reference(in);
    if (in.error() != 0) return;
    if (in.version() >= 128) in >> measure_type_;
}

RatioKeyCellData::~RatioKeyCellData() { drop_watcher(); }

// The member is cleared before the delete, so the watcher's destructor finds that the link no
// longer names it and leaves the link alone.
void RatioKeyCellData::drop_watcher() {
    SubColumnWatcher* w = watcher_;
    watcher_ = nullptr;
    delete w;
}

// The order here must match the reads in the stream constructor. The key is written as a reference
// which the reader checks but does not keep.
void RatioKeyCellData::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(ratio_);
    out.store(lock_value_);
    out << static_cast<const QORObject*>(key_) << lock_frame_ << static_cast<const QORObject*>(source_)
        << measure_type_;
}

// The constructor's defaults are overwritten with this link's values, while the key stays the new
// one. The copy registers a watcher of its own, because a watcher reports to one link.
RatioKeyCellData* RatioKeyCellData::clone_for(NumericKeyCell* key) const {
    auto* c = new RatioKeyCellData(key);
    c->ratio_ = ratio_;
    c->lock_value_ = lock_value_;
    c->components_ = components_;
    c->lock_frame_ = lock_frame_;
    c->source_ = source_;
    c->measure_type_ = measure_type_;
    c->attach();
    return c;
}

void RatioKeyCellData::copy_from(const RatioKeyCellData& other) {
    // Copying onto itself would lose the source, as source_ is cleared below before other.source_
    // is read.
    if (&other == this) return;
    ratio_ = other.ratio_;
    lock_value_ = other.lock_value_;
    key_ = other.key_;
    components_ = other.components_;
    lock_frame_ = other.lock_frame_;
    measure_type_ = other.measure_type_;
    drop_watcher();
    source_ = nullptr;
    set_source(other.source_);
}

// Does nothing without a source or with a watcher in place, so a repeated call does not register
// twice.
void RatioKeyCellData::attach() {
    if (source_ == nullptr || watcher_ != nullptr) return;
    auto* w = new RatioWatcher(this, source_);
    source_->add_watcher(w);
    watcher_ = w;
}

void RatioKeyCellData::set_ratio(const Vector& v) { ratio_ = clamped(v); }
void RatioKeyCellData::set_lock_value(const Vector& v) { lock_value_ = clamped(v); }

// Keeps the lock frame within the sheet: with 100 frames, 250 becomes 100 and 0 or less becomes 1.
// Without a sub-column only the lower bound applies.
void RatioKeyCellData::set_lock_frame(int frame) {
    SubColumn* t = key_ ? key_->subcolumn() : nullptr;
    if (t && t->frame_count() < frame) frame = t->frame_count();
    lock_frame_ = frame <= 0 ? 1 : frame;
}

void RatioKeyCellData::set_source(NumericSubColumn* track) {
    // The same source is skipped only when it is being watched already. A link fresh from a stream
    // has a source but no watcher, and passes on to get one.
    if (track == source_ && (watcher_ != nullptr || track == nullptr)) return;
    // The watcher is registered with the source it watches, so it goes with it.
    drop_watcher();
    source_ = track;
    attach();
}

double RatioKeyCellData::read_source(int i, int frame, bool unbuffered) const {
    // A cycle of links read from a file would come back here without end.
    if (source_ == nullptr || reading_) return 0.0;
    reading_ = true;
    const double v = unbuffered ? source_->value_unbuffered(i, frame) : source_->value(i, frame);
    reading_ = false;
    return v;
}

double RatioKeyCellData::source_value(int i, int frame) const { return read_source(i, frame, fairing_mid_frame()); }

// Chosen so that the followed value at the lock frame equals the lock value. With lock value 10,
// ratio 2 and source 3 there, the offset is 4; where the source is 5 the result is 14. The offset
// is worked out from the source's present values, so an edit of the source at the lock frame
// shifts it.
double RatioKeyCellData::offset(int i) const { return lock_value_.value(i) - ratio_.value(i) * source_value(i, lock_frame_); }

void RatioKeyCellData::apply() {
    if (key_ == nullptr) return;
    auto* d = dynamic_cast<BaseNumericCellData*>(key_->data());
    if (d != nullptr) {
        for (int i = 0; i < components_; ++i) {
            // Without a source the key simply takes the lock value.
            const double v = source_ ? offset(i) + ratio_.value(i) * source_value(i, key_->frame()) : lock_value_.value(i);
            d->set_component(i, v);
        }
    }
    key_->retime();
}

void RatioKeyCellData::source_changed(int first, int last) {
    // Links read from a file may follow each other round in a cycle.
    if (busy_) return;
    busy_ = true;
    // The key gets its new value before the range is announced, so that whoever reacts to the
    // notice reads the updated key.
    apply();
    if (key_ && key_->subcolumn()) key_->subcolumn()->changed_range(first, last);
    busy_ = false;
}

// Tells how the span after this key is blended. 1 keeps ratio and offset constant, for a hold or a
// missing key; 2 blends both toward the next key, which has a link with a source too; 3 keeps the
// ratio and blends the offset alone.
int RatioKeyCellData::mode() const {
    if (key_ == nullptr || key_->interpolation_mode() == kKeyHold) return 1;
    auto* n = static_cast<NumericKeyCell*>(key_->next_key());
    if (n && n->ratio_link() && n->ratio_link()->source()) return 2;
    return 3;
}

double RatioKeyCellData::blended_ratio(int i, const InbetweenCell& cell) const {
    if (source_ == nullptr) return 0.0;
    if (mode() != 2) return ratio_.value(i);
    const double f = cell.ratio();
    const RatioKeyCellData* n = static_cast<NumericKeyCell*>(key_->next_key())->ratio_link();
    // Linear blend by the cell's place in the span: ratios 1 and 3 at f = 0.25 give 1.5.
    return (1.0 - f) * ratio_.value(i) + f * n->ratio_.value(i);
}

double RatioKeyCellData::blended_offset(int i, const InbetweenCell& cell) const {
    if (source_ == nullptr) return 0.0;
    const int m = mode();
    if (m == 1) return offset(i);
    const double f = cell.ratio();
    auto* nk = static_cast<NumericKeyCell*>(key_->next_key());
    if (m == 2) return (1.0 - f) * offset(i) + f * nk->ratio_link()->offset(i);
    return (1.0 - f) * offset(i) + f * (nk->component(i) - source_value(i, nk->frame()));
}

double RatioKeyCellData::value_at_cell(int i, const InbetweenCell& cell) const {
    if (source_ == nullptr) {
        NumericSubColumn* t = key_ ? key_->numeric_track() : nullptr;
        return t ? t->default_value(i) : 0.0;
    }
    return blended_offset(i, cell) + blended_ratio(i, cell) * read_source(i, cell.absolute_frame(), false);
}

Vector RatioKeyCellData::value_vector_at(const InbetweenCell& cell) const {
    Vector v(components_);
    for (int i = 0; i < components_; ++i) v.elem(i) = value_at_cell(i, cell);
    return v;
}

Vector RatioKeyCellData::blended_ratio_vector(const InbetweenCell& cell) const {
    Vector v(components_);
    for (int i = 0; i < components_; ++i) v.elem(i) = blended_ratio(i, cell);
    return v;
}

// Lists the tracks this key could follow, grouped in the order of the type codes below. The result
// is empty unless the key's track sits in a sheet that is a Column.
std::vector<NumericSubColumn*> RatioKeyCellData::candidate_sources() const {
    std::vector<NumericSubColumn*> out;
    NumericSubColumn* own = key_ ? key_->numeric_track() : nullptr;
    SubColumn* sheet = own ? own->xsheet() : nullptr;
    auto* column = dynamic_cast<Column*>(sheet);
    if (column == nullptr) return out;
    for (int code : {22, 3, 21, 13, 11, 12}) {
        for (SubColumn* s : column->tracks_of_type(code)) {
            auto* t = dynamic_cast<NumericSubColumn*>(s);
            // A track that depends on this one is left out, since following it would close a
            // cycle. Component counts must match because values are read index by index.
            if (t == nullptr || t == own || t->components() != components_ || t->depends_on(own)) continue;
            // Looks at the track's parent and at the parent above it; a track inside a hidden or
            // narrow column is not offered.
            SubColumn* p = t->parent();
            if (hidden_or_narrow(p) || (p && hidden_or_narrow(p->parent()))) continue;
            out.push_back(t);
        }
    }
    return out;
}

RatioWatcher::RatioWatcher(RatioKeyCellData* link, SubColumn* track) : SubColumnWatcher(track, 0, nullptr), link_(link) {}

RatioWatcher::~RatioWatcher() {
    if (link_ && link_->watcher_ == this) link_->watcher_ = nullptr;
}

void RatioWatcher::frames_changed(int a, int b) {
    if (link_) link_->source_changed(a, b);
}

void RatioWatcher::subcolumn_destroyed() {
    // The source is gone: the link must not read it again.
    RatioKeyCellData* link = link_;
    // Cleared first, so that the destructor run by the delete below does not reach back into the
    // link. The source's destructor walks a copied list and does not use this watcher after the
    // call, which lets the watcher delete itself.
    link_ = nullptr;
    if (link == nullptr) return;
    link->source_ = nullptr;
    link->watcher_ = nullptr;
    delete this;
}

RatioColumnData::RatioColumnData(QORIStream& in) : QORObject(in) {
    in >> offset >> factor;
    if (in.error() != 0) return;
    // Streams before version 119 name the source by column and track number, which resolve turns
    // into a pointer later. From 119 on the source is a reference that follows the owner.
    if (in.version() < 119) {
        long c = 0;
        long t = 0;
        in >> c >> t;
        column_number = static_cast<int>(c);
        track_number = static_cast<int>(t);
        if (in.error() != 0) return;
    }
    owner_ = read_owner_reference(in);
    if (in.error() != 0 || in.version() < 119) return;
    source_ = read_track_reference(in);
}

RatioColumnData::~RatioColumnData() { drop_watcher(); }

void RatioColumnData::drop_watcher() {
    SubColumnWatcher* w = watcher_;
    watcher_ = nullptr;
    delete w;
}

void RatioColumnData::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << offset << factor << static_cast<const QORObject*>(owner_) << static_cast<const QORObject*>(source_);
}

// The copy keeps the source but gets no watcher here, so attach must be called on it before it
// hears of changes.
RatioColumnData* RatioColumnData::clone_for(NumericSubColumn* owner) const {
    auto* c = new RatioColumnData();
    c->offset = offset;
    c->factor = factor;
    c->column_number = column_number;
    c->track_number = track_number;
    c->source_ = source_;
    c->owner_ = owner;
    return c;
}

// Looks up the column in the owner's sheet, then the track inside that column. Zero in either
// number means there is nothing to look up, and a failed step leaves source_ as it was. The
// watcher is not registered here.
void RatioColumnData::resolve() {
    if (column_number == 0 || track_number == 0 || owner_ == nullptr) return;
    auto* sheet = dynamic_cast<Column*>(owner_->xsheet());
    if (sheet == nullptr) return;
    auto* column = dynamic_cast<Column*>(sheet->find_sub_column(column_number));
    if (column == nullptr) return;
    auto* t = dynamic_cast<NumericSubColumn*>(column->find_sub_column(track_number));
    if (t == nullptr || t->components() != owner_->components()) return;
    const int code = t->type_code();
    if (code == 3 || code == 11 || code == 12 || code == 13 || code == 22) source_ = t;
}

void RatioColumnData::attach() {
    if (source_ == nullptr || owner_ == nullptr || watcher_ != nullptr) return;
    auto* w = new ColumnRatioWatcher(this, source_);
    source_->add_watcher(w);
    watcher_ = w;
}

// No key is rewritten, unlike in a key link; the owner just announces the same frames, which also
// carries the change to its own watchers.
void RatioColumnData::source_changed(int first, int last) {
    if (owner_) owner_->changed_range(first, last);
}

ColumnRatioWatcher::ColumnRatioWatcher(RatioColumnData* link, SubColumn* source)
    : SubColumnWatcher(source, 0, nullptr), link_(link) {}

ColumnRatioWatcher::~ColumnRatioWatcher() {
    if (link_ && link_->watcher_ == this) link_->watcher_ = nullptr;
}

void ColumnRatioWatcher::frames_changed(int a, int b) {
    if (link_) link_->source_changed(a, b);
}

void ColumnRatioWatcher::subcolumn_destroyed() {
    RatioColumnData* link = link_;
    link_ = nullptr;
    if (link == nullptr) return;
    link->source_ = nullptr;
    link->watcher_ = nullptr;
    delete this;
}
