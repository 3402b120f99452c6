// The sound column inspector page offscreen over columns of generated WAV
// files: merged and mixed values, offset and mute edits as one undo step each,
// and Play and Stop following the player count through a fake player.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <string>

#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "SoundColumnInspector.h"
#include "SoundPlayerSeam.h"
#include "SoundViewTestSupport.h"

using namespace soundtest;

namespace {

using Page = MFCSoundColumnInspector;

// Describes a tenth of a second of constant samples. At 22050 Hz, mono, 16 bits that is 2205
// frames of 2 bytes, 4410 bytes in all; sizes under 8 bits take one byte per sample.
WavShape shape(std::uint32_t rate, unsigned channels, unsigned bits) {
    WavShape w;
    w.rate = rate;
    w.channels = channels;
    w.bits = bits;
    w.data = std::string(std::size_t(rate / 10) * channels * (bits / 8 ? bits / 8 : 1), '\x10');
    return w;
}

// Players that count as playing from play until stop_all.
struct FakePlayers {
    // Static, like the listener and the offsets, because the service lambdas below capture nothing
    // and could not reach a member.
    static int& playing() {
        static int n = 0;
        return n;
    }
    static void (*&listener())() {
        static void (*l)() = nullptr;
        return l;
    }
    struct Player : SoundColumnPlayer {
        explicit Player(SoundTrack& t) : track(t) {}
        void play() override {
            ++playing();
            // Notes the offset at the moment of play(), the only time the inspector holds it at
            // zero.
            offsets.push_back(track.offset());
        }
        void stop() override {}
        SoundTrack& track;
        static std::vector<float>& offsets_of() {
            static std::vector<float> v;
            return v;
        }
        std::vector<float>& offsets = offsets_of();
    };
    FakePlayers() {
        SoundPlayerServices s;
        s.make = [](SoundTrack& t) -> std::unique_ptr<SoundColumnPlayer> { return std::make_unique<Player>(t); };
        s.stop_all = [] {
            // The count drops to 0 before the listener runs, so code called from it already sees
            // nothing playing. When nothing was playing the listener stays silent.
            const bool was = playing() > 0;
            playing() = 0;
            if (was && listener() != nullptr) listener()();
        };
        s.playing_count = [] { return playing(); };
        s.set_end_listener = [](void (*l)()) { listener() = l; };
        install_sound_player_services(s);
        // The statics outlive a FakePlayers object, so leftovers of an earlier one are cleared
        // here.
        playing() = 0;
        Player::offsets_of().clear();
    }
    // Replaces the fakes with an empty set of services, so later tests do not run on them.
    ~FakePlayers() { install_sound_player_services(SoundPlayerServices{}); }
};

class SoundInspector : public ::testing::Test {
protected:
    void SetUp() override { test_app(); }
    QWidget* control(SoundColumnInspector& i, int id) {
        return static_cast<QtPanelPeer*>(i.panel().peer())->control(id);
    }
    // Reads a line edit or a label alike. Any other control, or none, gives "?", which fails the
    // comparison instead of crashing.
    QString text(SoundColumnInspector& i, int id) {
        if (auto* e = qobject_cast<QLineEdit*>(control(i, id))) return e->text();
        if (auto* l = qobject_cast<QLabel*>(control(i, id))) return l->text();
        return "?";
    }
};

// Each case changes one property or none, so a value that turns mixed must not drag the others
// along. The 24-bit case pins the rounding up to 32.
TEST_F(SoundInspector, ValuesMergeAndDifferencesShowAsMixed) {
    struct Column {
        std::uint32_t rate;
        unsigned channels, bits;
    };
    struct Case {
        const char* what;
        std::vector<Column> columns;
        const char* rate;
        const char* format;
        const char* channels;
    } cases[] = {
        {"two rates", {{44100, 1, 16}, {22050, 1, 16}}, "(Mixed)", "16", "Mono"},
        {"one rate", {{22050, 2, 16}, {22050, 2, 16}}, "22.05", "16", "Stereo"},
        {"mono and stereo", {{22050, 1, 8}, {22050, 2, 8}}, "22.05", "8", "(Mixed Mono/Stereo)"},
        {"24 bits", {{22050, 1, 24}}, "22.05", "32", "Mono"},
        {"two sizes", {{22050, 1, 8}, {22050, 1, 16}}, "22.05", "(Mixed)", "Mono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewScene sc(24);
        // update() drops views without a track, so a file that failed to load would quietly turn
        // the case into one about fewer columns.
        for (const Column& col : c.columns) ASSERT_NE(sc.add(shape(col.rate, col.channels, col.bits))->track(), nullptr);
        SoundColumnInspector inspector;
        inspector.update(sc.view_list());
        EXPECT_EQ(text(inspector, Page::kRate), c.rate);
        EXPECT_EQ(text(inspector, Page::kFormat), c.format);
        EXPECT_EQ(text(inspector, Page::kChannels), c.channels);
        // Each column lasts a tenth of a second whatever its rate, so the longest is 0.1 in all
        // the cases.
        EXPECT_EQ(text(inspector, Page::kLength), "0.100000");
    }
}

// Goes through offset first and then mute, each time from differing columns to equal ones, and
// checks with undo what one step covers.
TEST_F(SoundInspector, OffsetAndMuteEditsAreOneUndoStepEach) {
    ViewScene sc(24);
    SoundSubColumn* a = sc.add(shape(22050, 1, 16));
    SoundSubColumn* b = sc.add(shape(22050, 1, 16));
    a->set_offset(2.0);
    b->set_offset(5.0);
    SoundColumnInspector inspector;
    inspector.update(sc.view_list());
    EXPECT_EQ(text(inspector, Page::kOffset), "(Mixed)");
    EXPECT_FALSE(control(inspector, Page::kOffset)->isEnabled());

    // Changed directly on the column, so the page learns of it only through the update call that
    // follows.
    b->set_offset(2.0);
    inspector.update(sc.view_list());
    EXPECT_EQ(text(inspector, Page::kOffset), "2.000000");
    EXPECT_TRUE(control(inspector, Page::kOffset)->isEnabled());
    const int steps = sc.history.count();
    inspector.panel().text_entered(Page::kOffset, QORString("12"));
    EXPECT_EQ(sc.history.count(), steps + 1) << "one step for both";
    EXPECT_NEAR(a->offset_frames(), 12.0, 1e-4);
    EXPECT_NEAR(b->offset_frames(), 12.0, 1e-4);
    // A single undo has to bring both columns back, which shows that their changes were committed
    // together.
    sc.history.undo();
    EXPECT_NEAR(a->offset_frames(), 2.0, 1e-4);
    EXPECT_NEAR(b->offset_frames(), 2.0, 1e-4);
    inspector.panel().text_entered(Page::kOffset, QORString("frames"));
    EXPECT_NEAR(a->offset_frames(), 0.0, 1e-4) << "not a number counts as 0";

    // Set directly and thus not filed as a change; b stays unmuted, which gives the mixed state.
    a->set_mute(true);
    inspector.update(sc.view_list());
    auto* mute = qobject_cast<QCheckBox*>(control(inspector, Page::kMute));
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->checkState(), Qt::PartiallyChecked);
    inspector.panel().tick_box_changed(Page::kMute, true);
    EXPECT_TRUE(a->mute());
    EXPECT_TRUE(b->mute());
    EXPECT_EQ(mute->checkState(), Qt::Checked);
    EXPECT_FALSE(mute->isTristate());
    // Column a was muted before the click, so no change was filed for it and undo switches back b
    // alone.
    sc.history.undo();
    EXPECT_TRUE(a->mute());
    EXPECT_FALSE(b->mute());
}

TEST_F(SoundInspector, PlayAndStopFollowThePlayers) {
    // Declared first, so the inspector registers its end listener with the fakes and, being
    // destroyed earlier, also removes it from them.
    FakePlayers players;
    ViewScene sc(24);
    SoundSubColumn* a = sc.add(shape(22050, 1, 16));
    // At the scene's 24 frames a second, 12 frames make the 0.5 seconds expected from the track
    // below.
    a->set_offset(12.0);
    SoundColumnInspector inspector;
    inspector.update(sc.view_list());
    EXPECT_TRUE(control(inspector, Page::kPlay)->isEnabled());
    EXPECT_FALSE(control(inspector, Page::kStop)->isEnabled());
    inspector.panel().button_pressed(Page::kPlay);
    ASSERT_EQ(FakePlayers::Player::offsets_of().size(), 1u);
    EXPECT_FLOAT_EQ(FakePlayers::Player::offsets_of()[0], 0.0f) << "played from the sound's start";
    EXPECT_FLOAT_EQ(a->track()->offset(), 0.5f) << "the offset comes back";
    // play() set the buttons by hand; this update sets them again from the player count, now 1,
    // and has to agree.
    inspector.update(sc.view_list());
    EXPECT_FALSE(control(inspector, Page::kPlay)->isEnabled());
    EXPECT_TRUE(control(inspector, Page::kStop)->isEnabled());
    // Cleared so that the mark found after Stop can only come from this press: stop() calls
    // stop_all, which calls the listener, which marks the page.
    inspector.clear_wants_refresh();
    inspector.panel().button_pressed(Page::kStop);
    EXPECT_TRUE(inspector.wants_refresh()) << "the end listener marked the page";
    EXPECT_TRUE(control(inspector, Page::kPlay)->isEnabled());
    EXPECT_FALSE(control(inspector, Page::kStop)->isEnabled());
}

}  // namespace
