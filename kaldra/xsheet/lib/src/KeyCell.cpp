/*
 * Holds a key, the run of frames after it and the cells computed up to the next key. cell_at_frame
 * answers with the key, an in-between or null, depending on the interpolation mode and the stored
 * length. In-betweens are made on demand and cached in one of two lists, picked by the mid-frame
 * setting, until flush_inbetweens empties both. Edits are noted in SheetEdits, and changed frames
 * are reported to the sub-column.
 */
#include "KeyCell.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "BaseCellList.h"
#include "CellData.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Fairing.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetEdits.h"
#include "SubColumn.h"

QOR_DEFINE_CLASS(KeyCell, "BaseCell", -1)

KeyCell::KeyCell(SubColumn* subcolumn, int frame, int id) : BaseCell(frame, id), subcolumn_(subcolumn) {}

// The sub-column and the cached in-betweens are not taken over, so a copy needs set_subcolumn
// before it belongs to a track. The fairing is duplicated because each key deletes its own.
KeyCell::KeyCell(const KeyCell& other)
    : BaseCell(other),
      length_(other.length_),
      hold_length_(other.hold_length_),
      mode_(other.mode_),
      step_(other.step_) {
    if (other.fairing_) {
        fairing_ = new Fairing(other.fairing_->length());
        other.fairing_->copy_to(*fairing_);
    }
}

KeyCell::KeyCell(QORIStream& in) : BaseCell(in) {
    if (in.error() != 0) return;
    in >> length_ >> hold_length_ >> mode_ >> step_;
    if (in.error() != 0) return;
    // Frames and lengths stay within the longest sheet, so frame sums cannot overflow.
    if (mode_ < kKeyInterpolate || mode_ > kKeyOwnFrame || length_ < 0 || length_ > kMaxSheetFrames ||
        hold_length_ < -1 || hold_length_ > kMaxSheetFrames || frame() < -1 || frame() > kMaxSheetFrames) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    QORObject* ob = in.read_object(Fairing::descriptor());
    if (ob == nullptr) return;
    auto* f = dynamic_cast<Fairing*>(ob);
    // A back reference is an object held elsewhere, so it is refused but not deleted. An object of
    // the wrong class that was first read here has no other owner and is deleted.
    if (f == nullptr || in.last_read_was_back_reference()) {
        if (!in.last_read_was_back_reference()) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    fairing_ = f;
    if (step_ > 0) fairing_->set_step(step_);
}

KeyCell::~KeyCell() {
    for (BaseCellList* cache : inbetweens_) delete cache;
    delete fairing_;
}

void KeyCell::storer(QOROStream& out) const {
    BaseCell::storer(out);
    out << length_ << hold_length_ << mode_ << step_ << static_cast<const QORObject*>(fairing_);
}

void KeyCell::set_subcolumn(SubColumn* s) {
    subcolumn_ = s;
    SheetEdits::note();
}

void KeyCell::set_stored_length(int n) {
    length_ = n;
    SheetEdits::note();
}

KeyCell* KeyCell::next_key() const { return static_cast<KeyCell*>(next()); }
KeyCell* KeyCell::previous_key() const { return static_cast<KeyCell*>(previous()); }

void KeyCell::changed() {
    BaseCell::changed();
    if (subcolumn_) subcolumn_->refresh();
}

int KeyCell::match_text(const QORString& text, int frame, int flags) const {
    if ((flags & kSearchForward) != 0 && this->frame() < frame) return 0;
    return BaseCell::match_text(text, frame, flags);
}

// The last key has nothing to interpolate towards and reports hold, while mode_ keeps the setting.
// Once a later key follows, it interpolates again without an edit.
int KeyCell::interpolation_mode() const {
    return mode_ == kKeyInterpolate && next() == nullptr ? kKeyHold : mode_;
}

// Counts the frames after the key's own. A key at 3 with the next at 8 gives 4; a last key at 3 on
// a sheet of 10 frames holds for 7.
int KeyCell::natural_length() const {
    if (next()) return next()->frame() - frame() - 1;
    if (interpolation_mode() == kKeyHold && subcolumn_) return subcolumn_->frame_count() - frame();
    return 0;
}

void KeyCell::update_length() {
    const int old = length_;
    const int mode = interpolation_mode();
    if (mode == kKeyOwnFrame)
        length_ = 0;
    else
        length_ = natural_length();
    // A held last key beyond the sheet's end gives a negative run: at 12 of 10 frames it is -2.
    if (length_ < 0) length_ = 0;
    // A negative hold_length_ means no limit of its own, so the natural length stands.
    if (mode == kKeyHold && hold_length_ >= 0 && length_ > hold_length_) length_ = hold_length_;
    if (length_ != old) {
        SheetEdits::note();
        changed();
        if (fairing_) fairing_->set_length(length_);
    }
    if (subcolumn_) {
        // Only the frames gained are reported: for a key at 5 growing from 3 to 6, those are 9 to
        // 11.
        if (length_ > old)
            subcolumn_->changed_range(frame() + old + 1, frame() + length_);
        else if (length_ < old - 1)
            subcolumn_->changed_range(frame() + length_ + 1, frame() + old);
    }
}

// Callers pass a frame at or after the key's; earlier ones are not tested for. Under mid-frame
// sampling an interpolating key answers for its own frame with in-between 0 instead of itself.
BaseCell* KeyCell::cell_at_frame(int f) {
    const int mode = interpolation_mode();
    if (f == frame()) {
        if (mode != kKeyInterpolate || !fairing_mid_frame()) return this;
    }
    if (f > frame() + length_) return nullptr;
    if (mode != kKeyInterpolate || next() == nullptr) return mode == kKeyHold ? this : nullptr;
    return inbetween_cell(f - frame());
}

// Gives the range of frames around f that show the same thing as f; first above last means no such
// range is known. A held key at 3 with length 2 and the next key at 9 gives 3 to 5 for f = 4, and
// the blank frames 6 to 8 for f = 7.
void KeyCell::shown_span(int f, int& first, int& last) const {
    const int mode = interpolation_mode();
    // Wide: a stored length may be anything.
    const long long end = static_cast<long long>(frame()) + length_;
    const int before_next = next() != nullptr ? next()->frame() - 1 : std::numeric_limits<int>::max();
    first = 1;
    last = 0;
    // Another key at f or before: which one a look-up finds is not settled.
    if (f < frame() || before_next < f) return;
    if (mode == kKeyInterpolate) {
        // Past the in-betweens nothing is shown; the key's own frame follows
        // the mid-frame setting.
        if (f > end && f > frame()) {
            first = static_cast<int>(std::max<long long>(end, frame()) + 1);
            last = before_next;
        }
        return;
    }
    // The last frame showing the key: its own, or to its end when held.
    int shown = frame();
    if (mode == kKeyHold && end > frame()) shown = static_cast<int>(std::min<long long>(end, before_next));
    if (f <= shown) {
        first = frame();
        last = shown;
    } else {
        first = shown + 1;
        last = before_next;
    }
}

BaseCell* KeyCell::inbetween_cell(int k) {
    if (BaseCell* c = inbetween_at(k)) return c;
    BaseCell* c = make_inbetween(k);
    add_inbetween(c);
    return c;
}

// The same offset has a different value under mid-frame sampling, so each setting has its own list
// and switching needs no flush.
BaseCellList*& KeyCell::inbetween_cache() const { return inbetweens_[fairing_mid_frame() ? 1 : 0]; }

BaseCellList* KeyCell::inbetweens() const {
    BaseCellList*& cache = inbetween_cache();
    if (cache == nullptr) cache = new BaseCellList();
    return cache;
}

// Looks without creating a list; inbetweens allocates one only when a cell is to be added.
BaseCell* KeyCell::inbetween_at(int k) {
    BaseCellList* cache = inbetween_cache();
    return cache ? cache->at(k) : nullptr;
}

void KeyCell::add_inbetween(BaseCell* cell) {
    if (cell == nullptr) return;
    inbetweens()->insert(cell);
}

BaseCell* KeyCell::make_inbetween(int k) { return new InbetweenCell(this, k); }

void KeyCell::set_interpolation_mode(int m) {
    if (m == mode_) {
        changed();
        return;
    }
    // Flushing comes before update_length so that the old run, still in length_, is the one
    // reported.
    if (mode_ == kKeyInterpolate) flush_inbetweens();
    mode_ = m;
    SheetEdits::note();
    if (m == kKeyInterpolate && fairing_ == nullptr) fairing_ = new Fairing(length_);
    // A key made but not yet placed has frame -1 and no run to measure.
    if (frame() < 1) return;
    update_length();
    const int n = next() ? next()->frame() : -1;
    if (n > frame() + 1 && subcolumn_) subcolumn_->changed_range(frame() + 1, n - 1);
    changed();
}

// The key's own frame is reported separately, because flush_inbetweens covers only the frames
// after it.
void KeyCell::retime() {
    SheetEdits::note();
    if (subcolumn_) subcolumn_->changed_at(frame());
    flush_inbetweens();
    if (subcolumn_) subcolumn_->refresh();
}

// Deletes the cells themselves, so in-betweens obtained earlier from cell_at_frame must not be
// used after this.
void KeyCell::flush_inbetweens() {
    for (BaseCellList* cache : inbetweens_)
        if (cache) cache->delete_all();
    if (length_ > 0 && subcolumn_) subcolumn_->changed_range(frame() + 1, frame() + length_);
}

// Without a fairing the ratio is 0, which keeps in-betweens at this key's value.
double KeyCell::ratio_at(int k) const { return fairing_ ? fairing_->inq_value(k) : 0.0; }

// Takes ownership of f; passing the fairing already held keeps it alive.
void KeyCell::set_fairing(Fairing* f) {
    SheetEdits::note();
    if (f != fairing_) delete fairing_;
    fairing_ = f;
    changed();
}

// A request equal to the natural length is stored as -1, so the hold keeps following the next key
// when that moves. With a natural length of 4, asking for 4 stores -1 and asking for 2 stores 2.
// Zero turns the key into one shown on its own frame only.
void KeyCell::set_hold_length(int n) {
    SheetEdits::note();
    if (n != 0) {
        hold_length_ = n == natural_length() ? -1 : n;
    } else {
        hold_length_ = -1;
        mode_ = kKeyOwnFrame;
    }
    changed();
    flush_inbetweens();
    update_length();
}

void KeyCell::set_step(int n) {
    if (n == step_) return;
    step_ = n;
    SheetEdits::note();
    flush_inbetweens();
    if (KeyCell* p = previous_key()) p->flush_inbetweens();
    if (fairing_) fairing_->set_step(n);
    changed();
}

// Returns whether anything changed. The mode goes first because setting it may create a fairing,
// which the later steps then match to the other key's or remove.
bool KeyCell::copy_timing(const KeyCell& other) {
    SheetEdits::note();
    bool any = false;
    if (other.mode_ != mode_ && allows_interpolation(other.mode_)) {
        set_interpolation_mode(other.mode_);
        any = true;
    }
    if (other.step_ != step_) {
        set_step(other.step_);
        any = true;
    }
    if (fairing_ && other.fairing_ == nullptr) {
        delete fairing_;
        fairing_ = nullptr;
        any = true;
    } else if (fairing_ == nullptr && other.fairing_) {
        fairing_ = new Fairing(length_);
        any = true;
    }
    if (fairing_ && other.fairing_ && !fairing_->inq_equal(*other.fairing_)) {
        other.fairing_->copy_to(*fairing_);
        // The copied curve is fitted to this key's own run and step, as the length is not part of
        // what is copied.
        fairing_->set_length(length_);
        fairing_->set_step(step_);
        flush_inbetweens();
        changed();
        return true;
    }
    return any;
}

// True for the stepped frame whose ratio is nearest to one half, the earlier one winning a tie.
// With step 1 and ratios 0.25 and 0.75, offset 1 is chosen and 2 is not. Missing neighbours count
// as -1 and 2, farther from the middle than any ratio between 0 and 1.
bool KeyCell::is_middle_inbetween(int k) const {
    if (step_ <= 0 || k % step_ != 0 || k < 1 || k > length_) return false;
    const double v = ratio_at(k);
    const double p = k - step_ >= 1 ? ratio_at(k - step_) : -1.0;
    const double n = k + step_ <= length_ ? ratio_at(k + step_) : 2.0;
    return std::fabs(v - 0.5) < std::fabs(p - 0.5) && std::fabs(n - 0.5) >= std::fabs(v - 0.5);
}

// The cell's frame is the offset k from the key, not a sheet frame. The ratio is fixed here, so a
// later change of timing needs a new cell.
InbetweenCell::InbetweenCell(KeyCell* key, int k) : BaseCell(k, 0), key_(key), ratio_(key ? key->ratio_at(k) : 0.0) {}

InbetweenCell::~InbetweenCell() = default;

// Data is built on first request, which lets make_data be overridden; a constructor could not
// reach the derived version.
CellData* InbetweenCell::data() {
    if (stored_data() == nullptr) set_data(make_data());
    return stored_data();
}

CellData* InbetweenCell::make_data() { return new CellData(this); }
