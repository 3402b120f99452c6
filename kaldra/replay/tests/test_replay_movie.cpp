// Movie generation end to end: the movie's name, the frames and the sound of
// the unmuted sound columns in the AVI file (checked by our reader and by
// ffprobe), Stop, a cancelled requester, a movie that cannot begin and a
// player that cannot open it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AVIMovieReader.h"
#include "Column.h"
#include "CoverSheet.h"
#include "MovieProbe.h"
#include "ProgressMonitor.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "RecordingAlerts.h"
#include "ReplayMovie.h"
#include "ReplayTestSupport.h"
#include "SoundSubColumn.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "TempFolder.h"
#include "XSheet.h"

using namespace soundtest;

namespace {

// Asks for a stop at the given poll (0: never).
class CountingProgress : public ProgressMonitor {
public:
    int polls = 0;
    int stop_at = 0;
    std::vector<int> positions;
    bool poll(int position) override {
        positions.push_back(position);
        // Once the stop has been asked for, every later poll repeats it. With stop_at at 0 neither
        // half can hold, as polls is at least 1 by the time it is compared.
        return ++polls == stop_at || (stop_at > 0 && polls > stop_at);
    }
};

// Everything one movie generation needs, with each service recording what it was asked. The
// services capture this object, so it has to outlive the movies made from it.
struct Generation {
    explicit Generation(int frames) {
        scene.xsheet()->adopt_frame_count(frames);
        scene.cover_sheet()->set_frame_rate(24);
        column = new Column();
        column->make_header_cells();
        scene.xsheet()->add_column(column, nullptr);
    }
    // Writes a constant mono sound at 8000 samples a second into the temporary folder and hangs it
    // on the one column. At two bytes a sample, each second is worth 16000 bytes in the movie.
    SoundSubColumn* add_sound(const std::string& leaf, int seconds, bool mute) {
        WavShape w;
        w.rate = 8000;
        w.channels = 1;
        w.data = dc(8000 * seconds, 1, 16, 1000);
        auto* s = new SoundSubColumn(QORString(dir.write(leaf, wav(w)).c_str()));
        column->add_sub_column(s, nullptr);
        s->set_mute(mute);
        return s;
    }
    // The path is what the requester answers, and an empty one stands for Cancel. The name offered
    // to the requester is kept for the tests to check.
    std::unique_ptr<ReplayMovie> movie(const std::string& path) {
        ReplayMovie::Services sv;
        sv.choose_path = [this, path](const std::string& name) {
            offered = name;
            return path;
        };
        sv.progress = &progress;
        sv.open = [this](const std::string& p) {
            opened.push_back(p);
            return open_works;
        };
        sv.show = [this](const QORPixmap&) { ++shown; };
        sv.running = [this](bool on) { running.push_back(on); };
        auto source = std::make_unique<CountingFrameSource>(log);
        // The set is copied here, so frames meant to fail have to be listed before the movie is
        // made.
        source->failing = failing;
        auto m = std::make_unique<ReplayMovie>(&scene, sv, std::move(source));
        // This size has the source's default 4:3 shape, so the picture fills the frame without
        // bars.
        m->set_size_preset(6);  // 160 x 120
        return m;
    }
    TempFolder dir;
    QORScene scene;
    Column* column;
    CountingFrameSource::Log log;
    std::set<int> failing;  // frames that do not render
    CountingProgress progress;
    std::vector<std::string> opened;
    bool open_works = true;
    std::string offered;
    int shown = 0;
    std::vector<bool> running;
};

// The reader returns an error text, empty when the file is good. A failure is reported but does
// not end the test, so the checks on the returned info still run.
AVIMovieInfo read_back(const std::string& path) {
    AVIMovieInfo info;
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(read_avi_file(path.c_str(), info, bytes), "");
    return info;
}

TEST(ReplayMovie, TheRangeBecomesAMovieWithTheSoundOfTheUnmutedColumns) {
    struct Case {
        const char* what;
        std::vector<bool> mutes;  // one two-second track each
        bool sound_off;
        bool audio;
    } cases[] = {
        {"one track", {false}, false, true},
        {"two tracks mixed", {false, false}, false, true},
        {"a muted track is left out", {true}, false, false},
        {"sound turned off", {false}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Generation g(48);
        int n = 0;
        // Each track gets a file name of its own, s0.wav, s1.wav and so on, so that a second one
        // does not overwrite the first.
        for (bool mute : c.mutes) g.add_sound("s" + std::to_string(n++) + ".wav", 2, mute);
        const std::string path = g.dir.file("out.avi");
        auto movie = g.movie(path);
        movie->set_sound_off(c.sound_off);
        EXPECT_EQ(movie->generate(), path);
        EXPECT_EQ(g.offered, "Untitled.avi");
        EXPECT_EQ(g.opened, std::vector<std::string>{path});
        // The frame is shown once for each movie frame written.
        EXPECT_EQ(g.shown, 48);

        const AVIMovieInfo info = read_back(path);
        EXPECT_EQ(info.frames.size(), 48u);
        EXPECT_EQ(info.width, 160);
        EXPECT_EQ(info.height, 120);
        EXPECT_EQ(info.video_rate, 24u);
        EXPECT_EQ(info.has_audio, c.audio);
        // 48 frames at 24 fps: two seconds of 8000 Hz 16-bit mono.
        if (c.audio) {
            // Two tracks give the same number of bytes as one, because they are mixed over each
            // other and not joined end to end.
            EXPECT_EQ(info.sound_bytes, 32000u);
        }

        auto p = probe(path);
        // Without ffprobe there is nothing more to compare, but the loop goes on so that our own
        // reader still checks the remaining cases.
        if (p.empty()) continue;
        EXPECT_EQ(p["error"], "");
        EXPECT_EQ(p["v:nb_read_frames"], "48");
        EXPECT_EQ(p["v:width"], "160");
        EXPECT_EQ(p["v:height"], "120");
        EXPECT_EQ(p["v:duration"].substr(0, 4), "2.00");
        // A movie without sound has no audio stream to report, so the value reads as empty, not as
        // zero.
        EXPECT_EQ(p["a:bytes"], c.audio ? "32000" : "");
    }
}

TEST(ReplayMovie, AfterStopTheSoundIsCutToTheFramesWritten) {
    Generation g(10);
    g.add_sound("voice.wav", 1, false);
    // Polls 1 and 2 belong to frame 1, 3 and 4 to frame 2, 5 and 6 to frame 3. The sixth comes as
    // frame 3 reaches the movie, so that frame is kept and frame 4 is never started.
    g.progress.stop_at = 6;  // two polls a frame: while it renders and when it reaches the movie
    const std::string path = g.dir.file("stopped.avi");
    auto movie = g.movie(path);
    EXPECT_EQ(movie->generate(), path);
    EXPECT_EQ(g.log.rendered, (std::vector<int>{1, 2, 3}));
    // The sound column holds a full second, 16000 bytes. Only 3 / 24 of it may remain, or the
    // sound would run on after the picture.
    const AVIMovieInfo info = read_back(path);
    EXPECT_EQ(info.frames.size(), 3u);
    // Three frames at 24 fps of 8000 Hz 16-bit mono: 1000 sample frames.
    EXPECT_EQ(info.sound_bytes, 2000u);
    EXPECT_EQ(g.opened.size(), 1u) << "a stopped movie is still opened";
    EXPECT_EQ(g.running, (std::vector<bool>{true, false})) << "the progress panel comes down";
    auto p = probe(path);
    if (p.empty()) GTEST_SKIP() << "ffprobe is not installed";
    EXPECT_EQ(p["v:nb_read_frames"], "3");
    EXPECT_EQ(p["a:bytes"], "2000");
}

// Samples 3 over ten frames: frames 1, 4, 7 and 10 rendered, each held until
// the next, the last only for itself; the sound covers the same ten frames.
TEST(ReplayMovie, WithSamplesTheMovieKeepsOneFramePerSceneFrame) {
    Generation g(10);
    g.add_sound("voice.wav", 1, false);
    const std::string path = g.dir.file("held.avi");
    auto movie = g.movie(path);
    movie->set_samples(3);
    EXPECT_EQ(movie->generate(), path);
    EXPECT_EQ(g.log.rendered, (std::vector<int>{1, 4, 7, 10}));
    // The held copies are real frames in the file, so its length matches the sheet although only
    // four pictures were rendered. The sound is 10 * 8000 / 24 = 3333.3 sample frames with the
    // fraction dropped, two bytes each.
    const AVIMovieInfo info = read_back(path);
    EXPECT_EQ(info.frames.size(), 10u);
    // Ten frames at 24 fps of 8000 Hz 16-bit mono: 3333 sample frames.
    EXPECT_EQ(info.sound_bytes, 6666u);
    auto p = probe(path);
    if (p.empty()) GTEST_SKIP() << "ffprobe is not installed";
    EXPECT_EQ(p["v:nb_read_frames"], "10");
    EXPECT_EQ(p["a:bytes"], "6666");
}

TEST(ReplayMovie, TheProgressFollowsTheFramesToTheEnd) {
    // Positions are percentages of the range, rounded down. With frames 5 to 8 and samples 2, the
    // rendering of 5 polls at 0 and its two copies at 25 and 50; frame 7 then polls at 50 and its
    // copies at 75 and 100. A frame that fails to render has no copy to poll for, so the last row
    // ends at 66.
    struct Case {
        const char* what;
        int frames, start, samples;
        std::vector<int> failing;
        std::vector<int> positions;  // polled while each step renders, then as each copy reaches the movie
        int frame;                   // the frame the progress shows at the end
    } cases[] = {
        {"every frame", 4, 1, 1, {}, {0, 25, 25, 50, 50, 75, 75, 100}, 4},
        {"frames 5 and 7, each twice", 8, 5, 2, {}, {0, 25, 50, 50, 75, 100}, 7},
        {"the last step one frame short", 5, 1, 2, {}, {0, 20, 40, 40, 60, 80, 80, 100}, 5},
        {"the last frame fails to render", 3, 1, 1, {3}, {0, 33, 33, 66, 66}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Generation g(c.frames);
        g.failing.insert(c.failing.begin(), c.failing.end());
        auto movie = g.movie(g.dir.file("p.avi"));
        // A start outside the sheet is refused, and the positions below would then be those of
        // another range.
        ASSERT_TRUE(movie->set_start(c.start));
        movie->set_samples(c.samples);
        EXPECT_NE(movie->generate(), "");
        EXPECT_EQ(g.progress.positions, c.positions);
        EXPECT_EQ(movie->progress_position(), 100) << "the range is done";
        // This is the last frame rendered, not the last one covered: 7 where frame 7 also stands
        // for 8, and 2 where frame 3 failed.
        EXPECT_EQ(movie->progress_frame(), c.frame);
    }
    Generation stopped(10);
    stopped.progress.stop_at = 4;  // as the second frame reaches the movie
    auto movie = stopped.movie(stopped.dir.file("s.avi"));
    EXPECT_NE(movie->generate(), "");
    // Two of ten frames have reached the movie by the fourth poll, and the position is not pushed
    // to 100 as it is for a range that ran to its end.
    EXPECT_EQ(movie->progress_position(), 20) << "a stopped replay shows how far it came";
    EXPECT_EQ(movie->progress_frame(), 2);
}

TEST(ReplayMovie, NothingIsRenderedWithoutAMovieToWrite) {
    struct Case {
        const char* what;
        bool cancel;
    } cases[] = {
        {"the requester cancelled", true},
        {"a folder that does not exist", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Generation g(5);
        RecordingAlerts alerts;
        ScopedAlertHandler scoped(&alerts);
        // The missing subfolder makes the file impossible to create, while the test's own folder
        // exists.
        const std::string path = c.cancel ? "" : g.dir.file("missing/out.avi");
        auto movie = g.movie(path);
        EXPECT_EQ(movie->generate(), "");
        EXPECT_TRUE(g.log.rendered.empty());
        EXPECT_TRUE(g.opened.empty());
        // The progress panel is never put up, so there is nothing to take down either.
        EXPECT_TRUE(g.running.empty());
        // Cancelling is the user's own choice and stays silent; a file that cannot be created is
        // told once.
        EXPECT_EQ(alerts.texts.size(), c.cancel ? 0u : 1u);
        // No empty or half-written movie may be left behind, nor may the missing subfolder be
        // created.
        EXPECT_TRUE(std::filesystem::is_empty(g.dir.path));
    }
}

TEST(ReplayMovie, WithoutAPlayerTheAlertSaysWhereTheMovieIs) {
    Generation g(2);
    g.open_works = false;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    const std::string path = g.dir.file("m.avi");
    // The path is returned even though the player failed, since the movie itself was written.
    EXPECT_EQ(g.movie(path)->generate(), path);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("soundtrack/ReplayNotPlayed", MessageText(path.c_str())).text.c_str());
    // Looked for separately, because the comparison above would also pass if the message text
    // lacked the path on both sides.
    EXPECT_NE(alerts.texts[0].find(path), std::string::npos) << alerts.texts[0];
    EXPECT_EQ(read_back(path).frames.size(), 2u) << "the movie is whole";
}

TEST(ReplayMovie, TheDefaultNameComesFromTheScene) {
    // The folder and the extension of the scene's name are dropped before .avi is added; an
    // unnamed scene becomes Untitled. No movie is generated, so the empty path plays no part.
    const char* cases[][2] = {{"", "Untitled.avi"}, {"/films/walk.scene", "walk.avi"}, {"run", "run.avi"}};
    for (const auto& c : cases) {
        Generation g(1);
        g.scene.set_name(QORString(c[0]));
        EXPECT_EQ(g.movie("")->default_file_name(), c[1]) << c[0];
    }
}

}  // namespace
