/*
 * Checks the frame-ordered cell list: look-ups, insertion, removal and iteration. The helper
 * numbers its cells from 1 in the order they are created, so a test can compare list order with
 * creation order. Once a cell is removed it belongs to the test, which has to delete it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BaseCell.h"
#include "BaseCellList.h"

namespace {

// A list of plain cells at the frames; the cells stay owned by the list.
std::vector<BaseCell*> fill(BaseCellList& list, std::initializer_list<int> frames) {
    std::vector<BaseCell*> cells;
    for (int f : frames) {
        cells.push_back(new BaseCell(f, static_cast<int>(cells.size()) + 1));
        list.insert(cells.back());
    }
    return cells;
}

TEST(CellList, FindAnswersTheGoverningCellFromAnyCursor) {
    BaseCellList list;
    EXPECT_EQ(list.find(5), nullptr);
    auto cells = fill(list, {1, 10});
    struct Case {
        int frame;
        BaseCell* expected;
    };
    const Case cases[] = {{0, nullptr}, {1, cells[0]}, {5, cells[0]}, {9, cells[0]},
                          {10, cells[1]}, {50, cells[1]}, {-3, nullptr}};
    // Forwards, backwards, and again forwards: the cursor must not matter.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 7; ++i) {
            const Case& c = cases[pass == 1 ? 6 - i : i];
            EXPECT_EQ(list.find(c.frame), c.expected) << c.frame << " pass " << pass;
        }
    }
    // at() wants a cell exactly on the frame, while find() takes the last one at or before it and
    // find_before() leaves the frame itself out.
    EXPECT_EQ(list.at(5), nullptr);
    EXPECT_EQ(list.at(10), cells[1]);
    EXPECT_EQ(list.find_before(10), cells[0]);
    EXPECT_EQ(list.find_before(11), cells[1]);
    EXPECT_EQ(list.find_before(1), nullptr);
}

TEST(CellList, InsertKeepsFrameOrderAndPutsEqualFramesLater) {
    BaseCellList list;
    // Ids 1 to 5 go to frames 5, 1, 9, 5 and 1, so frame order reads as ids 2, 5, 1, 4, 3.
    auto cells = fill(list, {5, 1, 9, 5, 1});
    std::vector<int> ids;
    for (BaseCell* c = list.head(); c; c = c->next()) ids.push_back(c->id());
    EXPECT_EQ(ids, (std::vector<int>{2, 5, 1, 4, 3}));
    EXPECT_EQ(list.tail(), cells[2]);
    // Positions count from 1, and -1 stands for a cell that is not in the list.
    EXPECT_EQ(list.index_of(cells[3]), 4);
    // Walking forward onto frame 5 ends on the later of the two, and so does
    // a look-up of frame 1 from the tail, nearer to the head.
    list.find(1);
    EXPECT_EQ(list.find(5), cells[3]);
    list.find(9);
    EXPECT_EQ(list.find(1), cells[4]);

    EXPECT_EQ(list.remove(cells[2]), cells[2]);
    EXPECT_EQ(list.tail(), cells[3]);
    EXPECT_EQ(list.index_of(cells[2]), -1);
    EXPECT_EQ(cells[2]->next(), nullptr);
    EXPECT_EQ(cells[2]->previous(), nullptr);
    list.remove(cells[1]);
    EXPECT_EQ(list.head(), cells[4]);
    delete cells[1];
    delete cells[2];
    EXPECT_EQ(list.count(), 3);

    // The frame passed to insert_at() replaces the cell's own 0.
    list.insert_at(new BaseCell(0, 7), 20);
    EXPECT_EQ(list.tail()->frame(), 20);
    EXPECT_EQ(list.cursor(), list.tail());
    list.delete_all();
    EXPECT_TRUE(list.is_empty());
    EXPECT_EQ(list.find(20), nullptr);
}

TEST(CellList, IteratorStopsAtTheTailItStartedWith) {
    BaseCellList list;
    fill(list, {1, 2});
    CellIterator it(list);
    EXPECT_EQ(it.next()->frame(), 1);
    EXPECT_EQ(it.next()->frame(), 2);
    // The iterator has already handed out its tail, so a cell added behind it is not visited.
    list.insert(new BaseCell(3, 0));
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(it.next(), nullptr);
    BaseCellList empty;
    CellIterator none(empty);
    EXPECT_EQ(none.next(), nullptr);
}

}  // namespace
