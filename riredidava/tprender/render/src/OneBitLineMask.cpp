/*
 * Keeps a line's set pixels as a flat list of half-open [start, end) pairs, ascending and
 * disjoint. Each edit builds a new list in one pass and swaps it in.
 */
#include "OneBitLineMask.h"

#include <algorithm>

#include "ProgramError.h"

namespace {
constexpr const char* kSource = "riredidava\\tprender\\render\\src\\OneBitLineMask";
}

void OneBitLineMask::add(int a, int b, bool set) {
    if (a >= b) return;
    std::vector<int> out;
    out.reserve(bounds_.size() + 2);
    bool placed = !set;
    for (std::size_t i = 0; i + 1 < bounds_.size(); i += 2) {
        const int s = bounds_[i], e = bounds_[i + 1];
        if (set) {
            if (e < a) {
                out.insert(out.end(), {s, e});
            } else if (s > b) {
                if (!placed) out.insert(out.end(), {a, b});
                placed = true;
                out.insert(out.end(), {s, e});
            } else {
                // Overlapping or merely touching runs are absorbed into [a, b), which is written
                // once a later run or the end is reached: [0, 5) plus [5, 8) gives [0, 8).
                a = std::min(a, s);
                b = std::max(b, e);
            }
        } else {
            // Clearing keeps what lies on either side: [0, 10) without [3, 5) leaves [0, 3) and
            // [5, 10).
            if (s < std::min(e, a)) out.insert(out.end(), {s, std::min(e, a)});
            if (std::max(s, b) < e) out.insert(out.end(), {std::max(s, b), e});
        }
    }
    if (!placed) {
        // Appended after the last pair: an odd list would pair [a, b) wrongly.
        if (out.size() % 2 != 0) program_error_stream(kSource, 89) << "Program error.\n";
        out.insert(out.end(), {a, b});
    }
    bounds_.swap(out);
}

void OneBitLineMask::clip(int a, int b) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < bounds_.size(); i += 2) {
        const int s = std::max(bounds_[i], a), e = std::min(bounds_[i + 1], b);
        if (s < e) out.insert(out.end(), {s, e});
    }
    bounds_.swap(out);
}
