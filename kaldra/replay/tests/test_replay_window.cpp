// The replay's settings and range loop over a counting frame source: range
// rules, the samples step, held frames, size presets and the letterbox fit.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "CoverSheet.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "ReplayTestSupport.h"
#include "ReplayWindow.h"
#include "XSheet.h"

namespace {

// Keeps each movie frame with the value of current() at that moment, and notes thumbnails apart,
// so tests can match a picture to the frame it stands for.
class CollectingReplay : public ReplayWindow {
public:
    CollectingReplay(QORScene* scene, std::unique_ptr<ReplayFrameSource> source)
        : ReplayWindow(scene, std::move(source)) {}
    std::vector<std::unique_ptr<QORPixmap>> frames;
    std::vector<int> at;  // current when each frame came
    std::vector<int> thumbnails;  // the red sample of each, its frame number

protected:
    // The source stores the frame number in one byte, so this works for frames up to 255.
    void show_thumbnail(std::unique_ptr<QORPixmap> p) override { thumbnails.push_back(p->pixel_address(0, 0)[0]); }
    void add_frame(std::unique_ptr<QORPixmap> p) override {
        at.push_back(current());
        frames.push_back(std::move(p));
    }
};

// The replay comes last and is destroyed first, as it refers to the scene and, through its source,
// to the log.
struct Fixture {
    explicit Fixture(int frames, double aspect = 4.0 / 3.0) {
        scene.xsheet()->adopt_frame_count(frames);
        auto s = std::make_unique<CountingFrameSource>(log, aspect);
        source = s.get();
        replay = std::make_unique<CollectingReplay>(&scene, std::move(s));
    }
    QORScene scene;
    CountingFrameSource::Log log;
    CountingFrameSource* source;
    std::unique_ptr<CollectingReplay> replay;
};

int red(const QORPixmap& p, int x, int y) { return p.pixel_address(x, y)[0]; }

TEST(ReplayWindow, TheRangeFollowsTheSheet) {
    Fixture f(10);
    EXPECT_EQ(f.replay->start(), 1);
    EXPECT_EQ(f.replay->finish(), 10) << "the end of the sheet stands for 100000000";

    // The rows share one replay and run in order: the start of 3 set by the first row is still
    // there in the last. A refused value leaves the range as it was. Full frame 0 is refused as a
    // start but accepted as a finish.
    struct Case {
        const char* what;
        bool start;  // else finish
        int t;
        bool accepted;
        int start_after, finish_after;
    } cases[] = {
        {"start inside", true, 3, true, 3, 10},
        {"start at full frame 0", true, 0, false, 3, 10},
        {"start past the sheet", true, 11, false, 3, 10},
        {"finish inside", false, 7, true, 3, 7},
        {"finish at full frame 0", false, 0, true, 3, 0},
        {"finish past the sheet", false, 11, false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.start ? f.replay->set_start(c.t) : f.replay->set_finish(c.t), c.accepted);
        EXPECT_EQ(f.replay->start(), c.start_after);
        EXPECT_EQ(f.replay->finish(), c.finish_after);
    }
    // Brings the range back from 3 to 0, which holds no frames, to the whole sheet.
    f.replay->range_all();
    EXPECT_EQ(f.replay->start(), 1);
    EXPECT_EQ(f.replay->finish(), 10);
}

TEST(ReplayWindow, TrimsShiftTheRangeIntoTheSheet) {
    Fixture f(10);
    f.scene.cover_sheet()->set_trim_start(2);
    f.scene.cover_sheet()->set_trim_end(3);
    f.replay->range_all();
    // Ten frames less 2 at the head and 3 at the tail.
    EXPECT_EQ(f.replay->finish(), 5);
    // Being accepted and being kept are separate here: the value lies on the sheet, so the call
    // succeeds, but the trimmed range begins at 1.
    EXPECT_TRUE(f.replay->set_start(-1)) << "trimmed -1 is full frame 1";
    EXPECT_EQ(f.replay->start(), 1) << "outside the trimmed range it comes back to 1";
    f.replay->render_range();
    // The source is asked for full frames, which are the trimmed ones plus the head trim of 2: 1
    // to 5 become 3 to 7.
    EXPECT_EQ(f.log.rendered, (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST(ReplayWindow, FramesAreRenderedByTheStepAndHeldWhileTheSheetIsUnchanged) {
    // Rendering goes by the step, and a step whose drawing is unchanged reuses the picture before
    // it. In the row held in part, frame 2 is rendered and stands for 3 and 4, and 5 lies outside
    // the run and is rendered again. The number added still equals the frames of the range, except
    // where a frame fails.
    struct Case {
        const char* what;
        int frames, samples;
        std::vector<std::pair<int, int>> held;
        std::vector<int> failing;
        std::vector<int> rendered;
        int added;
    } cases[] = {
        {"samples 3, every frame differs", 10, 3, {}, {}, {1, 4, 7, 10}, 10},
        {"samples 16 over 24 frames", 24, 16, {}, {}, {1, 17}, 24},
        {"a drawing held over five frames", 5, 1, {{1, 6}}, {}, {1}, 5},
        {"held in part", 6, 1, {{2, 4}}, {}, {1, 2, 5, 6}, 6},
        {"a frame that fails adds nothing", 4, 1, {}, {2}, {1, 2, 3, 4}, 3},
        {"samples past the range end", 2, 25, {}, {}, {1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.frames);
        f.source->held = c.held;
        // The failing frames are set directly on the source, before the range is rendered.
        f.source->failing.insert(c.failing.begin(), c.failing.end());
        f.replay->set_samples(c.samples);
        f.replay->render_range();
        EXPECT_EQ(f.log.rendered, c.rendered);
        ASSERT_EQ(static_cast<int>(f.replay->frames.size()), c.added);
        // Each frame shows the last frame rendered well by its step.
        for (std::size_t i = 0; i < f.replay->frames.size(); ++i) {
            // The rendered list is in rising order, so the last match is the nearest good frame at
            // or before this one. With samples 3, the picture at frame 6 must carry 4. There are
            // no trims here, so current() and the full frame number agree.
            int expected = 0;
            for (int r : f.log.rendered)
                if (r <= f.replay->at[i] && f.source->failing.count(r) == 0) expected = r;
            EXPECT_EQ(red(*f.replay->frames[i], 0, 0), expected) << i;
        }
    }
}

// A 16-bit render reaches the frame sink as 8-bit RGBA, letterboxed or not,
// instead of being dropped.
TEST(ReplayWindow, SixteenBitFramesAreShownNotDropped) {
    for (bool letterboxed : {false, true}) {
        SCOPED_TRACE(letterboxed);
        // An aspect of 1 puts bars beside the picture, which sends the frame through the
        // letterboxing as well as the conversion.
        Fixture f(3, letterboxed ? 1.0 : 4.0 / 3.0);
        f.source->sixteen_bit = true;
        f.replay->render_range();
        EXPECT_EQ(f.log.rendered, (std::vector<int>{1, 2, 3}));
        ASSERT_EQ(f.replay->frames.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const QORPixmap& p = *f.replay->frames[i];
            EXPECT_EQ(p.type(), uint32_t(QORPixmap::RGBA8));
            // The middle lies inside the picture with or without bars. The source widens each
            // sample by 257, for example 200 to 51400, whose high byte is again 200, so the
            // conversion has to give back the exact values.
            const unsigned char* mid = p.pixel_address(p.width() / 2, p.height() / 2);
            EXPECT_EQ(std::vector<int>(mid, mid + 4), (std::vector<int>{int(i) + 1, 200, 100, 255})) << i;
        }
    }
}

TEST(ReplayWindow, SamplesAreClamped) {
    Fixture f(3);
    // Anything below 1 becomes 1 and anything above 25 becomes 25.
    const int cases[][2] = {{0, 1}, {-4, 1}, {7, 7}, {26, 25}};
    for (const auto& c : cases) {
        f.replay->set_samples(c[0]);
        EXPECT_EQ(f.replay->samples(), c[1]) << c[0];
    }
}

TEST(ReplayWindow, PresetsSetTheSizeAndCustomKeepsIt) {
    Fixture f(3);
    f.replay->set_size_preset(1);
    EXPECT_EQ(f.replay->width(), 768);
    EXPECT_EQ(f.replay->height(), 576);
    EXPECT_FALSE(f.replay->custom_size());
    f.replay->set_size_preset(10);
    EXPECT_EQ(f.replay->width(), 720);
    EXPECT_EQ(f.replay->height(), 480);
    f.replay->set_size_preset(13);
    EXPECT_TRUE(f.replay->custom_size());
    EXPECT_EQ(f.replay->width(), 720) << "Custom Size keeps the size shown before";
    EXPECT_EQ(f.replay->height(), 480);
    // Typed sizes lose their fraction and are held between 0 and the largest side. The value 1e12
    // does not fit an int and NaN compares with nothing, so both have to be dealt with before the
    // conversion.
    const double typed[][2] = {{100.9, 100}, {-5, 0}, {1e12, ReplayWindow::kMaxSide}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& t : typed) {
        f.replay->set_height(t[0]);
        EXPECT_EQ(f.replay->height(), static_cast<int>(t[1])) << t[0];
    }
    f.replay->set_width(100.9);
    EXPECT_EQ(f.replay->width(), 100);
    // A number that stands for no size leaves custom mode but keeps the width typed last.
    f.replay->set_size_preset(20);
    EXPECT_FALSE(f.replay->custom_size());
    EXPECT_EQ(f.replay->width(), 100);
}

TEST(ReplayWindow, TheFrameIsFittedToTheCameraAndLetterboxedInBlack) {
    // The frame is 384 by 288. At 2.0 the full width needs 384 / 2 = 192 rows, with 48 left above
    // and below; at 1.0 the full height needs 288 columns, with 48 left at each side.
    struct Case {
        double aspect;
        int fitted_w, fitted_h;
        bool letterbox;
        int off_x, off_y;
    } cases[] = {
        {2.0, 384, 192, true, 0, 48},
        {4.0 / 3.0, 384, 288, false, 0, 0},
        {1.0, 288, 288, true, 48, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        Fixture f(1, c.aspect);
        EXPECT_EQ(f.replay->fitted_width(), c.fitted_w);
        EXPECT_EQ(f.replay->fitted_height(), c.fitted_h);
        EXPECT_EQ(f.log.width, c.fitted_w) << "the renderer makes the fitted size";
        EXPECT_EQ(f.replay->letterbox(), c.letterbox);
        EXPECT_EQ(f.replay->letterbox_offset().x, c.off_x);
        EXPECT_EQ(f.replay->letterbox_offset().y, c.off_y);
        std::unique_ptr<QORPixmap> p = f.replay->render_frame(1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width(), 384);
        EXPECT_EQ(p->height(), 288);
        EXPECT_EQ(p->type(), QORPixmap::RGBA8);
        EXPECT_EQ(red(*p, c.off_x, c.off_y), 1) << "the picture's corner";
        // The opposite corner, counted back from the last column and row, shows that the picture
        // is neither shifted nor cut short.
        EXPECT_EQ(red(*p, 383 - c.off_x, 287 - c.off_y), 1);
        if (c.letterbox) {
            // The top left pixel belongs to a bar in both letterboxed cases. The bars are black
            // but opaque.
            const unsigned char* bar = p->pixel_address(0, 0);
            EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << "black bars";
            EXPECT_EQ(bar[3], 255);
        }
    }
}

}  // namespace

TEST(ReplayWindow, ANewSceneTakesItsRangeAndTheThumbnailItsFrame) {
    Fixture f(10);
    ASSERT_TRUE(f.replay->set_start(3));
    ASSERT_TRUE(f.replay->set_finish(6));
    // Declared after the fixture and so destroyed before it; the replay is given a null scene at
    // the end and no longer points here by then.
    QORScene other;
    other.xsheet()->adopt_frame_count(8);
    other.cover_sheet()->set_trim_start(2);
    f.replay->set_scene(&other);
    EXPECT_EQ(f.replay->scene(), &other);
    EXPECT_EQ(f.replay->start(), 1) << "forced back to the new sheet's first frame";
    EXPECT_EQ(f.replay->finish(), 6) << "eight frames less the head trim";

    // The head trim of 2 is added to reach the full frame: 3 becomes 5, and -2 becomes 0, which
    // has no picture of its own and falls back to frame 1.
    struct Case {
        const char* what;
        int current;  // trimmed
        int rendered;  // full
    } cases[] = {
        {"inside the range", 3, 5},
        {"full frame 0 shows frame 1", -2, 1},
    };
    for (const Case& c : cases) {
        f.log.rendered.clear();
        f.replay->thumbnails.clear();
        // Moving to a frame and showing it are two steps; the exact lists below show that the pair
        // renders just once.
        f.replay->set_current(c.current);
        f.replay->show_frame();
        EXPECT_EQ(f.log.rendered, std::vector<int>{c.rendered}) << c.what;
        EXPECT_EQ(f.replay->thumbnails, std::vector<int>{c.rendered}) << c.what;
    }
    EXPECT_TRUE(f.replay->frames.empty()) << "the thumbnail is no movie frame";

    f.replay->set_scene(nullptr);
    f.log.rendered.clear();
    f.replay->show_frame();
    // With no sheet to measure, the range is empty.
    EXPECT_EQ(f.replay->finish(), 0);
    EXPECT_TRUE(f.log.rendered.empty()) << "nothing to render without a scene";
}
