/*
 * Keeps templates under numbers 0 to 255 with a count of the filled entries, and resolves a slot
 * reference through its template.
 */
#include "PalTemplateTable.h"

const PalLColInfo& PalLColRef::inq_info() const {
    if (!template_) return error_slot_info();
    return template_->inq_info(slot_);
}

void PalTemplateTable::clear() {
    for (auto& e : entries_) e = nullptr;
    count_ = 0;
}

void PalTemplateTable::set(int number, PalTemplate* t) {
    if (number < 0 || number > 255) return;
    if (!t) {
        remove(number);
        return;
    }
    // Counts only an entry that was empty, so replacing a template leaves count_ unchanged.
    if (!entries_[number]) ++count_;
    entries_[number] = t;
}

void PalTemplateTable::remove(int number) {
    if (number < 0 || number > 255) return;
    if (entries_[number]) --count_;
    entries_[number] = nullptr;
}

int PalTemplateTable::index_of(const PalTemplate* t) const {
    if (!t) return -1;
    for (int i = 0; i < 256; ++i)
        if (entries_[i] == t) return i;
    return -1;
}

int PalTemplateTable::model_number(const PalTemplate* t) const {
    const int i = index_of(t);
    // 255 also stands for "not in the table", so it does not prove an entry.
    return i < 0 ? 255 : i;
}
