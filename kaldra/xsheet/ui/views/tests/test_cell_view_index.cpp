// The index of a sub-column view's cell views: after any mix of additions,
// replacements and removals every cell still finds its own view and a
// removed one finds none, also when removals leave holes in runs of cells
// that collided.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "CellViewIndex.h"

namespace {

// Addresses stand for cells and views; the index never reads through them.
const BaseCell* cell_no(int n) { return reinterpret_cast<const BaseCell*>(static_cast<std::uintptr_t>(0x10000 + 96 * n)); }
KeyCellView* view_no(int n) { return reinterpret_cast<KeyCellView*>(static_cast<std::uintptr_t>(0x900000 + 8 * n)); }

}  // namespace

TEST(CellViewIndex, EveryCellFindsItsViewThroughAddsReplacementsAndRemovals) {
    CellViewIndex index;
    std::map<int, int> expected;  // cell number -> view number
    std::mt19937 random(7);
    constexpr int kCells = 3000;
    for (int step = 0; step < 40000; ++step) {
        const int c = static_cast<int>(random() % kCells);
        const int what = static_cast<int>(random() % 10);
        if (what < 5) {
            index.set(cell_no(c), view_no(step));
            expected[c] = step;
        } else if (what < 9) {
            auto it = expected.find(c);
            index.erase(cell_no(c), it != expected.end() ? view_no(it->second) : view_no(-1));
            if (it != expected.end()) expected.erase(it);
        } else if (auto it = expected.find(c); it != expected.end()) {
            // Another view than the cell's own takes nothing out.
            index.erase(cell_no(c), view_no(it->second + 1));
        }
        if (step % 397 == 0 || step == 39999) {
            ASSERT_EQ(index.size(), expected.size()) << "step " << step;
            for (int n = 0; n < kCells; ++n) {
                auto it = expected.find(n);
                ASSERT_EQ(index.find(cell_no(n)), it != expected.end() ? view_no(it->second) : nullptr)
                    << "cell " << n << " at step " << step;
            }
        }
    }
    index.clear();
    EXPECT_EQ(index.find(cell_no(1)), nullptr);
    EXPECT_EQ(index.find(nullptr), nullptr);
}
