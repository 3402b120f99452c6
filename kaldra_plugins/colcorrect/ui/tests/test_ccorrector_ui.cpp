// The colour corrector in the exposure sheet: its key views (a line across a
// key that changes nothing), the "Key" back-end whose panel edits are one undo
// step per inspected key, the panel chosen by the current key's mode, and the
// "Column" back-end whose mode change is one step for every track that differs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCorrectorCellData.h"
#include "CCorrectorColumnInspector.h"
#include "CCorrectorKeyCellInspector.h"
#include "CCorrectorPanel.h"
#include "CCorrectorSubColumn.h"
#include "CCorrectorViews.h"
#include "ChangeManager.h"
#include "CallbackColourWell.h"
#include "ChangeRecorder.h"
#include "ColCorrectLibrary.h"
#include "ColourGraph.h"
#include "ColumnTypeTestSupport.h"
#include "GraphCP.h"
#include "KeyCell.h"
#include "QORMessage.h"
#include "SubColumnInspector.h"

namespace {

// The lists the inspectors see as the selection. The functions that return them are plain ones
// without access to the fixture, so the lists live at file scope; the tests fill them and TearDown
// empties them.
std::vector<KeyCell*> cc_keys;
std::vector<KeyCell*> cc_listed_keys() { return cc_keys; }
std::vector<SubColumn*> cc_tracks;
std::vector<SubColumn*> cc_listed_tracks() { return cc_tracks; }

// Colour-corrector tracks, each in a one-track sheet whose edits go to one history.
struct CCScene : ::testing::Test {
    // The order of these members matters: the recorder is built on the manager, and the sheets are
    // given a pointer to the recorder. Destruction runs backwards, so the sheets go first.
    ChangeManager manager{40};
    ChangeRecorder recorder{manager};
    std::vector<std::unique_ptr<TrackSheet>> sheets;

    // The registrar is a static local, so it is constructed once even if the suite is set up again
    // in the same process.
    static void SetUpTestSuite() {
        colcorrect_plugin_start_up();
        static ColCorrectInterfaceRegistrar registrar;
    }
    void SetUp() override {
        install_inspected_key_cells(&cc_listed_keys);
        install_inspected_subcolumns(&cc_listed_tracks);
    }
    // The inspectors are shared by all tests of the process, while the keys go with the fixture's
    // sheets. The panel is therefore hidden and the selection emptied before the sheets are
    // destroyed.
    void TearDown() override {
        CCorrectorKeyCellInspector::instance().hide_panel();
        cc_keys.clear();
        cc_tracks.clear();
        install_inspected_key_cells(nullptr);
        install_inspected_subcolumns(nullptr);
    }
    // The mode is set before the recorder is attached, so preparing a track leaves no step in the
    // history and undo counts start from zero.
    CCorrectorSubColumn* track(int mode) {
        auto* t = new CCorrectorSubColumn;
        t->set_mode(mode);
        sheets.push_back(std::make_unique<TrackSheet>(t, 10));
        sheets.back()->s.sheet.set_recorder(&recorder);
        return t;
    }
    // The factor is written straight into the data, past the history, so it adds no undo step. The
    // sheet holding the track is then refreshed, since no recorded change tells it about the new
    // key.
    KeyCell* key(CCorrectorSubColumn* t, int frame, double factor) {
        KeyCell* k = t->make_key_at(frame);
        data(k)->factor = factor;
        for (auto& s : sheets)
            if (s->track == t) s->refresh();
        return k;
    }
    static CCorrectorCellData* data(KeyCell* k) { return dynamic_cast<CCorrectorCellData*>(k->data()); }
    // Counts by undoing until nothing is left and then redoing the same number, so the data ends
    // as it began. With three steps that is three undos and three redos, which also runs each step
    // both ways.
    int undo_steps() {
        int n = 0;
        for (; manager.can_undo(); ++n) manager.undo();
        for (int i = 0; i < n; ++i) manager.redo();
        return n;
    }
    CCorrectorKeyCellInspector& keys() { return CCorrectorKeyCellInspector::instance(); }
    CCorrectorColumnInspector& columns() { return CCorrectorColumnInspector::instance(); }
};

}  // namespace

// The factories are judged by what they make: the cell view at frame 2 has to be of the
// corrector's kind and bound to this very key, and both views have to name the same shared
// inspectors that instance() returns.
TEST_F(CCScene, TheRegistrarGivesTheTracksAndKeysTheirViews) {
    CCorrectorSubColumn* t = track(CCorrectorSubColumn::kRGB);
    KeyCell* k = key(t, 2, 0.0);
    ASSERT_NE(dynamic_cast<CCorrectorSubColumnView*>(sheets[0]->view), nullptr);
    auto* view = dynamic_cast<CCorrectorKeyCellView*>(sheets[0]->view->find_cell_view(2));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cell(), k);
    EXPECT_EQ(view->inspector(), &keys());
    EXPECT_EQ(sheets[0]->view->inq_column_ui(), &columns());
    EXPECT_EQ(view->preferred_width(), 20);
    EXPECT_FALSE(view->begins_text_edit());
}

// The key's box gets a black line across its middle when it changes nothing.
TEST_F(CCScene, ANeutralKeyIsDrawnWithTheMiddleLine) {
    // The values lie on both sides of the 1e-8 tolerance: 5e-9 still gets the line, 0.01 does not,
    // and -0.01 shows that the sign plays no part.
    const struct {
        int mode;
        double factor;
        double saturation;
        bool bent_curve;
        bool line;
    } cases[] = {
        {CCorrectorSubColumn::kRGB, 0.0, 0.0, false, true},
        {CCorrectorSubColumn::kRGB, 0.01, 0.0, false, false},
        {CCorrectorSubColumn::kHSV, -0.01, 0.0, false, false},
        {CCorrectorSubColumn::kTint, 5e-9, 0.0, false, true},
        // Graph mode looks at the curves alone: not the factor, not the saturation.
        {CCorrectorSubColumn::kGraph, 0.5, 50.0, false, true},
        {CCorrectorSubColumn::kGraph, 0.0, 0.0, true, false},
    };
    for (const auto& c : cases) {
        // Dropping the previous case's sheet keeps the current one at index 0.
        sheets.clear();
        CCorrectorSubColumn* t = track(c.mode);
        KeyCell* k = key(t, 3, c.factor);
        data(k)->saturation_change = c.saturation;
        // Lowering the end point of green alone bends one curve of the five, which is enough to
        // lose the line.
        if (c.bent_curve) data(k)->curve(CCorrectorCellData::kGreen)->get_cp(1)->point.y = 0.5;
        const QORRectangle row = sheets[0]->row(3);
        bool line = false;
        // The line is recognised as a black rectangle exactly one unit high whose centre lies in
        // the key's row. The height tells it from other black shapes there.
        for (const Shape& s : sheets[0]->draw())
            if (s.kind == "rect" && s.r == 0.0 && s.g == 0.0 && s.b == 0.0 && row.contains(Vector2(s.cx(), s.cy())) &&
                s.points[1].y - s.points[0].y == 1.0)
                line = true;
        EXPECT_EQ(line, c.line) << "mode " << c.mode << " factor " << c.factor;
    }
}

// The key is drawn first, then edited: each later drawing shows the key as
// the edit, its undo and its redo left it.
TEST_F(CCScene, TheMiddleLineFollowsEditsOfADrawnKey) {
    // Every call draws the sheet anew, so it tests what the view remembers and not merely what the
    // key's data holds.
    const auto has_line = [](TrackSheet& s, int frame) {
        const QORRectangle row = s.row(frame);
        for (const Shape& d : s.draw())
            if (d.kind == "rect" && d.r == 0.0 && d.g == 0.0 && d.b == 0.0 && row.contains(Vector2(d.cx(), d.cy())) &&
                d.points[1].y - d.points[0].y == 1.0)
                return true;
        return false;
    };
    ColourGraph bent;
    bent.get_cp(1)->point.y = 0.5;
    // Green is the one entry with a curve, and the others are null.
    const std::array<const ColourGraph*, 5> bent_green{nullptr, nullptr, nullptr, &bent, nullptr};
    const struct {
        const char* edit;
        int mode;
        double factor;
        std::function<void(CCScene&)> apply;
        bool line_before, line_after;
    } cases[] = {
        {"factor to 0", CCorrectorSubColumn::kRGB, 0.25, [](CCScene& t) { t.keys().change_factor(0.0); }, false, true},
        {"factor from 0", CCorrectorSubColumn::kTint, 0.0, [](CCScene& t) { t.keys().change_factor(0.4); }, true, false},
        {"curve bent", CCorrectorSubColumn::kGraph, 0.0,
         [&](CCScene& t) { t.keys().change_graph(0.0, bent_green); }, true, false},
        // The factor decides in RGB mode, the curves in graph mode.
        {"mode to graph", CCorrectorSubColumn::kRGB, 0.25,
         [](CCScene& t) { t.columns().change_mode(CCorrectorSubColumn::kGraph); }, false, true},
    };
    for (const auto& c : cases) {
        sheets.clear();
        CCorrectorSubColumn* t = track(c.mode);
        KeyCell* k = key(t, 3, c.factor);
        // Both selections are filled because the mode change goes through the column inspector and
        // the other edits through the key inspector.
        cc_keys = {k};
        cc_tracks = {t};
        TrackSheet& sheet = *sheets[0];
        // This first drawing makes the view remember an answer. Without it the test would pass
        // even if edits failed to clear that answer.
        ASSERT_EQ(has_line(sheet, 3), c.line_before) << c.edit;
        c.apply(*this);
        EXPECT_EQ(has_line(sheet, 3), c.line_after) << c.edit;
        ASSERT_TRUE(manager.can_undo()) << c.edit;
        // One undo covers the edit, as a single key or track is selected and so a single step was
        // recorded.
        manager.undo();
        EXPECT_EQ(has_line(sheet, 3), c.line_before) << c.edit << ", undone";
        manager.redo();
        EXPECT_EQ(has_line(sheet, 3), c.line_after) << c.edit << ", redone";
    }
}

TEST_F(CCScene, EachInspectedKeyIsItsOwnUndoStepOfAFactorChange) {
    CCorrectorSubColumn* t = track(CCorrectorSubColumn::kRGB);
    KeyCell* a = key(t, 1, 0.0);
    KeyCell* b = key(t, 4, 0.1);
    KeyCell* c = key(t, 7, 0.2);
    // The keys are changed in this order, so the last step on the history belongs to c.
    cc_keys = {a, b, c};
    keys().show_panel();
    auto* panel = dynamic_cast<RGBCCorrectorPanel*>(keys().panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->shown());
    // The common factor of a mix is 0; the slider set to 30 sets 0.3 on each.
    auto* slider = panel->control<QSlider>(RGBCCorrectorPanel::kSlider);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(slider->pageStep(), 10);
    EXPECT_EQ(slider->tickInterval(), 10);
    // The handle isn't held, so the value counts as a finished move and is applied at once: 30 *
    // 0.01 = 0.3.
    slider->setValue(30);
    for (KeyCell* k : {a, b, c}) EXPECT_DOUBLE_EQ(data(k)->factor, 0.3);
    EXPECT_EQ(undo_steps(), 3);
    QORMessage name("%0");
    ASSERT_TRUE(manager.can_undo(&name));
    manager.undo();
    EXPECT_DOUBLE_EQ(data(c)->factor, 0.2) << "the last step is the last key's";
    EXPECT_DOUBLE_EQ(data(a)->factor, 0.3);
    EXPECT_DOUBLE_EQ(data(b)->factor, 0.3);
    // The keys now hold 0.3, 0.3 and 0.2, which a refresh would show as 0. None has run since the
    // edit, so the text is still 30.
    EXPECT_EQ(panel->control<QLineEdit>(RGBCCorrectorPanel::kEdit)->text().toStdString(), "30");
}

TEST_F(CCScene, ThePanelShowsTheCommonFactor) {
    // The cases are a mix, an agreement, a single negative key and an empty selection. The mix and
    // the empty selection both report 0.
    const struct {
        std::vector<double> factors;
        double common;
        const char* text;
        int position;
    } cases[] = {
        {{0.2, 0.4}, 0.0, "0", 0},
        {{0.25, 0.25}, 0.25, "25", 25},
        {{-0.25}, -0.25, "-25", -25},
        {{}, 0.0, "0", 0},
    };
    for (const auto& c : cases) {
        sheets.clear();
        CCorrectorSubColumn* t = track(CCorrectorSubColumn::kHSV);
        cc_keys.clear();
        int f = 1;
        for (double v : c.factors) cc_keys.push_back(key(t, f++, v));
        // Exact comparison works because common_factor returns a stored value without doing
        // arithmetic on it.
        EXPECT_EQ(keys().common_factor(), c.common);
        // With no key selected show_panel returns before it makes a panel, so there would be no
        // controls to examine.
        if (c.factors.empty()) continue;
        keys().show_panel();
        auto* panel = dynamic_cast<HSVCCorrectorPanel*>(keys().panel());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->control<QLineEdit>(HSVCCorrectorPanel::kEdit)->text().toStdString(), c.text);
        auto* slider = panel->control<QSlider>(HSVCCorrectorPanel::kSlider);
        EXPECT_EQ(slider->value(), c.position);
        EXPECT_EQ(slider->minimum(), -100) << "the first refresh sets the range";
    }
}

TEST_F(CCScene, TheButtonOpensThePanelOfTheFirstColourCorrectorKeysMode) {
    CCorrectorSubColumn* rgb = track(CCorrectorSubColumn::kRGB);
    CCorrectorSubColumn* graph = track(CCorrectorSubColumn::kGraph);
    KeyCell* r = key(rgb, 2, 0.0);
    KeyCell* g = key(graph, 2, 0.0);
    // Both keys are at frame 2, so the order of the list alone decides which one is current.
    cc_keys = {g, r};
    // Clicking the page's button, instead of calling show_panel, also tests the connection made in
    // the page's constructor.
    keys().page().control_as<QAbstractButton>(MFCCCorrectorKeyCellInspector::kOpen)->click();
    ASSERT_NE(dynamic_cast<GraphCCorrectorPanel*>(keys().panel()), nullptr);
    EXPECT_EQ(keys().panel()->dialog().windowTitle().toStdString(), "Graph Color Correction");
    EXPECT_EQ(keys().current_key_cell(), g);
    cc_keys = {r, g};
    // The mode differs from that of the open panel, so the graph panel is destroyed here. That is
    // why panel() is asked again below instead of keeping an earlier pointer.
    keys().show_panel();
    ASSERT_NE(dynamic_cast<RGBCCorrectorPanel*>(keys().panel()), nullptr) << "another mode, another panel";
    EXPECT_EQ(keys().panel()->dialog().windowTitle().toStdString(), "RGB Color Correction");
    EXPECT_TRUE(keys().panel()->shown());
    // No colour-corrector key inspected: nothing opens, the open panel hides.
    cc_keys = {};
    keys().show_panel();
    EXPECT_EQ(keys().current_key_cell(), nullptr);
    // The RGB panel still exists and is merely hidden, so panel() can be dereferenced.
    EXPECT_FALSE(keys().panel()->shown());
}

TEST_F(CCScene, UndoingATintChangeRestoresColourAndFlag) {
    CCorrectorSubColumn* t = track(CCorrectorSubColumn::kTint);
    KeyCell* a = key(t, 1, 0.5);
    KeyCell* b = key(t, 5, 0.5);
    const QORColour red(1.0, 0.0, 0.0, 1.0, false), blue(0.0, 0.0, 1.0, 1.0, false);
    // Written directly into the data, so the starting colours are no undo steps.
    data(a)->set_tint_colour(red);
    data(b)->set_tint_colour(red);
    cc_keys = {a, b};
    keys().show_panel();
    auto* panel = dynamic_cast<TintCCorrectorPanel*>(keys().panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->well().colour() == red);
    // The flag starts out true, as the last checks of this test show, so one click clears it on
    // both keys.
    panel->control<QAbstractButton>(TintCCorrectorPanel::kPreserve)->click();
    // Setting the well's colour records nothing by itself; colour_changed is what runs the panel's
    // callback. Were it otherwise, the count below would be more than four.
    panel->well().set_colour(blue);
    panel->well().colour_changed();
    for (KeyCell* k : {a, b}) {
        EXPECT_TRUE(data(k)->tint_colour == blue);
        EXPECT_FALSE(data(k)->preserve_contrast);
    }
    // Four steps: the flag of each key, then the colour of each.
    EXPECT_EQ(undo_steps(), 4);
    // The history holds flag a, flag b, colour a, colour b. This undo takes back the colour of b,
    // the next one the colour of a, and the last two the flags.
    manager.undo();
    EXPECT_TRUE(data(a)->tint_colour == blue) << "the first key's step is still done";
    EXPECT_TRUE(data(b)->tint_colour == red);
    EXPECT_FALSE(data(b)->preserve_contrast) << "the flag click was a step of its own";
    manager.undo();
    EXPECT_TRUE(data(a)->tint_colour == red);
    manager.undo();
    manager.undo();
    EXPECT_TRUE(data(a)->preserve_contrast && data(b)->preserve_contrast);
    EXPECT_TRUE(data(a)->tint_colour == red && data(b)->tint_colour == red);
}

TEST_F(CCScene, AGraphEditChangesTheCurvesAndSaturationOfEveryKey) {
    CCorrectorSubColumn* t = track(CCorrectorSubColumn::kGraph);
    KeyCell* a = key(t, 1, 0.0);
    cc_keys = {a};
    keys().show_panel();
    auto* panel = dynamic_cast<GraphCCorrectorPanel*>(keys().panel());
    ASSERT_NE(panel, nullptr);
    // The mouse positions below are worked out from the canvas's size, so the dialog is resized
    // and waited for until it is on screen.
    panel->dialog().resize(600, 500);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel->dialog()));
    // The red curve's end point dragged from the top right corner halfway down.
    auto* canvas = panel->control<QWidget>(GraphCCorrectorPanel::kRed)->findChild<QWidget*>();
    ASSERT_NE(canvas, nullptr);
    // The plot is taken to lie 4 pixels inside the canvas on each side. For a canvas 208 pixels
    // wide w is 200, and the curve's right end is at x = 204.
    const int m = 4, w = canvas->width() - 2 * m, h = canvas->height() - 2 * m;
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(m + w, m));
    // Two moves come between press and release, so the single undo step expected below shows that
    // moves during a drag aren't recorded one by one.
    QTest::mouseMove(canvas, QPoint(m + w, m + h / 4));
    QTest::mouseMove(canvas, QPoint(m + w, m + h / 2));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(m + w, m + h / 2));
    // Screen y grows downwards, so h / 2 below the top stands for 0.5. The tolerance of 0.02
    // allows for positions in whole pixels.
    EXPECT_NEAR(data(a)->curve(CCorrectorCellData::kRed)->get_cp(1)->point.y, 0.5, 0.02);
    // The pointer stayed on the right edge, and the end point must still be at exactly 1.0.
    EXPECT_EQ(data(a)->curve(CCorrectorCellData::kRed)->get_cp(1)->point.x, 1.0);
    EXPECT_EQ(undo_steps(), 1) << "one step for the whole drag";
    auto* edit = panel->control<QLineEdit>(GraphCCorrectorPanel::kEdit);
    edit->setText(QStringLiteral("12"));
    // setText doesn't send editingFinished, so the signal is sent by hand, as leaving the field
    // would do.
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(data(a)->saturation_change, 12.0);
    EXPECT_EQ(panel->control<QSlider>(GraphCCorrectorPanel::kSlider)->value(), 12);
    // The drag is the first step and the saturation the second, so the undos below restore the
    // saturation first and the straight red curve after it.
    EXPECT_EQ(undo_steps(), 2);
    manager.undo();
    EXPECT_EQ(data(a)->saturation_change, 0.0);
    manager.undo();
    EXPECT_TRUE(data(a)->curve(CCorrectorCellData::kRed)->inq_equal(ColourGraph()));
}

TEST_F(CCScene, AModeChangeIsOneStepForTheTracksThatDiffer) {
    CCorrectorSubColumn* a = track(CCorrectorSubColumn::kGraph);
    CCorrectorSubColumn* b = track(CCorrectorSubColumn::kGraph);
    CCorrectorSubColumn* c = track(CCorrectorSubColumn::kHSV);
    key(a, 1, 0.0);
    key(b, 1, 0.0);
    // The name is set to a known text so that the undo at the end can be seen to restore it
    // together with the mode.
    a->set_name(QORString("Graph"));
    cc_tracks = {a, b};
    columns().inspect();
    EXPECT_EQ(columns().page().selected_mode, CCorrectorSubColumn::kGraph);
    cc_tracks = {a, b, c};
    columns().inspect();
    EXPECT_EQ(columns().page().selected_mode, -1) << "mixed modes select nothing";
    EXPECT_FALSE(columns().page().control_as<QAbstractButton>(MFCCorrectorColumnInspector::kHSV)->isChecked());
    // The click goes through the page's button. Before it a and b are in graph mode and c is in
    // HSV mode, so two of the three tracks differ.
    columns().page().control_as<QAbstractButton>(MFCCorrectorColumnInspector::kHSV)->click();
    for (CCorrectorSubColumn* t : {a, b}) {
        EXPECT_EQ(t->mode(), CCorrectorSubColumn::kHSV);
        ASSERT_NE(t->name(), nullptr);
        EXPECT_EQ(std::string(t->name()->c_str()), "HSV");
        EXPECT_EQ(std::string(t->title().c_str()), "gam.S+0");
    }
    // Unlike key edits, which make a step for each key, the two tracks changed here share one.
    EXPECT_EQ(undo_steps(), 1);
    // All in the mode already: no step.
    columns().change_mode(CCorrectorSubColumn::kHSV);
    EXPECT_EQ(undo_steps(), 1);
    // One undo has to bring both tracks back, and a also gets its earlier name.
    manager.undo();
    EXPECT_EQ(a->mode(), CCorrectorSubColumn::kGraph);
    EXPECT_EQ(std::string(a->name()->c_str()), "Graph");
    EXPECT_EQ(b->mode(), CCorrectorSubColumn::kGraph);
    // This track was in HSV mode from the start, so the undone step has to leave it alone.
    EXPECT_EQ(c->mode(), CCorrectorSubColumn::kHSV);
}
