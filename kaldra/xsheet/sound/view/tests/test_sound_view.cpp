#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "AlertHandler.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "CoverSheet.h"
#include "FrameNumberSubColumn.h"
#include "PhonemeMarkGraphic.h"
#include "QORFont.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
#include "SoundSubColumn.h"
#include "SoundSubColumnView.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "TempFolder.h"
#include "TestCanvas.h"
#include "WaveformGraphic.h"
#include "XSheet.h"
#include "SoundViewTestSupport.h"

using namespace soundtest;

namespace {

WavShape mono8(int frames, int value) {
    WavShape w;
    w.channels = 1;
    w.bits = 8;
    w.rate = 11025;
    w.data = dc(frames, 1, 8, value);
    return w;
}

double label_width(const char* text) { return QORFont(0, 8.0).inq_string_width(text, nullptr); }

// The Undo item's text: the step that undo would take back, each its own.
std::string undo_item(const ChangeManager& history) {
    QORMessage m("base/NTMenuUndo");
    return history.can_undo(&m) ? m.text.c_str() : "(nothing to undo)";
}
std::string undo_item(const char* key) {
    return QORMessage("base/NTMenuUndo", QORString(QORMessage(key).text.c_str())).text.c_str();
}

}  // namespace

TEST(WaveformGraphic, RawSamplesBecomeSignedValues) {
    WaveformGraphic w(nullptr);
    struct Case {
        int bits;
        std::uint32_t raw;
        std::int32_t value;
    };
    const Case cases[] = {
        {8, 128, 0}, {8, 0, -128}, {8, 255, 127}, {16, 0xffff, -1}, {16, 0x18000, -32768},
        {12, 0x7ff, 2047}, {32, 0x80000000u, INT32_MIN},
    };
    for (const Case& c : cases) {
        std::int32_t v = 99;
        EXPECT_TRUE(w.to_signed(c.bits, c.raw, v)) << c.bits;
        EXPECT_EQ(v, c.value) << c.bits << " " << c.raw;
    }
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    std::int32_t v = 5;
    EXPECT_FALSE(w.to_signed(48, 1, v));
    EXPECT_EQ(v, 5);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("soundtrack/CrazyBits").text.c_str());
}

TEST(WaveformGraphic, TheEnvelopeKeepsBothChannelsExtremesAndSilenceSitsOnTheCentre) {
    // 1000 Hz stereo 16-bit: left rises by 100 a frame, right is its negative.
    WavShape shape;
    shape.rate = 1000;
    for (int k = 0; k < 50; ++k) {
        put16(shape.data, static_cast<unsigned>(k * 100) & 0xffff);
        put16(shape.data, static_cast<unsigned>(-k * 100) & 0xffff);
    }
    ViewScene sc(shape);
    sc.track().set_offset(0.02f);  // 20 frames of silence first
    WaveformGraphic& w = *sc.view->waveform();
    w.set_scale(100.0);  // 10 frames a pixel
    std::vector<EnvelopePair> env;
    ASSERT_TRUE(w.envelope(0.0, 9, 50.0, env));
    ASSERT_EQ(env.size(), 9u);
    const double k = 25.0 / 32767;
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(env[i].min, 25.0f) << i;  // before the sound
    for (int i = 2; i < 7; ++i) {
        const int last = (i - 2) * 10 + 9;
        EXPECT_NEAR(env[i].max, 25 + last * 100 * k, 1e-4) << i;
        EXPECT_NEAR(env[i].min, 25 - last * 100 * k, 1e-4) << i;
    }
    for (int i = 7; i < 9; ++i) EXPECT_FLOAT_EQ(env[i].max, 25.0f) << i;  // after the end
    std::uint32_t raw = 0;
    EXPECT_TRUE(w.sample(49, 1, raw));
    EXPECT_EQ(raw, static_cast<std::uint32_t>(-4900) & 0xffff);
    EXPECT_FALSE(w.sample(50, 0, raw));
    EXPECT_FALSE(w.sample(-1, 0, raw));
}

TEST(WaveformGraphic, APartFrameAtTheEndIsNotRead) {
    // A 46-byte stereo 16-bit file: its data is one loud left sample and no
    // right one.
    WavShape shape;
    shape.data = "\xff\x7f";
    for (const std::string& tail : {std::string(), std::string("\x01\x00\xff\x7f", 4)}) {
        WavShape s = shape;
        s.data = tail + shape.data;
        ViewScene sc(s);
        WaveformGraphic& w = *sc.view->waveform();
        w.set_scale(22050.0);  // a frame a pixel
        std::vector<EnvelopePair> env;
        ASSERT_TRUE(w.envelope(0.0, 3, 50.0, env));
        const float top = tail.empty() ? 25.0f : static_cast<float>(25 + 32767 * 25.0 / 32767);
        EXPECT_NEAR(env[0].max, top, 1e-4) << tail.size();
        for (int i = 1; i < 3; ++i) EXPECT_FLOAT_EQ(env[i].max, 25.0f) << tail.size() << " " << i;
        std::uint32_t raw = 0;
        const std::int64_t frames = static_cast<std::int64_t>(tail.size() / 4);
        EXPECT_FALSE(w.sample(frames, 0, raw)) << tail.size();
    }
}

TEST(SoundSubColumnView, WidthAndScaleFollowTheMarksAndTheRows) {
    ViewScene plain(mono8(2205, 128));
    EXPECT_EQ(plain.view->preferred_width(), 50);

    ViewScene marked(mono8(2205, 128), "AA 120\nSIL 80\n");
    const double widest = std::max(label_width("AA"), label_width("SIL"));
    EXPECT_EQ(marked.view->preferred_width(), static_cast<int>(widest) + 10 + 50);

    marked.view->set_layout({0.0, 12.0, 1, 10, 100});
    marked.view->draw(QORRectangle(Vector2(0, 0), Vector2(400, 2000)));
    EXPECT_DOUBLE_EQ(marked.view->waveform()->scale(), 288.0);

    SoundSubColumn trackless;
    SoundSubColumnView none(&trackless);
    EXPECT_EQ(none.preferred_width(), 50);
    EXPECT_EQ(none.waveform(), nullptr);
    none.draw(QORRectangle(Vector2(0, 0), Vector2(400, 400)));  // nothing to draw, no crash
}

TEST(SoundSubColumnView, DrawingFillsTheEnvelopeFromTheSoundsRowAndPaintsMarksOnTheSheet) {
    // "!" at 0, AA from 0.1 s, M from 0.2 s; the sheet has 4 frames (to 1/6 s).
    ViewScene sc(mono8(11025, 200), "AA 100\nM 80\n", 24);
    sc.sound->set_offset(2.0);  // starts at frame 3: 2 rows of 10 down
    sc.view->set_layout({0.0, 10.0, 1, 6, 4});
    RecordingPainter& p = sc.canvas.painter();
    sc.view->draw(QORRectangle(Vector2(0, 0), Vector2(400, 60)));
    ASSERT_EQ(sc.view->envelope_cache().size(), 60u);
    EXPECT_FLOAT_EQ(sc.view->envelope_cache()[5].max, 25.0f);  // silence before the sound
    EXPECT_NEAR(sc.view->envelope_cache()[30].max, 25 + 72 * 25.0 / 127, 1e-4);
    const auto moves = p.calls_of("move");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0], "move 25 20");  // the fill starts on the centre line at the sound's row
    EXPECT_EQ(p.calls_of("fill_path").size(), 2u);
    const auto texts = p.calls_of("text");
    // The offset moved the marks 2 frames on: "!" at 1/12 s and AA at 1/12 + 0.1 s fall
    // on the sheet's 4 frames, M (past 1/6 s) does not.
    ASSERT_EQ(texts.size(), 2u) << testing::PrintToString(sc.mark_list());
    EXPECT_NE(texts[0].find(" !"), std::string::npos);
    EXPECT_NE(texts[1].find(" AA"), std::string::npos);

    // The cache holds while the rows stay; scrolling makes it again.
    const EnvelopePair* before = sc.view->envelope_cache().data();
    sc.view->draw(QORRectangle(Vector2(0, 0), Vector2(400, 60)));
    EXPECT_EQ(sc.view->envelope_cache().data(), before);
    sc.view->set_layout({0.0, 10.0, 3, 6, 4});
    sc.view->draw(QORRectangle(Vector2(0, 0), Vector2(400, 200)));
    EXPECT_NEAR(sc.view->envelope_cache()[0].max, 25 + 72 * 25.0 / 127, 1e-4);
}

TEST(SoundSubColumnView, DraggingTheWaveformIsOneUndoStep) {
    ViewScene sc(mono8(11025, 128));
    sc.sound->set_offset(4.0);
    sc.view->set_layout({0.0, 12.0, 1, 20, 100});
    sc.view->begin_offset_drag(100.0);
    sc.view->drag_offset(112.0, 1);  // one row down: applied at once, not recorded
    EXPECT_NEAR(sc.sound->offset_frames(), 5.0, 1e-4);
    EXPECT_FALSE(sc.history.can_undo());
    sc.view->drag_offset(112.0, 2);  // the window scrolled a row as well
    EXPECT_NEAR(sc.sound->offset_frames(), 6.0, 1e-4);
    sc.view->end_offset_drag(100.0 + 24.0, 2);  // three rows in all
    EXPECT_FALSE(sc.view->dragging());
    EXPECT_NEAR(sc.sound->offset_frames(), 7.0, 1e-4);
    QORMessage name(nullptr);
    ASSERT_TRUE(sc.history.can_undo(&name));
    sc.history.undo();
    EXPECT_NEAR(sc.sound->offset_frames(), 4.0, 1e-4);
    EXPECT_FALSE(sc.history.can_undo());
    sc.history.redo();
    EXPECT_NEAR(sc.sound->offset_frames(), 7.0, 1e-4);
}

TEST(SoundSubColumnView, MarksAreRetimedDeletedAndInsertedUndoably) {
    ViewScene sc(mono8(11025, 128), "AA 100\nM 80\n", 25);
    sc.view->set_layout({0.0, 10.0, 1, 20, 100});
    sc.view->draw(QORRectangle(Vector2(0, 0), Vector2(400, 400)));
    using List = std::vector<std::string>;
    ASSERT_EQ(sc.view->marks().size(), 2u);
    EXPECT_EQ(sc.mark_list(), (List{"AA@0", "M@100"}));
    auto graphic = [&](const char* label) -> PhonemeMarkGraphic* {
        for (PhonemeMarkGraphic* g : sc.view->marks())
            if (g->label() == QORString(label)) return g;
        return nullptr;
    };
    PhonemeMarkGraphic* aa = graphic("AA");
    ASSERT_NE(aa, nullptr);

    // Drag AA down to 0.3 s (250 px a second).
    aa->set_place(Vector2(aa->place().x, 75.0));
    aa->end_drag();
    EXPECT_EQ(sc.mark_list(), (List{"M@100", "AA@300"}));
    EXPECT_EQ(undo_item(sc.history), undo_item("xsheet/UndoMovePhoneme"));
    sc.history.undo();
    EXPECT_EQ(sc.mark_list(), (List{"AA@0", "M@100"}));
    EXPECT_DOUBLE_EQ(aa->place().y, 0.0);
    sc.history.redo();
    EXPECT_EQ(sc.mark_list(), (List{"M@100", "AA@300"}));
    EXPECT_NEAR(aa->place().y, 75.0, 1e-4);

    // Deleting M takes its graphic off the canvas; undo brings a mark back.
    graphic("M")->remove();
    EXPECT_EQ(sc.mark_list(), (List{"AA@300"}));
    EXPECT_EQ(graphic("M"), nullptr);
    EXPECT_EQ(undo_item(sc.history), undo_item("xsheet/UndoDeletePhoneme"));
    sc.history.undo();
    EXPECT_EQ(sc.mark_list(), (List{"M@100", "AA@300"}));
    ASSERT_NE(graphic("M"), nullptr);
    EXPECT_TRUE(sc.canvas.inq_display_list().contains(graphic("M")));
    sc.history.redo();
    EXPECT_EQ(sc.mark_list(), (List{"AA@300"}));
    EXPECT_EQ(graphic("M"), nullptr);

    // Inserting by label, and the selection rules: AA is now the first mark.
    PhonemeMarkGraphic* sil = sc.view->insert_phoneme_mark(QORString("SIL"), 0.5f, nullptr);
    PhonemeMarkGraphic* b = sc.view->insert_phoneme_mark(QORString("B"), 0.6f, nullptr);
    ASSERT_NE(sil, nullptr);
    EXPECT_EQ(sc.mark_list(), (List{"AA@300", "SIL@500", "B@600"}));
    aa->select_by_user(true, false);
    EXPECT_FALSE(sc.canvas.is_selected(aa));
    sil->select_by_user(true, false);
    EXPECT_EQ(sc.canvas.inq_selection().size(), 1u);
    b->select_by_user(true, true);
    EXPECT_EQ(sc.canvas.inq_selection().size(), 2u);
    EXPECT_FALSE(sc.canvas.is_selected(aa));
    sil->select_by_user(false, true);
    EXPECT_TRUE(sc.canvas.inq_selection().empty());
}
