// The redraw queue: merging per canvas, flush order and calls, removal, and
// requests made while it flushes.
#include <gtest/gtest.h>

#include <memory>

#include "CanvasRedrawQueue.h"
#include "TestCanvas.h"
#include "WindowRegistry.h"

namespace {

// Exercises the singleton redraw queue by damaging canvases, flushing, and reading what each
// TestCanvas logged. An ordinary repaint logs four calls, draw_rect, before_show, show_rect and
// after_show, which is why several tests just check for a log of size 4. Because the queue is
// shared by the tests, it is flushed before and after each one. The `while_drawing` hook runs code
// in the middle of a flush, to record order, make new requests or delete a canvas.
class RedrawQueue : public ::testing::Test {
protected:
    CanvasRedrawQueue& q = CanvasRedrawQueue::instance();
    void SetUp() override { q.flush(); }
    void TearDown() override { q.flush(); }
    static QORRectangle rect(double x0, double y0, double x1, double y1) {
        return QORRectangle(Vector2(x0, y0), Vector2(x1, y1));
    }
};

TEST_F(RedrawQueue, IsTheLastEntryOfTheLateList) {
    WindowRegistry& reg = WindowRegistry::instance();
    EXPECT_TRUE(reg.contains(WindowRegistry::kLate, &q));
    TestCanvas c;
    c.damage();
    reg.update_all();  // every update of all windows flushes it
    EXPECT_EQ(c.log.size(), 4u);
    EXPECT_EQ(q.count(), 0);
}

TEST_F(RedrawQueue, MergesRequestsIntoOneRepaint) {
    TestCanvas c;
    c.damage_rect(rect(0, 0, 10, 10));
    // Merging keeps one bounding box, not a list of areas: the two squares become 0 0 30 30, which
    // also repaints the gap between them.
    c.damage_rect(rect(20, 20, 30, 30));
    EXPECT_EQ(q.count(), 1);
    q.flush();
    EXPECT_EQ(c.log, (std::vector<std::string>{"draw_rect 0 0 30 30", "before_show 0 0 30 30",
                                               "show_rect 0 0 30 30", "after_show 0 0 30 30"}));
    EXPECT_FALSE(c.being_redrawn());
    c.log.clear();
    q.flush();  // an empty queue does nothing
    EXPECT_TRUE(c.log.empty());
}

TEST_F(RedrawQueue, EmptyAreasUnite) {
    struct Case {
        const char* name;
        std::vector<QORRectangle> requests;
        std::vector<std::string> log;
    } cases[] = {
        {"only empty", {QORRectangle()},
         {"draw_rect 0 0 0 0", "show_rect 0 0 0 0", "after_show 0 0 0 0"}},
        {"empty into area", {rect(1, 2, 3, 4), QORRectangle()},
         {"draw_rect 1 2 3 4", "before_show 1 2 3 4", "show_rect 1 2 3 4", "after_show 1 2 3 4"}},
        {"area into empty", {rect(5, 5, 6, 6), rect(1, 2, 3, 4)}, {}},
        {"area replaces empty", {QORRectangle(), rect(1, 2, 3, 4)},
         {"draw_rect 1 2 3 4", "before_show 1 2 3 4", "show_rect 1 2 3 4", "after_show 1 2 3 4"}},
    };
    for (const Case& k : cases) {
        TestCanvas c;
        // An empty rectangle must not stretch the union towards the origin: with 1 2 3 4 it leaves
        // 1 2 3 4 in either order. Alone it still causes a repaint, but without before_show.
        for (const QORRectangle& r : k.requests) c.damage_rect(r);
        q.flush();
        // An empty expected log marks the case checked only by its first entry: 5 5 6 6 united
        // with 1 2 3 4 gives 1 2 6 6.
        if (k.log.empty()) {
            EXPECT_EQ(c.log.front(), "draw_rect 1 2 6 6") << k.name;
        } else {
            EXPECT_EQ(c.log, k.log) << k.name;
        }
    }
}

TEST_F(RedrawQueue, FlushesInOrderOfFirstRequestAndRemovesKeepOrder) {
    std::vector<std::string> order;
    TestCanvas a, b, c;
    TestCanvas* all[] = {&a, &b, &c};
    const char* names[] = {"a", "b", "c"};
    // The name is captured by value because `i` changes as the loop goes on, long before the hooks
    // run.
    for (int i = 0; i < 3; ++i) all[i]->while_drawing = [&order, n = names[i]] { order.push_back(n); };
    c.damage();
    a.damage();
    b.damage();
    // The second request for `c` merges into its existing entry, so it keeps index 0 instead of
    // moving behind `b`.
    c.damage();
    EXPECT_EQ(q.find(&c), 0);
    q.remove(&a);  // the middle one
    EXPECT_EQ(q.find(&a), -1);
    EXPECT_EQ(q.find(&b), 1);
    q.remove(&a);  // not queued: nothing
    q.flush();
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b"}));
}

TEST_F(RedrawQueue, CanvasNotReadyLosesItsDamage) {
    TestCanvas c;
    c.ready = false;
    c.damage();
    q.flush();
    EXPECT_TRUE(c.log.empty());
    // Becoming ready later brings nothing back, since the first flush already dropped the request.
    c.ready = true;
    q.flush();
    EXPECT_TRUE(c.log.empty());
}

TEST_F(RedrawQueue, RequestsDuringAFlushAreIgnored) {
    TestCanvas a, b;
    a.while_drawing = [&] {
        a.damage();
        b.damage_rect(rect(0, 0, 5, 5));
        q.flush();  // re-entry returns at once
    };
    a.damage();
    q.flush();
    // A count of zero shows that the requests made while drawing were discarded, not held for the
    // next flush.
    EXPECT_EQ(q.count(), 0);
    EXPECT_TRUE(b.log.empty());
    EXPECT_EQ(a.log.size(), 4u);
}

TEST_F(RedrawQueue, CanvasDeletedDuringAFlushIsNotDrawn) {
    auto* victim = new TestCanvas;
    TestCanvas killer, after;
    bool deleted = false;
    killer.while_drawing = [&] {
        delete victim;
        deleted = true;
    };
    // The order of these requests matters: `killer` must be drawn first so that `victim` is still
    // waiting when it is deleted, and `after` shows that the flush carries on past the gap.
    killer.damage();
    victim->damage();
    after.damage();
    q.flush();  // under ASan a drawn victim is a use after free
    EXPECT_TRUE(deleted);
    EXPECT_EQ(after.log.size(), 4u);
    EXPECT_EQ(q.count(), 0);
}

TEST_F(RedrawQueue, MoreThanItsCapacityOfCanvasesAllRepaint) {
    // The queue identifies canvases by address, so each is allocated separately and stays in place
    // when the vector grows.
    std::vector<std::unique_ptr<TestCanvas>> canvases;
    for (int i = 0; i < CanvasRedrawQueue::kCapacity + 2; ++i) {
        canvases.push_back(std::make_unique<TestCanvas>());
        canvases.back()->damage();
    }
    EXPECT_EQ(q.count(), CanvasRedrawQueue::kCapacity + 2);
    q.flush();
    for (const auto& c : canvases) EXPECT_EQ(c->log.size(), 4u);
}
}  // namespace
