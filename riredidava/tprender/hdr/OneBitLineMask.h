// The pixels of one row that a line effect touched, as sorted [start, end)
// pairs, and the ring of such rows that trails the effect's convolution.
#pragma once
#include <vector>

class OneBitLineMask {
public:
    void clear() { bounds_.clear(); }
    // Union with [a, b) (touching pairs merge) when set, removal otherwise.
    void add(int a, int b, bool set = true);
    void clip(int a, int b);
    int pair_count() const { return static_cast<int>(bounds_.size() / 2); }
    const std::vector<int>& bounds() const { return bounds_; }

private:
    std::vector<int> bounds_;
};

class LineMaskRing {
public:
    explicit LineMaskRing(int r) : masks_(static_cast<std::size_t>(r + 1)) {}
    void advance() {
        pos_ = (pos_ + 1) % static_cast<int>(masks_.size());
        masks_[static_cast<std::size_t>(pos_)].clear();
    }
    OneBitLineMask& current() { return masks_[static_cast<std::size_t>(pos_)]; }
    OneBitLineMask& oldest() { return masks_[static_cast<std::size_t>((pos_ + 1) % static_cast<int>(masks_.size()))]; }

private:
    std::vector<OneBitLineMask> masks_;
    int pos_ = 0;
};
