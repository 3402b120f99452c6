#include "RetimeKeysUndo.h"

#include <algorithm>

#include "IntBuffer.h"
#include "SlotList.h"
#include "SubColumn.h"
#include "SubColumnView.h"

namespace {

// Sized once and copied whole, rather than grown an int at a time.
void fill(IntBuffer& out, const std::vector<int>& frames) {
    while (out.capacity < frames.size())
        if (!out.grow()) return;
    std::copy(frames.begin(), frames.end(), out.data);
    out.length = static_cast<unsigned>(frames.size());
}

}  // namespace

RetimeKeysUndo::RetimeKeysUndo(SubColumnView* view, const std::vector<int>& before, const std::vector<int>& after)
    : Change(true), view_(view) {
    fill(before_, before);
    fill(after_, after);
}

void RetimeKeysUndo::move(const IntBuffer& from, const IntBuffer& to) {
    SubColumn* s = view_ != nullptr ? view_->subcolumn() : nullptr;
    if (s == nullptr) return;
    // One notice per run of changed frames, not one per key.
    s->begin_batch();
    s->move_keys(from, to);
    s->refresh();
    s->end_batch();
    view_->refresh();
}

void MoveKeysUndo::move(int at, int by) {
    SubColumn* s = view_ != nullptr ? view_->subcolumn() : nullptr;
    if (s == nullptr) return;
    SlotList frames;
    for (int f : frames_) frames.add_slot(f + at);
    s->begin_batch();
    s->shift_keys(frames, by);
    s->refresh();
    s->end_batch();
    view_->refresh();
}
