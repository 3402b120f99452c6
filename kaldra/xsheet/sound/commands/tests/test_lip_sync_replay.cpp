// End to end without a display: Load Sound on a sound folder with its
// phoneme file, lip-sync into a drawing column (one undo step), then a replay
// movie whose sound ffprobe reads at the right length and whose frames show
// the doped drawings.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AVIMovieReader.h"
#include "CapturedStderr.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "DopingSubColumn.h"
#include "FakeSoundWindow.h"
#include "KeyCell.h"
#include "MovieProbe.h"
#include "PhonemeTables.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RecordingAlerts.h"
#include "ReplayFrameSource.h"
#include "ReplayMovie.h"
#include "SoundCommands.h"
#include "SubColumnLipSync.h"
#include "TempFolder.h"

namespace {

// The drawing column with its level's mapping text given by the test.
struct MappedColumn : SubColumnLipSync {
    MappedColumn(SubColumn* track, const char* text) : SubColumnLipSync(track), text_(text) {}
    QORString mapping_text() const override { return text_; }
    QORString text_;
};

// The exposure-sheet window of a real scene.
struct SceneWindow : FakeSoundWindow {
    explicit SceneWindow(QORScene& s) : scene(s) {}
    XSheet* sheet() override { return scene.xsheet(); }
    void add_column(Column* column) override { scene.xsheet()->add_column(column, nullptr); }
    bool commit_changes(const QORMessage& name) override { return scene.xsheet()->commit_changes(name); }
    QORScene& scene;
    LipSyncColumn* drawing = nullptr;
    LipSyncColumn* selected_column() override { return drawing; }
};

// The drawing shown at a frame: the first letter of its key's name, 0 for none.
int drawing_code(SubColumn* track, int frame) {
    KeyCell* key = track->find_key(frame);
    const CellData* d = key != nullptr ? key->stored_data() : nullptr;
    return d != nullptr && d->label() != nullptr && !d->label()->is_empty() ? d->label()->c_str()[0] : 0;
}

// Frames painted grey at the level of the drawing the column shows.
struct DrawingFrames : ReplayFrameSource {
    explicit DrawingFrames(SubColumn* t) : track(t) {}
    void set_up(int w, int h, bool, bool, int) override { width = w, height = h; }
    QORPixmap* render(int f, const std::function<void()>& wait) override {
        if (wait) wait();
        auto* p = new QORPixmap(width, height, QORPixmap::RGBA8);
        const auto v = static_cast<unsigned char>(drawing_code(track, f));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned char* q = p->pixel_address(x, y);
                q[0] = q[1] = q[2] = v, q[3] = 255;
            }
        return p;
    }
    double aspect() const override { return 4.0 / 3.0; }
    bool frames_unchanged(int, int) const override { return false; }
    SubColumn* track;
    int width = 0, height = 0;
};

struct NoStop : ProgressMonitor {
    bool poll(int) override { return false; }
};

char letter(const char* symbol) { return static_cast<char>('A' + phonemes::lipsync_group(symbol)); }

}  // namespace

TEST(LipSyncReplay, LoadSoundDopeAndReplayAMovie) {
    TempFolder dir;
    QORScene scene;
    scene.xsheet()->adopt_frame_count(24);
    scene.cover_sheet()->set_frame_rate(24);
    ChangeManager history(10);
    ChangeRecorder recorder(history);
    scene.xsheet()->set_recorder(&recorder);

    auto* drawings = new Column();
    drawings->make_header_cells();
    scene.xsheet()->add_column(drawings, nullptr);
    auto* doping = new DopingSubColumn();
    drawings->add_sub_column(doping, nullptr);
    doping->set_text_at(QORString("9"), 3);  // a key the dope replaces
    MappedColumn column(doping, "A^B^C^D^E^F^G^H^I^J^K^L^M^N^O^P^Q^R^");

    SceneWindow window(scene);
    window.fps = 24;
    window.files = {QORString(make_sound_folder(dir.path, "voice", 1.0, "AA 250\nM 250\nOW 500\n").c_str())};
    RecordingAlerts alerts;
    ScopedAlertHandler handler(&alerts);
    load_sound(window);
    ASSERT_EQ(sound_columns_with_phonemes(*scene.xsheet()).size(), 1u);

    window.drawing = &column;
    dope_from_soundtrack(window);
    EXPECT_TRUE(alerts.texts.empty()) << alerts.texts[0];
    const int aa = letter("AA"), m = letter("M"), ow = letter("OW");
    ASSERT_NE(aa, m);
    std::vector<int> shown;
    for (int f = 1; f <= 24; ++f) shown.push_back(drawing_code(doping, f));
    std::vector<int> expected(24, ow);
    std::fill(expected.begin(), expected.begin() + 6, aa);
    std::fill(expected.begin() + 6, expected.begin() + 12, m);
    EXPECT_EQ(shown, expected);

    const std::string path = dir.file("lipsync.avi");
    NoStop progress;
    ReplayMovie::Services sv;
    sv.choose_path = [&](const std::string&) { return path; };
    sv.progress = &progress;
    sv.open = [](const std::string&) { return true; };
    ReplayMovie movie(&scene, sv, std::make_unique<DrawingFrames>(doping));
    movie.set_size_preset(6);  // 160 x 120
    ASSERT_EQ(movie.generate(), path);

    AVIMovieInfo info;
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(read_avi_file(path.c_str(), info, bytes), "");
    ASSERT_EQ(info.frames.size(), 24u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bytes[info.frames[i].offset], expected[i]) << "frame " << i + 1;
    EXPECT_EQ(info.sound_bytes, 16000u);  // one second of 8000 Hz 16-bit mono
    auto p = probe(path);
    if (!p.empty()) {
        EXPECT_EQ(p["error"], "");
        EXPECT_EQ(p["v:nb_read_frames"], "24");
        EXPECT_EQ(p["v:duration"].substr(0, 4), "1.00");
        EXPECT_EQ(p["a:bytes"], "16000");
    }

    // One undo step takes the whole dope back.
    QORMessage name("");
    ASSERT_TRUE(history.can_undo(&name));
    // The step's name is parameter 0 of the message given.
    EXPECT_NE(std::string(name.text.c_str()).find(QORMessage("xsheet/UndoApplyLipLibrary").text.c_str()),
              std::string::npos)
        << name.text.c_str();
    history.undo();
    std::vector<int> keys;
    for (KeyCell* k : doping->list_key_cells()) keys.push_back(k->frame());
    EXPECT_EQ(keys, std::vector<int>{3});
    EXPECT_EQ(drawing_code(doping, 3), '9');
    QORMessage before("");
    ASSERT_TRUE(history.can_undo(&before)) << "the sound column's step comes before it";
    EXPECT_NE(std::string(before.text.c_str()).find(QORMessage("xsheet/UndoAddColumn").text.c_str()),
              std::string::npos)
        << before.text.c_str();
    scene.xsheet()->set_recorder(nullptr);
}

// A sound the movie writer refuses (a coded format it cannot store, which the
// sound column still loads) fails the movie: the replay says it could not be
// written, and no file is left.
TEST(LipSyncReplay, AMovieWhoseSoundIsRefusedIsReportedAndNotWritten) {
    TempFolder dir;
    QORScene scene;
    scene.xsheet()->adopt_frame_count(2);
    scene.cover_sheet()->set_frame_rate(24);
    auto* drawings = new Column();
    drawings->make_header_cells();
    scene.xsheet()->add_column(drawings, nullptr);
    auto* doping = new DopingSubColumn();
    drawings->add_sub_column(doping, nullptr);

    soundtest::WavShape w;
    w.tag = 2;
    w.channels = 1;
    w.bits = 16;
    w.data = std::string(4000, '\x90');
    SceneWindow window(scene);
    window.files = {QORString(dir.write("fast.wav", soundtest::wav(w)).c_str())};
    RecordingAlerts alerts;
    ScopedAlertHandler handler(&alerts);
    load_sound(window);
    ASSERT_TRUE(alerts.texts.empty());

    const std::string path = dir.file("refused.avi");
    NoStop progress;
    ReplayMovie::Services sv;
    sv.choose_path = [&](const std::string&) { return path; };
    sv.progress = &progress;
    int opened = 0;
    sv.open = [&](const std::string&) { return ++opened > 0; };
    ReplayMovie movie(&scene, sv, std::make_unique<DrawingFrames>(doping));
    movie.set_size_preset(6);
    std::string written;
    const std::string err = stderr_of([&] { written = movie.generate(); });
    EXPECT_EQ(written, "");
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(err.find("a format a movie cannot hold (tag 0x0002)"), std::string::npos) << err;
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("soundtrack/CantWriteReplay", MessageText(path.c_str())).text.c_str());
}
