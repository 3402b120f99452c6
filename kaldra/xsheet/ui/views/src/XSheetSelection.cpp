/*
 * Holds the selected items of an x-sheet and edits the selected keys together. The base class
 * keeps the item list and its count and tells the view's host of changes; KeySelection adds a
 * second list with just the keys, so both must be updated in step. From those keys it derives a
 * summary and, on demand, one common timing curve that is cached until marked dirty. Edits run
 * through edit_keys(), which records a change for each affected key and commits them together.
 */
#include "XSheetSelection.h"

#include <algorithm>
#include <cmath>

#include "Fairing.h"
#include "GraphicCanvas.h"
#include "KeyTimingUndo.h"
#include "QORMessage.h"
#include "XSheet.h"
#include "KeyCell.h"
#include "SubColumnView.h"
#include "XSheetViewHost.h"

namespace {

// The callback must not add or remove keys, since that would invalidate the vector being walked.
template <class F>
void for_each_key(const std::vector<KeyCell*>& keys, F f) {
    for (KeyCell* k : keys) f(*k);
}

}  // namespace

XSheetSelection::~XSheetSelection() = default;

bool XSheetSelection::contains(const QORObject* item) const { return items_.find_link(item) != nullptr; }

void XSheetSelection::add(QORObject* item) {
    items_.append(item);
    ++count_;
    changed();
}

// The host is told even when the item was not in the list; only the count depends on it.
void XSheetSelection::remove(QORObject* item) {
    if (items_.find_link(item) != nullptr) {
        items_.remove(item);
        --count_;
    }
    changed();
}

void XSheetSelection::changed() {
    if (XSheetViewHost* host = owner_ != nullptr ? owner_->inq_host() : nullptr) host->selection_changed();
}

KeySelection::KeySelection(SubColumnView* owner) : XSheetSelection(owner), curve_(std::make_unique<Fairing>(0)) {}

KeySelection::~KeySelection() = default;

void KeySelection::add(QORObject* item) {
    // Told once here which items are keys, so that the walks below need not ask.
    if (auto* k = dynamic_cast<KeyCell*>(item)) keys_.push_back(k);
    XSheetSelection::add(item);
}

void KeySelection::remove(QORObject* item) {
    if (contains(item)) {
        const auto at = std::find(keys_.begin(), keys_.end(), item);
        if (at != keys_.end()) keys_.erase(at);
    }
    XSheetSelection::remove(item);
}

void KeySelection::changed() {
    curve_dirty_ = true;
    XSheetSelection::changed();
}

// Null when no selected key interpolates with a curve of its own. Otherwise the result belongs to
// the selection and is overwritten by the next rebuild, so callers that need it longer must copy
// it.
Fairing* KeySelection::common_curve() {
    if (curve_dirty_) {
        int considered = 0;
        long span = 0;
        for_each_key(keys_, [&](KeyCell& k) {
            if (k.mode() != kKeyInterpolate || k.fairing() == nullptr) return;
            // The first key gives the shape; the others add only their length to the average.
            if (considered == 0) k.fairing()->copy_to(*curve_);
            span += k.fairing()->length();
            ++considered;
        });
        curve_valid_ = considered > 0;
        if (curve_valid_) {
            const int samples = common_samples();
            curve_->set_step(samples > 0 ? samples : 1);
            // Adding 0.5 before floor() rounds to the nearest frame: lengths 10 and 13 average
            // 11.5 and give 12.
            curve_->set_length(static_cast<int>(std::floor(static_cast<double>(span) / considered + 0.5)));
            curve_->set_multiple_keys(considered > 1);
        }
        curve_dirty_ = false;
    }
    return curve_valid_ ? curve_.get() : nullptr;
}

// Folds all keys into one answer. Differing modes give state 3 and differing steps give samples 0,
// so steps 2, 2, 4 report 0. A mode is available if at least one key allows it. An empty selection
// gives state 3 and samples 0.
KeySelection::Summary KeySelection::summary() const {
    Summary out;
    // Both start values mean that no key has been seen yet.
    int state = -1, samples = -2;
    for_each_key(keys_, [&](KeyCell& k) {
        const int m = k.mode();
        if (state == -1) state = m;
        else if (state != m) state = 3;
        const int step = k.step();
        if (samples == -2) samples = step;
        else if (samples != step) samples = 0;
        for (int mode = 0; mode < 3; ++mode) out.available[mode] = out.available[mode] || k.allows_interpolation(mode);
    });
    out.state = state < 0 || state > 2 ? 3 : state;
    out.samples = samples <= 0 ? 0 : samples;
    return out;
}

int KeySelection::common_interpolation_state() const { return summary().state; }

bool KeySelection::interpolation_available(int mode) const {
    return mode >= 0 && mode < 3 ? summary().available[mode] : false;
}

int KeySelection::common_samples() const { return summary().samples; }

namespace {

// The sheet that records the keys' edits; null when the owner shows none.
XSheet* sheet_of(SubColumnView* owner) {
    return owner != nullptr ? dynamic_cast<XSheet*>(owner->subcolumn()) : nullptr;
}

// The rows of the key's frames on the canvas.
void damage_key(SubColumnView* owner, KeyCell& k) {
    SubColumnView* view = SubColumnView::view_of(k.subcolumn());
    GraphicCanvas* canvas = owner != nullptr ? owner->inq_canvas() : nullptr;
    if (view == nullptr || canvas == nullptr) return;
    QORRectangle first, last;
    view->inq_row_rect(first, k.frame());
    // The first and last rows are enough, as their union covers those between; max() keeps a
    // negative length from reaching above the key.
    view->inq_row_rect(last, k.frame() + std::max(k.length(), 0));
    canvas->damage_rect(first.united(last));
}

// make() returns a new change, or null to skip the key. Each change is toggled before the sheet
// takes the pointer, and a single commit after the walk puts them all under one message.
template <class Make>
void edit_keys(KeySelection& s, const char* step, Make make) {
    XSheet* sheet = sheet_of(s.owner());
    if (sheet == nullptr) return;
    for_each_key(s.keys(), [&](KeyCell& k) {
        Change* c = make(k);
        if (c == nullptr) return;
        c->toggle();
        sheet->add_change(c);
        damage_key(s.owner(), k);
    });
    sheet->commit_changes(QORMessage(step));
}

}  // namespace

void KeySelection::set_interpolation(int mode) {
    edit_keys(*this, "xsheet/UndoInterpChange", [mode](KeyCell& k) -> Change* {
        // Only in-between, hold and blank are modes; any other value sets no key.
        if (mode < kKeyInterpolate || mode > kKeyOwnFrame) return nullptr;
        if (k.mode() == mode || !k.allows_interpolation(mode)) return nullptr;
        return new KeyTimingUndo(&k, KeyTimingUndo::kMode, mode);
    });
    // A key's mode decides whether it counts in the common curve, and this edit does not pass
    // through changed().
    curve_dirty_ = true;
}

void KeySelection::apply_curve() {
    Fairing* curve = common_curve();
    if (curve == nullptr) return;
    // A copy, so that a rebuild of the shared curve during the edits cannot alter what later keys
    // receive.
    const Fairing common(*curve);
    edit_keys(*this, "xsheet/UndoChangeTiming", [&common](KeyCell& k) -> Change* {
        return k.mode() == kKeyInterpolate ? new KeyTimingUndo(&k, common) : nullptr;
    });
}

void KeySelection::set_samples(int n) {
    if (n <= 0) return;
    edit_keys(*this, "xsheet/UndoChangeSampleRate",
              [n](KeyCell& k) -> Change* { return new KeyTimingUndo(&k, KeyTimingUndo::kSampling, n); });
    // The common curve takes its step from the keys' samples, so it has to be rebuilt.
    curve_dirty_ = true;
}
