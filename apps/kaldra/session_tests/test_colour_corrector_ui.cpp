// The colour corrector and the filter nodes' pages in the program: a scene
// with a colour-corrector node and four filter nodes, the corrector's track
// and keys shown by their own views in the sheet window, its four correction
// panels opened from the key's Properties page and driven with their sliders,
// wells and curve editors (each drag one undo step), and the filter nodes'
// pages found by control id, each choice one undo step.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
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
#include "CNodeCCorrector.h"
#include "CNodeGraph.h"
#include "CallbackColourWell.h"
#include "CanvasHostWidget.h"
#include "ColourGraph.h"
#include "Column.h"
#include "FilterColumnUIs.h"
#include "FilterSettingNodes.h"
#include "GraphCP.h"
#include "InspectorWindow.h"
#include "KeyCell.h"
#include "QORLinkedList.h"
#include "ProgramSession.h"
#include "PropertySheetWidget.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "XSNode.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// A node of the type placed in the scene graph window, as a drop from its menu
// places it: its column joins the sheet and its window, one undo step.
template <class T>
T* cc_add_node(SceneGraphWindow& window, double x) {
    // The prototype belongs to this function and is destroyed on return, so callers get the node
    // that add_node returns. The cast gives null when that node is not a T, and SetUp checks for
    // this. The y stays at -200, so callers tell the nodes apart by x.
    unsigned char result = 1;
    std::unique_ptr<CNode> prototype(T::node_descriptor()->make_node(nullptr, &result));
    return dynamic_cast<T*>(window.add_node(prototype.get(), Vector2(x, -200.0)));
}

// The pointer is borrowed from the key. It is null when the key holds another kind of data, and
// the callers here use it unchecked, so pass keys of a corrector track.
CCorrectorCellData* cc_data(KeyCell* k) { return dynamic_cast<CCorrectorCellData*>(k->data()); }

// The widget point of the slider's handle at the value (the style's handle length in from each end).
QPoint cc_slider_point(QSlider* s, int value) {
    // The handle's centre travels over the width less one handle length, so the position is taken
    // over that span and shifted by half a handle. With a width of 210, a handle of 10 and a range
    // of 0 to 100, value 60 gives x = 5 + 120 = 125.
    const int handle = s->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, s);
    const int x = handle / 2 + QStyle::sliderPositionFromValue(s->minimum(), s->maximum(), value, s->width() - handle);
    return {x, s->height() / 2};
}

}  // namespace

// Fixture with the sample scene, five added nodes and one corrector key at frame 3 with factor
// 0.1. Its helpers build on each other: open_panel goes through select_key, choose_mode through
// select_track, and both end in update so that the pages and views have caught up before a test
// reads them.
class ColourCorrectorUI : public ProgramSession {
protected:
    // The order matters: the sheet is opened before the nodes are added, the nodes before the
    // track is looked up, and the windows are updated before the track's view is asked for. A
    // fatal failure in this body ends the setup, and the test body is then not run.
    void SetUp() override {
        ProgramSession::SetUp();
        w = open_sample_sheet();
        ASSERT_NE(w, nullptr);
        auto* graph_view = dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view());
        ASSERT_NE(graph_view, nullptr);
        SceneGraphWindow& g = graph_view->window();
        corrector = cc_add_node<CNodeCCorrector>(g, 0.0);
        blur = cc_add_node<QORNodeMotionBlur>(g, 100.0);
        gamut = cc_add_node<QORNodeTVGamut>(g, 200.0);
        matte = cc_add_node<CNodeMatte>(g, 300.0);
        exposure = cc_add_node<QORNodeBacklight>(g, 400.0);
        // A node that could not be placed, or came back as another type, is null here, so this one
        // check covers all five casts.
        ASSERT_TRUE(corrector && blur && gamut && matte && exposure);
        update();
        track = corrector->track();
        ASSERT_NE(track, nullptr);
        SubColumnView* view = SubColumnView::view_of(track);
        ASSERT_NE(view, nullptr) << "the corrector's column is in the sheet window";
        // The key is made through the view and then looked up in the track, which shows that the
        // view edits this track.
        ASSERT_TRUE(view->create_key(3, Vector2()));
        key = track->find_key(3);
        ASSERT_NE(key, nullptr);
        // Written straight into the data and not through a panel, so undoing a later drag comes
        // back to 0.1, which the sliders show as 10.
        cc_data(key)->factor = 0.1;
        update();
        // Window > Properties, unless an earlier session left it showing.
        QMdiSubWindow* f = inspector_window().frame();
        // The inspector window can outlast a session, so a visible frame may still sit in the MDI
        // area of an earlier main frame. The command is chosen when the frame is missing, hidden
        // or in another area.
        if (f == nullptr || !f->isVisible() || f->mdiArea() != app->main_frame()->mdi_area()) choose(kOpenProperties);
        ASSERT_TRUE(inspector_window().frame()->isVisible());
    }
    // The inspector is a shared instance, so its panel is hidden while the program still exists.
    // This also runs after tests that opened no panel.
    void TearDown() override {
        CCorrectorKeyCellInspector::instance().hide_panel();
        ProgramSession::TearDown();
    }
    // The first settle handles what the test just caused, so the windows update from the finished
    // state. The second handles events that the update itself queued.
    void update() {
        settle();
        app->update_all_windows();
        settle();
    }
    InspectorPage* tab(const char* title) { return properties_tab(title); }
    // Controls carry their id in decimal as their object name, and the search covers nested
    // children, hidden ones included. The result is null for a null page, an unknown id or a
    // widget that is not a T, so a lookup of a page can be passed in unchecked.
    template <class T>
    static T* control(InspectorPage* page, int id) {
        return page != nullptr ? page->page_widget()->findChild<T*>(QString::number(id)) : nullptr;
    }
    // No node selected in the scene graph (a placed node is), so that the
    // sheet's selection is what the Properties window shows.
    void deselect_nodes() {
        // next() moves the walker on and current() gives the node it stands on. The flags are
        // cleared one by one and the graph is told once, after the last.
        ListWalker all(app->current_scene()->graph()->nodes());
        while (all.next() != nullptr) static_cast<CNode*>(all.current())->set_selected(false);
        app->current_scene()->graph()->selection_changed();
    }
    // The corrector's column alone selected, as a click on its header selects it.
    void select_track() {
        // The view selected is that of the track's parent column, not of the track itself. Nodes
        // and keys are cleared first so that nothing else competes for the Properties window.
        deselect_nodes();
        w->root_view()->deselect_keys();
        SubColumnView::view_of(track->parent())->set_selected(true);
        update();
    }
    // The reverse of select_track: the column is unselected before the key is selected, because a
    // test may come here straight from choose_mode, which leaves the column selected.
    void select_key() {
        deselect_nodes();
        SubColumnView::view_of(track->parent())->set_selected(false);
        w->root_view()->deselect_keys();
        w->root_view()->select_key(key, true);
        update();
    }
    // The node alone selected in the graph, which stands for its column.
    void select_node(CNode* node) {
        // Comparing each of the five nodes with the wanted one selects it and clears the other
        // four in one pass. The casts give the list a single element type. Nodes that came with
        // the sample are not touched.
        w->root_view()->deselect_keys();
        for (CNode* n : {static_cast<CNode*>(corrector), static_cast<CNode*>(blur), static_cast<CNode*>(gamut),
                         static_cast<CNode*>(matte), static_cast<CNode*>(exposure)})
            n->set_selected(n == node);
        node->graph()->selection_changed();
        update();
        choose(kOpenProperties);
        update();
    }
    // The correction mode chosen on the track's "Column" page.
    void choose_mode(int mode) {
        // The track must be selected first, since the "Column" page follows the sheet's selection.
        select_track();
        InspectorPage* page = tab("Column");
        ASSERT_EQ(page, CCorrectorColumnInspector::instance().inspector_page());
        // Indexed by the mode, so the order must match the numbering of the mode constants in
        // CCorrectorSubColumn.
        static const int ids[] = {MFCCorrectorColumnInspector::kRGB, MFCCorrectorColumnInspector::kHSV,
                                  MFCCorrectorColumnInspector::kTint, MFCCorrectorColumnInspector::kGraph};
        auto* button = control<QAbstractButton>(page, ids[mode]);
        ASSERT_NE(button, nullptr);
        // Choosing the present mode changes nothing, so there would be no new undo step for the
        // check at the end to find. A new track is in graph mode, so asking for kGraph first
        // returns here.
        if (track->mode() == mode) return;
        if (mode == CCorrectorSubColumn::kTint) {
            // The tint button is hidden: the mode comes in as an old scene's would.
            CCorrectorColumnInspector::instance().change_mode(mode);
        } else {
            // click() does nothing on a disabled button; the mode check below would then fail.
            button->click();
        }
        update();
        EXPECT_EQ(track->mode(), mode);
        EXPECT_TRUE(undo_names("xsheet/UndoModeChange"));
    }
    // The key's page, its "Color Corrector..." button pressed; the panel it opened.
    CCorrectorPanel* open_panel() {
        // Gives null when the button is missing, when the inspector made no panel or when the
        // dialog does not appear in time. The panel stays the inspector's, so callers must not
        // delete it.
        select_key();
        InspectorPage* page = tab("Key");
        EXPECT_EQ(page, CCorrectorKeyCellInspector::instance().inspector_page());
        auto* open = control<QAbstractButton>(page, MFCCCorrectorKeyCellInspector::kOpen);
        if (open == nullptr) return nullptr;
        EXPECT_EQ(open->text().toStdString(), "Color Corrector...");
        open->click();
        update();
        CCorrectorPanel* panel = CCorrectorKeyCellInspector::instance().panel();
        // The callers go on to send mouse events to the dialog and grab its picture, so it has to
        // be on screen first.
        if (panel != nullptr && !QTest::qWaitForWindowExposed(&panel->dialog())) return nullptr;
        return panel;
    }
    // Drags the slider's handle to the value in steps; the key must not change until the release.
    void drag_slider(QSlider* s, int to) {
        // The steps multiply before dividing, so whole numbers still end on the target: from 10 to
        // 60 they are 22, 35, 47 and 60. The points are whole pixels, so the slider may stop
        // beside the target; read its value afterwards instead of assuming it.
        const double before = cc_data(key)->factor;
        const int from = s->value();
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, cc_slider_point(s, from));
        for (int i = 1; i <= 4; ++i) {
            QTest::mouseMove(s, cc_slider_point(s, from + (to - from) * i / 4));
            EXPECT_EQ(cc_data(key)->factor, before) << "no change while dragging";
        }
        // The release is what commits the drag, as one change from the value the key had at the
        // press.
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, cc_slider_point(s, to));
        update();
    }
    void save(CCorrectorPanel* panel, const char* leaf) {
        // The dialog is brought to its preferred size and laid out again before the grab. The
        // picture is for looking at, and no check depends on it.
        panel->dialog().adjustSize();
        update();
        panel->dialog().grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/" + leaf);
    }

public:
    // Public because the case table's lambdas reach these through a ColourCorrectorUI reference,
    // which protected access would refuse inside a test's derived class. The pointers are borrowed
    // from the running program and must not be used after TearDown.
    XSheetWindow_WIN32* w = nullptr;
    CNodeCCorrector* corrector = nullptr;
    QORNodeMotionBlur* blur = nullptr;
    QORNodeTVGamut* gamut = nullptr;
    CNodeMatte* matte = nullptr;
    QORNodeBacklight* exposure = nullptr;
    CCorrectorSubColumn* track = nullptr;
    // The key at frame 3 that the panels edit. Tests that undo their change bring its factor back
    // to 0.1.
    KeyCell* key = nullptr;
};

TEST_F(ColourCorrectorUI, TheCorrectorsTrackAndKeysShowTheirViewsInTheSheetWindow) {
    // The cast tells the corrector's own view class from a general sub-column view, which would
    // also be non-null.
    EXPECT_NE(dynamic_cast<CCorrectorSubColumnView*>(SubColumnView::view_of(track)), nullptr);
    auto* view = dynamic_cast<CCorrectorKeyCellView*>(SubColumnView::view_of(track)->find_cell_view(3));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->is_empty()) << "graph mode with the default curves changes nothing";
    choose_mode(CCorrectorSubColumn::kRGB);
    EXPECT_FALSE(view->is_empty()) << "the factor 0.1 counts in RGB mode";
    // The title is built from the key: channel selector 6 reads as W, and the factor 0.1 as +10.
    EXPECT_EQ(std::string(track->title().c_str()), "bri.W+10...") << "the key is at frame 3";
    // The sheet window scrolled to the track and drawn, for a person to look at.
    SubColumnView* track_view = SubColumnView::view_of(track);
    // The grab takes what the canvas shows, so a track scrolled out of sight would be missing from
    // the picture.
    track_view->inq_xsheet_canvas()->scroll_to_show(track_view->bounds());
    update();
    w->frame()->canvas_view()->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/ccorrector_sheet.png");
}

TEST_F(ColourCorrectorUI, TheFactorPanelsOpenWithTheirCaptionsAndEachDragIsOneUndoStep) {
    const struct {
        int mode;
        const char* caption;
        int slider;
        const char* leaf;
    } panels[] = {
        {CCorrectorSubColumn::kRGB, "RGB Color Correction", RGBCCorrectorPanel::kSlider, "ccorrector_rgb_panel.png"},
        {CCorrectorSubColumn::kHSV, "HSV Color Correction", HSVCCorrectorPanel::kSlider, "ccorrector_hsv_panel.png"},
        {CCorrectorSubColumn::kTint, "Tint Color Correction", TintCCorrectorPanel::kSlider, "ccorrector_tint_panel.png"},
    };
    // The same key serves all three modes, so each pass must leave its factor at 0.1, or the next
    // panel would not open at 10.
    for (const auto& p : panels) {
        choose_mode(p.mode);
        CCorrectorPanel* panel = open_panel();
        ASSERT_NE(panel, nullptr) << p.caption;
        EXPECT_EQ(panel->dialog().windowTitle().toStdString(), p.caption);
        auto* slider = panel->control<QSlider>(p.slider);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->value(), 10) << "the key's factor 0.1";
        drag_slider(slider, 60);
        // The handle lands on a whole pixel, so 60 is not demanded. Above 30 proves a real move
        // from 10, and the factor is then compared with the value reached, for example 60 giving
        // 0.6.
        const int reached = slider->value();
        EXPECT_GT(reached, 30) << p.caption;
        EXPECT_DOUBLE_EQ(cc_data(key)->factor, reached * 0.01) << p.caption;
        EXPECT_TRUE(undo_names("xsheet/UndoFactorChange"));
        // Saved before the undo so that the picture shows the dragged value.
        save(panel, p.leaf);
        choose(kEditUndo);
        update();
        EXPECT_DOUBLE_EQ(cc_data(key)->factor, 0.1) << "one undo takes back the whole drag";
        EXPECT_EQ(slider->value(), 10) << "the panel follows the undo";
    }
}

// The key drawn first, then its factor dragged to 0 on the panel: the sheet
// window draws it neutral, and as it was again after an undo.
TEST_F(ColourCorrectorUI, TheKeyIsDrawnNeutralAfterItsFactorIsDraggedToZeroAndNotAfterTheUndo) {
    choose_mode(CCorrectorSubColumn::kRGB);
    auto* view = dynamic_cast<CCorrectorKeyCellView*>(SubColumnView::view_of(track)->find_cell_view(3));
    ASSERT_NE(view, nullptr);
    // Draws the sheet once with the factor still at 0.1. A view that held on to its answer from
    // that drawing would fail the checks after the drag.
    w->frame()->canvas_view()->grab();
    ASSERT_FALSE(view->is_empty()) << "the factor 0.1";
    CCorrectorPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    auto* slider = panel->control<QSlider>(RGBCCorrectorPanel::kSlider);
    ASSERT_NE(slider, nullptr);
    drag_slider(slider, 0);
    // Slider value 0 times 0.01 is exactly 0, so plain equality holds. It is an ASSERT because the
    // neutral drawing below means nothing with another factor.
    ASSERT_EQ(cc_data(key)->factor, 0.0);
    EXPECT_TRUE(view->is_empty());
    choose(kEditUndo);
    update();
    EXPECT_FALSE(view->is_empty()) << "undone";
    choose(kEditRedo);
    update();
    EXPECT_TRUE(view->is_empty()) << "redone";
}

TEST_F(ColourCorrectorUI, TheTintWellAndTheRGBChannelsAreUndoSteps) {
    choose_mode(CCorrectorSubColumn::kTint);
    auto* tint = dynamic_cast<TintCCorrectorPanel*>(open_panel());
    ASSERT_NE(tint, nullptr);
    const QORColour orange(1.0, 0.5, 0.0, 1.0, false);
    // A copy, so it still holds the old colour after the key's own has changed.
    const QORColour before = cc_data(key)->tint_colour;
    // The well is driven from code: the colour is set, then colour_changed is called, and the key
    // must hold the new colour as one undo step.
    tint->well().set_colour(orange);
    tint->well().colour_changed();
    update();
    EXPECT_TRUE(cc_data(key)->tint_colour == orange);
    EXPECT_TRUE(undo_names("xsheet/UndoTintChange"));
    save(tint, "ccorrector_tint_panel_orange.png");
    choose(kEditUndo);
    update();
    EXPECT_TRUE(cc_data(key)->tint_colour == before);

    // The key stays the same and only the track's mode changes. The tint pointer is not used from
    // here on.
    choose_mode(CCorrectorSubColumn::kRGB);
    auto* rgb = dynamic_cast<RGBCCorrectorPanel*>(open_panel());
    ASSERT_NE(rgb, nullptr) << "a key of another mode gets the panel of its mode";
    // The channel buttons have consecutive ids from kFirstChannel, and the offset equals the
    // selector stored in the key: 1 for green, 6 for the channel a new key starts with.
    auto* green = rgb->control<QAbstractButton>(RGBCCorrectorPanel::kFirstChannel + 1);
    ASSERT_NE(green, nullptr);
    QTest::mouseClick(green, Qt::LeftButton);
    update();
    EXPECT_EQ(cc_data(key)->rgb_selector, 1);
    EXPECT_TRUE(undo_names("xsheet/UndoRGBChange"));
    // Selector 1 turns the title's letter into G, while +10 stays because the factor was not
    // touched.
    EXPECT_EQ(std::string(track->title().c_str()), "bri.G+10...");
    choose(kEditUndo);
    update();
    EXPECT_EQ(cc_data(key)->rgb_selector, 6);
    EXPECT_TRUE(rgb->control<QAbstractButton>(RGBCCorrectorPanel::kFirstChannel + 6)->isChecked());
}

TEST_F(ColourCorrectorUI, TheGraphPanelsCurveDragIsOneUndoStep) {
    choose_mode(CCorrectorSubColumn::kGraph);
    auto* graph = dynamic_cast<GraphCCorrectorPanel*>(open_panel());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->dialog().windowTitle().toStdString(), "Graph Color Correction");
    // The canvas height decides how much of the curve one pixel is worth, so the size is set
    // before the points are worked out.
    graph->dialog().resize(560, 420);
    update();
    // The blue curve's top end dragged a third of the way down.
    auto* canvas = graph->control<QWidget>(GraphCCorrectorPanel::kBlue)->findChild<QWidget*>();
    ASSERT_NE(canvas, nullptr);
    // The curve is taken to fill the canvas inside a margin of 4 pixels, with value 1 at the top.
    // In a canvas 308 high, ch is 300, and a release 100 pixels below the top gives 1 - 100/300,
    // about 0.667.
    const int m = 4, cw = canvas->width() - 2 * m, ch = canvas->height() - 2 * m;
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(m + cw, m));
    // The moves stop at one, two and three ninths of the height, so the last one is already at the
    // release point.
    for (int i = 1; i <= 3; ++i) QTest::mouseMove(canvas, QPoint(m + cw, m + ch * i / 9));
    EXPECT_TRUE(cc_data(key)->curve(CCorrectorCellData::kBlue)->inq_equal(ColourGraph())) << "not before the release";
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(m + cw, m + ch / 3));
    update();
    // Control point 1 is the curve's right end, the one dragged. The tolerance takes up the
    // rounding to whole pixels.
    EXPECT_NEAR(cc_data(key)->curve(CCorrectorCellData::kBlue)->get_cp(1)->point.y, 2.0 / 3.0, 0.03);
    EXPECT_TRUE(undo_names("xsheet/UndoGraphChange"));
    // The sample well moves the editors' markers; it changes no key.
    graph->sample_well().set_colour(QORColour(0.2, 0.6, 0.4, 1.0, false));
    graph->sample_well().colour_changed();
    update();
    // The drag is still the step on top, and the single undo below must bring back the default
    // curve, so the well added no step of its own.
    EXPECT_TRUE(undo_names("xsheet/UndoGraphChange"));
    save(graph, "ccorrector_graph_panel.png");
    choose(kEditUndo);
    update();
    EXPECT_TRUE(cc_data(key)->curve(CCorrectorCellData::kBlue)->inq_equal(ColourGraph()));
}

TEST_F(ColourCorrectorUI, TheFilterNodesPagesAreFoundByControlIdAndEachChoiceIsAnUndoStep) {
    using B = MFCMotionBlurInspector;
    using G = MFCTVGamutInspector;
    using M = MFCMatteColumnInspector;
    using E = MFCExposureColumnInspector;
    // Each case names the button that starts out checked, the one to press, and the node's value
    // before and after. The values are read through functions so that they come from the live node
    // at each check, with flags turned into 0 or 1.
    const struct {
        const char* name;
        std::function<CNode*(ColourCorrectorUI&)> node;
        int shown, click;
        std::function<int(ColourCorrectorUI&)> value;
        int before, after;
        const char* leaf;
    } cases[] = {
        {"motion blur", [](ColourCorrectorUI& s) -> CNode* { return s.blur; }, B::kSameAsSecond, B::kNoBlur,
         [](ColourCorrectorUI& s) { return s.blur->first_sample_blur ? 1 : 0; }, 1, 0, "motion_blur_page.png"},
        {"TV gamut", [](ColourCorrectorUI& s) -> CNode* { return s.gamut; }, G::kPAL, G::kNTSC,
         [](ColourCorrectorUI& s) { return s.gamut->system; }, 1, 0, "tv_gamut_page.png"},
        {"matte", [](ColourCorrectorUI& s) -> CNode* { return s.matte; }, M::kNormal, M::kInverse,
         [](ColourCorrectorUI& s) { return s.matte->invert ? 1 : 0; }, 0, 1, "matte_page.png"},
        {"lighting", [](ColourCorrectorUI& s) -> CNode* { return s.exposure; }, E::kAltBacklight, E::kAmbient,
         [](ColourCorrectorUI& s) { return s.exposure->lighting_mode; }, 4, 2, "exposure_page.png"},
    };
    for (const auto& c : cases) {
        CNode* node = c.node(*this);
        select_node(node);
        // The page is found from the node's class name and must be one the Properties window
        // already lists for the selected node. The comparison binds tighter than |=, so one match
        // among the pages keeps listed true.
        InspectorPage* page = make_node_column_ui(node->class_name())->inspector_page();
        bool listed = false;
        for (int i = 0; i < inspector_window().page_count(); ++i) listed |= inspector_window().page_at(i) == page;
        ASSERT_TRUE(listed) << c.name;
        // Brought to the front only after it is known to be listed, so that its controls are up to
        // date and the saved picture shows this page.
        inspector_window().set_active_page(page);
        update();
        auto* shown = control<QAbstractButton>(page, c.shown);
        auto* click = control<QAbstractButton>(page, c.click);
        ASSERT_TRUE(shown != nullptr && click != nullptr) << c.name;
        // Before the click the page must already show the node's present setting, the one the undo
        // returns to.
        EXPECT_TRUE(shown->isChecked()) << c.name;
        click->click();
        update();
        EXPECT_EQ(c.value(*this), c.after) << c.name;
        // The two buttons exclude each other, so checking one must clear the other.
        EXPECT_TRUE(click->isChecked() && !shown->isChecked()) << c.name;
        EXPECT_TRUE(undo_names("filters/UndoNodeSettings")) << c.name;
        inspector_window().frame()->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/" + c.leaf);
        // Undone after the picture is saved, and the value is read from the node itself, not from
        // the page.
        choose(kEditUndo);
        update();
        EXPECT_EQ(c.value(*this), c.before) << c.name;
    }
}
