// Helpers for the tests of the direct operation engines: destinations with
// guard bytes around their memory, and a run of one operation with the engines
// and again through the generic path on a copy of the same destination.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dg_test_support.h"
#include "DGImage.h"
#include "DGRegistry.h"
#include "DGTypes.h"

namespace dtest {

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0x5C;

// An image over memory with guard bytes before and after its raster.
class Guarded {
public:
    Guarded(int type, int width, int height) {
        DGImage probe(type, nullptr, width, height);
        size_ = static_cast<size_t>(probe.record().size_bytes);
        memory_.assign(size_ + 2 * kGuard, kGuardByte);
        image_ = std::make_unique<DGImage>(type, memory_.data() + kGuard, width, height);
    }
    DGImage& image() { return *image_; }
    DGBitmap& bitmap() { return image_->bitmap(); }
    uint8_t* data() { return memory_.data() + kGuard; }
    size_t size() const { return size_; }
    std::vector<uint8_t> bytes() const {
        return std::vector<uint8_t>(memory_.begin() + kGuard, memory_.begin() + kGuard + static_cast<long>(size_));
    }
    void set_bytes(const std::vector<uint8_t>& b) { std::memcpy(data(), b.data(), size_); }
    bool guards_intact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (memory_[i] != kGuardByte || memory_[kGuard + size_ + i] != kGuardByte) return false;
        return true;
    }

private:
    size_t size_ = 0;
    std::vector<uint8_t> memory_;
    std::unique_ptr<DGImage> image_;
};

// Random destination bytes that are valid pixels of the type: premultiplied
// for 4-byte layouts with alpha, anything for the others.
inline void fill_destination(DGImage& image, uint32_t seed) {
    const int t = image.type();
    if (t == DG_RGBA8) dgt::fill_premultiplied(image, seed);
    else dgt::fill_bytes(image, seed);
}

using Operation = std::function<void(DGImage& source, DGBitmap& dst)>;

struct Outcome {
    std::vector<uint8_t> engine, generic, before;
    bool guards = true;
};

// Runs op on two copies of the same random destination, with engines and with
// the generic path.
inline Outcome run_both(DGImage& source, int dst_type, int width, int height, const Operation& op, uint32_t seed,
                        bool filtered = false) {
    Outcome o;
    Guarded a(dst_type, width, height), b(dst_type, width, height);
    fill_destination(a.image(), seed);
    o.before = a.bytes();
    b.set_bytes(o.before);
    a.bitmap().set_filtered(filtered);
    b.bitmap().set_filtered(filtered);
    op(source, a.bitmap());
    {
        DGOpEngineBypass bypass;
        op(source, b.bitmap());
    }
    o.engine = a.bytes();
    o.generic = b.bytes();
    o.guards = a.guards_intact() && b.guards_intact();
    return o;
}

// Index of the first differing byte, or -1.
inline long first_difference(const std::vector<uint8_t>& x, const std::vector<uint8_t>& y) {
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i]) return static_cast<long>(i);
    return x.size() == y.size() ? -1 : static_cast<long>(std::min(x.size(), y.size()));
}

// Placements that clip at every edge of a w x h destination for a source of
// sw x sh, plus one inside and one wholly outside.
struct Place {
    int x, y;
};
inline std::vector<Place> edge_placements(int w, int h, int sw, int sh) {
    return {{2, 1},           {-sw / 2, 1},      {w - sw / 2, 1}, {1, -sh / 2},  {1, h - sh / 2},
            {-sw / 2, -sh / 2}, {w - 2, h - 2}, {-sw - 3, 0},   {w + 1, h + 1}, {(w - sw) / 2, (h - sh) / 2}};
}

// While alive, the variant-1 (preferred) engine of a pair, if any, is out of the
// table, so that the lookup finds the plain variant-0 engine under test.
class PlainEngineOnly {
public:
    PlainEngineOnly(int destination_type, int source_type)
        : preferred_(dg_op_registration(1, destination_type, source_type)) {
        if (preferred_) remove_op_engine(*preferred_);
    }
    ~PlainEngineOnly() {
        if (preferred_) register_op_engine(*preferred_);
    }
    PlainEngineOnly(const PlainEngineOnly&) = delete;
    PlainEngineOnly& operator=(const PlainEngineOnly&) = delete;

private:
    const DGOpRegistration* preferred_;
};

// Named operations over a placement, for tables of cases.
struct NamedOp {
    std::string name;
    Operation op;
};

}  // namespace dtest
