#include "XSheetSelection.h"

#include <cmath>

#include "Fairing.h"
#include "KeyCell.h"
#include "SubColumnView.h"
#include "XSheetViewHost.h"

namespace {

template <class F>
void for_each_key(const QORLinkedList& items, F f) {
    for (QORLinkOb* l = items.head(); l != nullptr; l = l->next())
        if (auto* k = dynamic_cast<KeyCell*>(l->object())) f(*k);
}

}  // namespace

XSheetSelection::~XSheetSelection() = default;

bool XSheetSelection::contains(const QORObject* item) const { return items_.find_link(item) != nullptr; }

void XSheetSelection::add(QORObject* item) {
    items_.append(item);
    ++count_;
    changed();
}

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

void KeySelection::changed() {
    curve_dirty_ = true;
    XSheetSelection::changed();
}

Fairing* KeySelection::common_curve() {
    if (curve_dirty_) {
        int considered = 0;
        long span = 0;
        for_each_key(items(), [&](KeyCell& k) {
            if (k.mode() != kKeyInterpolate || k.fairing() == nullptr) return;
            if (considered == 0) k.fairing()->copy_to(*curve_);
            span += k.fairing()->length();
            ++considered;
        });
        curve_valid_ = considered > 0;
        if (curve_valid_) {
            const int samples = common_samples();
            curve_->set_step(samples > 0 ? samples : 1);
            curve_->set_length(static_cast<int>(std::floor(static_cast<double>(span) / considered + 0.5)));
            curve_->set_multiple_keys(considered > 1);
        }
        curve_dirty_ = false;
    }
    return curve_valid_ ? curve_.get() : nullptr;
}

int KeySelection::common_interpolation_state() const {
    int state = -1;
    for_each_key(items(), [&](KeyCell& k) {
        const int m = k.mode();
        if (state == -1) state = m;
        else if (state != m) state = 3;
    });
    return state < 0 || state > 2 ? 3 : state;
}

bool KeySelection::interpolation_available(int mode) const {
    bool any = false;
    for_each_key(items(), [&](KeyCell& k) { any = any || k.allows_interpolation(mode); });
    return any;
}

int KeySelection::common_samples() const {
    int samples = -2;
    for_each_key(items(), [&](KeyCell& k) {
        const int s = k.step();
        if (samples == -2) samples = s;
        else if (samples != s) samples = 0;
    });
    return samples <= 0 ? 0 : samples;
}
