// The colour models of one drawing or lookup by model number, through which a
// 16-bit colour code (model number, slot) names one slot; and the reference to
// one slot of a template.
#pragma once
#include <cstdint>

#include "PalTemplate.h"

class PalLColRef {
public:
    PalLColRef() = default;
    PalLColRef(PalTemplate* t, int slot) : template_(t), slot_(static_cast<std::uint8_t>(slot)) {}
    bool is_valid() const { return template_ && template_->has_slot(slot_); }
    const PalLColInfo& inq_info() const;
    QORString inq_name() const { return inq_info().name(); }
    VisAttAbility inq_ability() const { return inq_info().ability(); }
    PalTemplate* palette_template() const { return template_; }
    int slot() const { return slot_; }

private:
    PalTemplate* template_ = nullptr;
    std::uint8_t slot_ = 0;
};

// The shared info of an absent slot: "***ERROR***", no abilities.
const PalLColInfo& error_slot_info();

class PalTemplateTable {
public:
    PalTemplateTable() { clear(); }
    void clear();
    void set(int number, PalTemplate* t);
    void remove(int number);
    PalTemplate* at(int number) const { return number >= 0 && number < 256 ? entries_[number] : nullptr; }
    int count() const { return count_; }
    int index_of(const PalTemplate* t) const;
    // 255 for a template not in the table.
    int model_number(const PalTemplate* t) const;
    std::uint16_t code(const PalTemplate* t, int slot) const {
        return static_cast<std::uint16_t>((model_number(t) << 8) | (slot & 0xff));
    }
    PalLColRef ref(int code) const {
        const unsigned c = static_cast<std::uint16_t>(code);
        return PalLColRef(entries_[c >> 8], static_cast<int>(c & 0xff));
    }

private:
    PalTemplate* entries_[256];
    int count_ = 0;
};

// Visits the non-null entries in increasing number, stopping after count of them.
class PalTemplateTableIterator {
public:
    explicit PalTemplateTableIterator(const PalTemplateTable& t) : table_(&t) { seek(0); }
    bool valid() const { return number_ < 256 && visited_ <= table_->count() && visited_ > 0; }
    void next() {
        if (visited_ >= table_->count()) {
            number_ = 256;
            return;
        }
        seek(number_ + 1);
    }
    int number() const { return number_; }
    PalTemplate* current() const { return valid() ? table_->at(number_) : nullptr; }

private:
    void seek(int from) {
        number_ = from;
        while (number_ < 256 && !table_->at(number_)) ++number_;
        if (number_ < 256) ++visited_;
    }
    const PalTemplateTable* table_;
    int number_ = 0;
    int visited_ = 0;
};
