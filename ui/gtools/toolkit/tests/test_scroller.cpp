// Scroll bars in step with the view: the bars' page and position, the
// user's scrolling turned into fractions, and the canvas scroller's extent
// and scrolling; the colour background.
#include <QScrollBar>
#include <memory>

#include "CanvasFillGraphic.h"
#include "CanvasScroller.h"
#include "QtTestEnv.h"
#include "ToolkitFixture.h"

namespace {

// Records what the bars ask of the view.
struct RecordingBinder : ScrollBarBinder {
    using ScrollBarBinder::ScrollBarBinder;
    // Calls in the order they came. Fractions are written with six decimals, and -1.000000 stands
    // for the axis that is not to be scrolled.
    std::vector<std::string> calls;
    void scroll_to(double fx, double fy) override {
        calls.push_back("to " + std::to_string(fx) + " " + std::to_string(fy));
    }
    void scroll_tracking() override { calls.push_back("tracking"); }
    void scroll_settled() override { calls.push_back("settled"); }
};

struct Bars {
    QScrollBar h{Qt::Horizontal}, v{Qt::Vertical};
};

}  // namespace

// The bar's range is 1000, so a proportion of 0.25 gives a page of 250 and leaves 750 to travel.
// Qt's vertical values grow downwards while the view's fraction grows upwards, so fraction 0 is
// 750 on the vertical bar and 0 on the horizontal one.
TEST(ScrollBarBinder, SetBarGivesPageAndPositionVerticalUpsideDown) {
    test_app();
    Bars bars;
    RecordingBinder b(&bars.h, &bars.v);
    b.set_bar(ScrollBarBinder::kVertical, 0.25, 0.0);
    EXPECT_EQ(b.page(ScrollBarBinder::kVertical), 250);
    EXPECT_EQ(b.position(ScrollBarBinder::kVertical), 750);
    EXPECT_EQ(bars.v.value(), 750);
    EXPECT_EQ(bars.v.pageStep(), 250);
    b.set_bar(ScrollBarBinder::kHorizontal, 0.25, 0.0);
    EXPECT_EQ(b.position(ScrollBarBinder::kHorizontal), 0);
    b.set_scroll_bars(0.5, 1.0, -1.0, 0.5);  // a negative proportion leaves the bar alone
    // A page of 500 leaves 500 to travel, and fraction 1.0 takes all of it.
    EXPECT_EQ(b.position(ScrollBarBinder::kHorizontal), 500);
    EXPECT_EQ(b.page(ScrollBarBinder::kVertical), 250);
    EXPECT_EQ(bars.v.value(), 750);
}

// With a page of 250 the user's scrolling stops at 749, and fractions are taken over that: 745 +
// 10 is clamped to 749 and reported as 1, while 100 - 10 gives 90 / 749 = 0.120160.
TEST(ScrollBarBinder, HandleScrollStepsClampsAndReportsFractions) {
    test_app();
    Bars bars;
    struct Case {
        int start, code, track, want;
        std::vector<std::string> calls;
    } cases[] = {
        {745, ScrollBarBinder::kLineDown, 0, 749, {"to 1.000000 -1.000000", "settled"}},
        {100, ScrollBarBinder::kLineUp, 0, 90, {"to 0.120160 -1.000000", "settled"}},
        {100, ScrollBarBinder::kPageUp, 0, 0, {"to 0.000000 -1.000000", "settled"}},
        {100, ScrollBarBinder::kThumbTrack, 300, 300, {"tracking", "to 0.400534 -1.000000"}},
        {100, ScrollBarBinder::kBottom, 0, 749, {"to 1.000000 -1.000000", "settled"}},
        {100, ScrollBarBinder::kEndScroll, 0, 100, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        RecordingBinder b(&bars.h, nullptr);
        // set_bar spreads the fraction over 750, not the 749 used for scrolling, so this division
        // puts the bar exactly at the start value.
        b.set_bar(ScrollBarBinder::kHorizontal, 0.25, k.start / 750.0);
        ASSERT_EQ(b.position(ScrollBarBinder::kHorizontal), k.start);
        b.handle_scroll(ScrollBarBinder::kHorizontal, k.code, k.track);
        EXPECT_EQ(b.position(ScrollBarBinder::kHorizontal), k.want);
        // The order counts: a thumb drag announces tracking before it scrolls and does not settle,
        // the other steps settle after scrolling, and the end of a scroll reports nothing.
        EXPECT_EQ(b.calls, k.calls);
    }
    // The set steps replace the page and the line of 10.
    RecordingBinder stepped(nullptr, &bars.v);
    // The last two values are the vertical page and line as fractions of 1000, so a page down and
    // a line down make 100 + 50 = 150.
    stepped.set_steps(-1, -1, 0.1, 0.05);
    stepped.set_bar(ScrollBarBinder::kVertical, 0.25, 1.0);  // position 0 at the top
    stepped.handle_scroll(ScrollBarBinder::kVertical, ScrollBarBinder::kPageDown, 0);
    stepped.handle_scroll(ScrollBarBinder::kVertical, ScrollBarBinder::kLineDown, 0);
    EXPECT_EQ(stepped.position(ScrollBarBinder::kVertical), 150);
    EXPECT_EQ(stepped.calls.back(), "settled");
    // Flipped back for the view: 150 down from the top of 749 is a fraction of about 0.8 from the
    // bottom.
    EXPECT_EQ(stepped.calls[stepped.calls.size() - 2], "to -1.000000 " + std::to_string(1.0 - 150.0 / 749));
}

// A page of 999 leaves a last position of 1000 - 999 - 1 = 0. Dividing by it would give a NaN
// fraction, so the scroll must end before anything is reported, settling included.
TEST(ScrollBarBinder, FullPageScrollsNothingAndGivesNoNaN) {
    test_app();
    Bars bars;
    RecordingBinder b(&bars.h, &bars.v);
    b.set_bar(ScrollBarBinder::kHorizontal, 0.9995, 0.0);  // page 999: no room left
    b.handle_scroll(ScrollBarBinder::kHorizontal, ScrollBarBinder::kLineDown, 0);
    EXPECT_TRUE(b.calls.empty());
    EXPECT_EQ(b.position(ScrollBarBinder::kHorizontal), 0);
}

// triggerAction takes the path of a user's action through Qt's signals. The binder's position and
// the bar's value must agree afterwards.
TEST(ScrollBarBinder, UserScrollingOfAQtBarReachesTheBinder) {
    test_app();
    Bars bars;
    RecordingBinder b(&bars.h, nullptr);
    b.set_bar(ScrollBarBinder::kHorizontal, 0.25, 0.0);
    bars.h.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(b.position(ScrollBarBinder::kHorizontal), 10);
    EXPECT_EQ(bars.h.value(), 10);
    bars.h.triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bars.h.value(), 749);  // the binder's clamp, not Qt's maximum
    // Needed before indexing from the end: the scroll request is the last call but one, with the
    // settling after it.
    ASSERT_GE(b.calls.size(), 2u);
    EXPECT_EQ(b.calls[b.calls.size() - 2], "to 1.000000 -1.000000");
}

class CanvasScrollerTest : public ToolkitTest {
protected:
    Bars bars;
    CanvasScroller* scroller = nullptr;
    // The base set-up comes first because it makes the canvas that the scroller is built on. The
    // canvas owns the scroller from set_scroller on.
    void SetUp() override {
        ToolkitTest::SetUp();
        test_app();
        scroller = new CanvasScroller(canvas.get(), &bars.h, &bars.v);
        canvas->set_scroller(scroller);
    }
};

TEST_F(CanvasScrollerTest, BarsFollowTheExtentOfGraphicsAndView) {
    canvas->redraw();  // no graphics: nothing to scroll
    EXPECT_EQ(scroller->page(ScrollBarBinder::kHorizontal), 1000);
    EXPECT_EQ(scroller->page(ScrollBarBinder::kVertical), 1000);
    EXPECT_EQ(scroller->position(ScrollBarBinder::kHorizontal), 0);
    EXPECT_EQ(scroller->position(ScrollBarBinder::kVertical), 0);  // vertical 1 - 0, times no room

    add(-1200, 100, -1190, 110);  // far to the left of the 400 x 300 view
    canvas->redraw();
    QORRectangle v, t;
    // The total is the view joined with the graphic, 1600 wide. The view's 400 is a quarter of
    // that, hence page 250, and its left edge lies 1200 along a spare 1200, hence position 750.
    scroller->compute_extent(v, t);
    EXPECT_EQ(t, QORRectangle(Vector2(-1200, 0), Vector2(400, 300)));
    EXPECT_EQ(scroller->page(ScrollBarBinder::kHorizontal), 250);
    EXPECT_EQ(scroller->position(ScrollBarBinder::kHorizontal), 750);  // near the right end
    EXPECT_EQ(scroller->page(ScrollBarBinder::kVertical), 1000);
}

TEST_F(CanvasScrollerTest, ScrollToMovesTheViewAndRepaintsAtOnce) {
    add(-1200, -300, -1190, -290);
    canvas->set_view(0, 0, 1, false);
    // Called for its effect: it clears the repaint left by the set-up, so what follows comes from
    // scroll_to alone.
    queued();
    canvas->log.clear();
    scroller->scroll_to(-1, 0.5);  // only vertically: y from -300 to 300 less the view
    EXPECT_EQ(canvas->inq_origin().x, 0);
    // The total height is 600 and the view takes 300, so half of the remaining 300 above -300
    // gives -150.
    EXPECT_EQ(canvas->inq_origin().y, -150);
    EXPECT_FALSE(canvas->log.empty());  // drawn already
    // The canvas no longer waits in the queue, so the immediate repaint is not followed by a
    // second one.
    EXPECT_EQ(CanvasRedrawQueue::instance().find(canvas.get()), -1);

    canvas->log.clear();
    scroller->scroll_to(1.0, -1);  // the view is at the right end already: no repaint
    EXPECT_TRUE(canvas->log.empty());
    EXPECT_FALSE(queued());
    scroller->scroll_to(0.0, -1);
    EXPECT_EQ(canvas->inq_origin().x, -1200);
}

// The canvas owns whichever binder is installed, through either setter. The counter sees only the
// Counted ones, so the fixture's own scroller does not add to it.
TEST_F(CanvasScrollerTest, InstallingABinderDeletesTheOther) {
    struct Counted : RecordingBinder {
        int* gone;
        Counted(int* g) : RecordingBinder(nullptr, nullptr), gone(g) {}
        ~Counted() override { ++*gone; }
    };
    int gone = 0;
    canvas->set_scroller(new Counted(&gone));  // the first scroller goes
    canvas->set_custom_scroller(new Counted(&gone));
    EXPECT_EQ(gone, 1);
    // A custom scroller takes the place of the standard one, so the canvas must not go on
    // returning the deleted binder here.
    EXPECT_EQ(canvas->inq_scroller(), nullptr);
    canvas.reset();
    EXPECT_EQ(gone, 2);
}

// The stored colour must keep the flag along with its components; without it the same numbers
// would be read as a different colour.
TEST(CanvasColourStyle, DefaultIsOpaqueWhiteAndAColourKeepsItsPremultipliedFlag) {
    const QORColour premultiplied(0.5, 0.25, 0.0, 0.5, true);
    const CanvasColourStyle white, kept(premultiplied);
    EXPECT_EQ(white.colour(), QORColour(1, 1, 1));
    EXPECT_EQ(white.colour().alpha(), 1.0f);
    EXPECT_TRUE(kept.colour().is_premultiplied());
    EXPECT_EQ(kept.colour().alpha(), 0.5f);
    EXPECT_EQ(kept.inq_background_kind(), 2);
}
