// Which colour model each of a drawing's 8-bit model slots refers to, with a
// flag per slot. Slot 255 is never used; slot 0 is filled only by assignment.
#pragma once
#include <cstdint>

#include "DirtyableOb.h"

class ColModMap : public DirtyableOb {
    QOR_DECLARE_CLASS(ColModMap)
public:
    static constexpr int kFree = -1;
    static constexpr int kNoSlot = 255;

    ColModMap();
    // Entries (model, slot, flag) until a model of -1. A slot outside 0 .. 255
    // fails the stream and leaves every slot free.
    explicit ColModMap(QORIStream& in);
    void storer(QOROStream& out) const override;

    // The slot is taken modulo 256; marks the map dirty.
    void set_slot(int slot, int model, int flag);
    // The lowest free slot from 1 to 254 gets the model; kNoSlot, with nothing
    // stored, when they are all taken.
    int add_model(int model, int flag);
    int model(int slot) const { return models_[slot & 0xff]; }
    int flag(int slot) const { return flags_[slot & 0xff]; }

    // The used slots 0 .. 254 in increasing order.
    class Iterator {
    public:
        explicit Iterator(const ColModMap& map) : map_(map) { start(); }
        void start();
        bool valid() const { return slot_ < kNoSlot; }
        void next();
        int slot() const { return slot_; }

    private:
        void skip_free();
        const ColModMap& map_;
        int slot_ = 0;
    };

private:
    std::int32_t models_[256];
    std::uint8_t flags_[256];
};
