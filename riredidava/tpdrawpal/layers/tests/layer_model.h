// Test helpers: a dense pixel model of one-bit layers, the check of the row
// invariants, and a layer that stores arbitrary integers as its body.
#pragma once
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "DrawOneBitRLERunArray.h"
#include "QOROStream.h"

using Dense = std::vector<std::vector<int>>;

inline Dense dense_of(const DrawOneBitRLERunArray& l) {
    Dense d;
    for (int y = 0; y < l.inq_height(); ++y) {
        std::vector<int> row;
        int v = 0;
        for (std::uint16_t len : l.line_row(y)->run_lengths()) {
            row.insert(row.end(), len, v);
            v ^= 1;
        }
        d.push_back(row);
    }
    return d;
}

// Alternating runs, a zero-length run only first, lengths summing to the width.
inline ::testing::AssertionResult rows_well_formed(const DrawOneBitRLERunArray& l) {
    const int w = l.inq_width() == 0 ? 1 : l.inq_width();
    for (int y = 0; y < l.inq_height(); ++y) {
        const auto runs = l.line_row(y)->run_lengths();
        long sum = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (runs[i] == 0 && i != 0) return ::testing::AssertionFailure() << "empty run inside row " << y;
            sum += runs[i];
        }
        if (runs.empty() || sum != w) return ::testing::AssertionFailure() << "row " << y << " sums to " << sum;
        if (l.line_row(y)->length() != static_cast<std::uint32_t>(w)) return ::testing::AssertionFailure() << "length";
    }
    return ::testing::AssertionSuccess();
}

// Writes under the one-bit layer's class name a body of the given integers.
class RawOneBitLayer : public DrawOneBitRLERunArray {
public:
    RawOneBitLayer(IntRect bounds, std::vector<int> body)
        : DrawOneBitRLERunArray(1, 1, 0), stored_bounds(bounds), ints(std::move(body)) {}
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out.store(stored_bounds);
        for (int i : ints) out << i;
    }
    IntRect stored_bounds;
    std::vector<int> ints;
};

// IntRect of width w and height h at the origin.
inline IntRect rect_wh(int w, int h) { return IntRect(h, 0, 0, w); }
