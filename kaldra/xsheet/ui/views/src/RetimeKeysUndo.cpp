#include "RetimeKeysUndo.h"

#include "IntBuffer.h"
#include "SlotList.h"
#include "SubColumn.h"
#include "SubColumnView.h"

void RetimeKeysUndo::move(const std::vector<int>& from, const std::vector<int>& to) {
    SubColumn* s = view_ != nullptr ? view_->subcolumn() : nullptr;
    if (s == nullptr) return;
    IntBuffer a, b;
    for (int f : from) a.append(f);
    for (int f : to) b.append(f);
    // One notice per run of changed frames, not one per key.
    s->begin_batch();
    s->move_keys(a, b);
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
