#include "CellViewIndex.h"

#include <cstdint>
#include <utility>

std::size_t CellViewIndex::home(const BaseCell* cell) const {
    // Fibonacci hashing of the address: heap blocks differ in their middle bits.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cell));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

std::size_t CellViewIndex::probe(const BaseCell* cell) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(cell);
    while (slots_[i].cell != nullptr && slots_[i].cell != cell) i = (i + 1) & mask;
    return i;
}

KeyCellView* CellViewIndex::find(const BaseCell* cell) const {
    if (used_ == 0 || cell == nullptr) return nullptr;
    return slots_[probe(cell)].view;
}

void CellViewIndex::set(const BaseCell* cell, KeyCellView* view) {
    if (cell == nullptr) return;
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot& s = slots_[probe(cell)];
    if (s.cell == nullptr) ++used_;
    s.cell = cell;
    s.view = view;
}

void CellViewIndex::erase(const BaseCell* cell, const KeyCellView* view) {
    if (used_ == 0 || cell == nullptr) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = probe(cell);
    if (slots_[hole].cell == nullptr || slots_[hole].view != view) return;
    slots_[hole] = Slot{};
    --used_;
    // Later members of the run that could sit in the hole move back into it,
    // so that every lookup still meets its cell before an empty slot.
    for (std::size_t i = (hole + 1) & mask; slots_[i].cell != nullptr; i = (i + 1) & mask) {
        const std::size_t want = home(slots_[i].cell);
        // Movable when its home does not lie cyclically within (hole, i].
        const bool stays = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
        if (stays) continue;
        slots_[hole] = slots_[i];
        slots_[i] = Slot{};
        hole = i;
    }
}

void CellViewIndex::clear() {
    slots_.clear();
    used_ = 0;
}

void CellViewIndex::grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old)
        if (s.cell != nullptr) {
            slots_[probe(s.cell)] = s;
            ++used_;
        }
}
