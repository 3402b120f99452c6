#include "RetimeKeysUndo.h"

#include "IntBuffer.h"
#include "SlotList.h"
#include "SubColumn.h"
#include "SubColumnView.h"

RetimeKeysUndo::RetimeKeysUndo(SubColumnView* view, const std::vector<int>& before, const std::vector<int>& after)
    : Change(true), view_(view) {
    for (int f : before) before_.append(f);
    for (int f : after) after_.append(f);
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
