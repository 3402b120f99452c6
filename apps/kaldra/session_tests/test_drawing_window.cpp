// The drawing window in the program: every scene opens its "Drawing Window"
// with the bar "Drawing Window controls"; the bar's controls, driven by
// pointer and key events, change the window's view; the frame field and the
// arrows step through the scene; the Set View dialog sets the view; the
// rendered frame shows on the canvas.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <string>

#include "QORFrameWin.h"
#include "CanvasHostWidget.h"
#include "CNode.h"
#include "CNodeGraph.h"
#include "CoverSheet.h"
#include "DrawingWindow.h"
#include "DrawingWindowDialogBar.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "DWCanvas.h"
#include "DWGlyphScene.h"
#include "DWRenderJob.h"
#include "DWRenderedImageGlyph.h"
#include "DWView.h"
#include "FrameNumberEdit.h"
#include "GlyphCanvasRoot.h"
#include "KaldraRenderPrefs.h"
#include "ProgramSession.h"
#include "QORScene.h"
#include "RenderSettings.h"
#include "SceneWindowSet.h"
#include "SetViewDialog.h"
#include "SetViewPanel.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"

namespace {
using Bar = DrawingWindowDialogBar;
// Menu command ids handed to choose(): the first shows the drawing window again after its close
// box has hidden it, the second closes the current scene together with its windows.
constexpr int kViewDrawingWindow = 51074, kClose = 57602;
}  // namespace

// Shared base of the cases below. It keeps no pointers of its own: the helpers look the window up
// afresh from the program's current scene set at each call. After another scene is opened or
// activated, window() therefore means that scene's window, and a case that needs the earlier one
// has to save its pointer first.
class DrawingWindowInProgram : public ProgramSession {
protected:
    // The checks are fatal on purpose of order: view() and bar() dereference without testing, and
    // a fatal failure in SetUp keeps the test body from running at all. The scene must be settled
    // before window() is asked for.
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_TRUE(open(sample_copy()));
        settle();
        ASSERT_NE(window(), nullptr);
        ASSERT_NE(window()->view(), nullptr);
    }
    // Null when no scene set is current, or when the set's drawing seam is some other class.
    // window() passes that null on, so a case may test window() after a scene has closed, while
    // view() and bar() need a window that exists.
    DrawingWindowFrame* owner() const {
        SceneWindowSet* set = app->scene_window_set();
        return set != nullptr ? dynamic_cast<DrawingWindowFrame*>(set->drawing_seam()) : nullptr;
    }
    DrawingWindow* window() const { return owner() != nullptr ? owner()->inq_drawing_window() : nullptr; }
    DWView& view() const { return *window()->view(); }
    Bar& bar() const { return *window()->dialog_bar(); }
    template <class W>
    W* control(int id) const {
        // The cast yields null both for an id the bar lacks and for a control of another class, so
        // W has to match the template's control. The helpers that drive controls use the result
        // unchecked.
        return qobject_cast<W*>(bar().control(id));
    }
    void click(int id) {
        QTest::mouseClick(control<QToolButton>(id), Qt::LeftButton);
        settle();
    }
    void choose_item(int id, int index) {
        QComboBox* c = control<QComboBox>(id);
        // As the list's pick does it: the index shown, then the activation.
        c->setCurrentIndex(index);
        // Qt sends activated for a pick by the user, not for setCurrentIndex, so the signal is
        // emitted by hand. Without it the list would show the new choice but a slot connected to
        // activated would not run.
        c->activated(index);
        settle();
    }
    int frame_count() const { return app->current_scene()->frame_count(); }
    // Waits for the window's renders to finish; false when they did not.
    bool rendered(int ms = 20000) {
        // Polls instead of blocking: qWait keeps the event loop turning, so a render's results can
        // be delivered while the test waits. The limit is in milliseconds, 20 seconds by default,
        // and the final look at rendering() decides the result even when the time ran out during
        // the last pass.
        QElapsedTimer clock;
        clock.start();
        while (owner()->rendering() && clock.elapsed() < ms) {
            QTest::qWait(20);
            settle();
        }
        return !owner()->rendering();
    }
    // The canvas as it shows on the screen.
    QImage canvas_image() const {
        // grab() paints the widget into a pixmap, so windows lying over the canvas do not show in
        // it. The fixed 32-bit format lets the callers compare plain red, green and blue values.
        CanvasHostWidget* host = window()->mdi_child()->canvas_view();
        return host->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Runs the Set View dialog with the action taken on it once it shows.
    void run_set_view(const std::function<void(SetViewDialog&)>& act) {
        // The timer is queued before the click because the modal dialog holds up the click until
        // it closes; the action then runs from the dialog's own event loop. For the same reason
        // the action has to end the dialog, by its button, done() or reject(), or the test would
        // hang.
        QTimer::singleShot(0, [act] {
            auto* d = dynamic_cast<SetViewDialog*>(QApplication::activeModalWidget());
            // The active modal widget may not be the dialog itself, so the visible top-level
            // widgets are searched as well before giving up.
            if (d == nullptr) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* found = dynamic_cast<SetViewDialog*>(w); found && found->isVisible()) d = found;
            }
            // A fatal check inside the lambda leaves just the lambda: the failure is recorded, but
            // the test that called run_set_view goes on.
            ASSERT_NE(d, nullptr) << "the Set View dialog shows";
            act(*d);
        });
        click(Bar::kSetView);
    }
};

TEST_F(DrawingWindowInProgram, TheSampleOpensItsDrawingWindowWithTheControlsBar) {
    QMdiSubWindow* child = window()->mdi_child()->frame();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->mdiArea(), app->main_frame()->mdi_area());
    // Titled by its scene once the frame's render is in.
    ASSERT_TRUE(rendered());
    // The title is read after the render because it can carry a further part while one runs, as in
    // "Drawing Window - sample - Rendering" among the screenshot titles below.
    settle();
    EXPECT_EQ(child->windowTitle().toStdString(), "Drawing Window - sample");
    EXPECT_EQ(bar().windowTitle().toStdString(), "Drawing Window controls");
    EXPECT_EQ(window()->layout_name(), QORString("SwatchWindow"));
    EXPECT_EQ(window()->layout_group, SceneWindowSet::kLayoutKind) << "the window joins the scene's layouts";
    EXPECT_EQ(app->scene_window_set()->drawing_window().window, window());
    // Every control of the template, by id, with its text.
    struct Item {
        int id;
        const char* text;
    };
    const Item buttons[] = {
        {3115, "Show Camera"}, {3112, "Action-safe (4:3)"}, {3113, "Title-safe (4:3)"}, {3114, "Camera-Crosshair"},
        {3084, "View Selected"}, {3086, "View Unselected"}, {3110, "S"}, {3111, "L"}, {3116, "T"}, {3088, "FC"},
        {3117, "C"}, {3095, "W"}, {3093, "SV"}, {3096, "R"}, {3097, "C"}, {3098, "N"}, {3106, "<"}, {3107, ">"},
    };
    for (const Item& b : buttons) {
        QToolButton* w = control<QToolButton>(b.id);
        ASSERT_NE(w, nullptr) << b.id;
        EXPECT_EQ(w->text().toStdString(), b.text) << b.id;
        EXPECT_FALSE(w->icon().isNull()) << b.id;
    }
    const Item groups[] = {{3085, "Quality"}, {3087, "Display"}, {3091, "Borders"}, {3092, "Tags"},
                           {3100, "View Node"}, {3101, "Frame"}};
    for (const Item& g : groups) {
        ASSERT_NE(control<QGroupBox>(g.id), nullptr) << g.id;
        EXPECT_EQ(control<QGroupBox>(g.id)->title().toStdString(), g.text);
    }
    // The expected entries are joined with a bar, so a single comparison covers their number,
    // order and wording. The order matters: the other cases choose entries by index, for instance
    // 2 in the Display list for Line Test.
    const Item lists[] = {{3081, "No filters|Fast Preview|Preview|Final 8|Final 16"},
                          {3080, "RGBA|Alpha|Line Test|Value"}, {3082, "All|Selected|None"}, {3083, "All|Selected|None"}};
    for (const Item& l : lists) {
        QComboBox* c = control<QComboBox>(l.id);
        ASSERT_NE(c, nullptr) << l.id;
        QStringList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        EXPECT_EQ(items.join('|').toStdString(), l.text);
    }
    ASSERT_NE(bar().frame_edit(), nullptr);
    EXPECT_EQ(bar().frame_edit()->objectName().toStdString(), "ctl_3089");
    EXPECT_EQ(bar().frame_edit()->text().toStdString(), "1");
    EXPECT_EQ(control<QLabel>(3099)->text().toStdString(), std::string(view().view_node_name().c_str()));
}

TEST_F(DrawingWindowInProgram, TheBarKeepsTheRightGroupsAtTheRightEdge) {
    QMdiSubWindow* child = window()->mdi_child()->frame();
    QWidget* frame_group = bar().control(Bar::kFrameGroup);
    QWidget* quality_group = bar().control(Bar::kQualityGroup);
    // Both distances are taken before the window is widened by 120 pixels. Afterwards the frame
    // group must have moved with the right edge, leaving its gap as it was, while the quality
    // group keeps its x.
    const int right_gap = bar().width() - frame_group->geometry().right();
    const int quality_left = quality_group->x();
    child->resize(child->width() + 120, child->height());
    settle();
    EXPECT_EQ(bar().width() - frame_group->geometry().right(), right_gap);
    EXPECT_EQ(quality_group->x(), quality_left);
    EXPECT_GE(bar().width(), bar().minimumSizeHint().width());
}

TEST_F(DrawingWindowInProgram, ViewDrawingWindowBringsItBack) {
    window()->mdi_child()->frame()->close();  // the close box only hides it
    settle();
    // Closing the frame has not destroyed the window: the scene set still hands it out, merely
    // hidden, which is what lets the command below show it again.
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->mdi_child()->frame()->isVisible());
    EXPECT_TRUE(app->command_enabled(201));
    choose(kViewDrawingWindow);
    EXPECT_TRUE(window()->mdi_child()->frame()->isVisible());
}

TEST(DrawingWindowQuality, EachChoiceSetsTheRenderSwitches) {
    // One row gives the list index and the bit-depth word, then whether the choice is valid, then
    // the switches expected. Index 1 (Fast Preview) with word 0 gives 8 bits, preview level 1,
    // filters on and fast on; index 3 (Final 8) gives level 0, filters on and fast off. Indices 5
    // and -1 lie outside the list and are refused.
    struct Case {
        int index, bit_depth;
        bool valid, sixteen;
        int preview_level;
        bool filters, fast;
    };
    const Case cases[] = {
        {0, 0, true, false, 1, false, true}, {1, 0, true, false, 1, true, true}, {2, 0, true, false, 0, true, true},
        {3, 0, true, false, 0, true, false}, {4, 0, true, true, 0, true, false},
        {5, 0, false, false, 0, false, false}, {-1, 0, false, false, 0, false, false},
        // A bit-depth word other than 0 and 8 takes 16 bits for every choice; 8 keeps 8.
        {0, 16, true, true, 1, false, true}, {3, 16, true, true, 0, true, false}, {4, 8, true, false, 0, true, false},
    };
    for (const Case& c : cases) {
        RenderSettings s;
        // Colour starts switched off so that both outcomes show: a valid choice has to turn it on,
        // and a refused one has to leave it off.
        s.colour = false;
        const RenderSettings before = s;
        ASSERT_EQ(SwatchWindow::quality_settings(c.index, c.bit_depth, s), c.valid) << c.index;
        if (!c.valid) {
            EXPECT_EQ(s.colour, before.colour) << "nothing changes for " << c.index;
            // In the refused rows the remaining columns are just fillers, so they are not
            // compared.
            continue;
        }
        EXPECT_EQ(s.sixteen_bit, c.sixteen) << c.index << " " << c.bit_depth;
        EXPECT_TRUE(s.colour) << c.index;
        EXPECT_EQ(s.preview_level, c.preview_level) << c.index;
        EXPECT_EQ(s.filters, c.filters) << c.index;
        EXPECT_EQ(s.fast, c.fast) << c.index;
    }
}

TEST_F(DrawingWindowInProgram, QualityAndDisplayChoicesReachTheView) {
    // The quality is kept in a program-wide object that outlives this scene, so the old value is
    // saved here and put back by the last line. The checks in between are non-fatal, which lets
    // the test reach that line even after a failure.
    const int quality = KaldraRenderPrefs::instance().setting();
    choose_item(Bar::kQuality, 4);
    EXPECT_EQ(KaldraRenderPrefs::instance().setting(), 4);
    EXPECT_TRUE(view().render_settings().sixteen_bit);
    EXPECT_FALSE(view().render_settings().fast);
    choose_item(Bar::kQuality, 0);
    EXPECT_EQ(KaldraRenderPrefs::instance().setting(), 0);
    EXPECT_FALSE(view().render_settings().filters);
    choose_item(Bar::kDisplay, 2);  // Line Test
    EXPECT_EQ(view().display_channel(), 2);
    // Line Test takes colour out of the render settings, and choosing Alpha afterwards has to
    // bring it back, so the switch follows the channel and does not stick.
    EXPECT_FALSE(view().render_settings().colour);
    choose_item(Bar::kDisplay, 1);
    EXPECT_EQ(view().display_channel(), 1);
    EXPECT_TRUE(view().render_settings().colour);
    choose_item(Bar::kQuality, quality);  // the setting is the program's, for the cases after this one
}

// In both lists 0 is All, 1 is Selected and 2 is None. The tags are remembered separately for the
// border choices: after None is picked for the tags under Selected, going to All shows tags 0 and
// returning to Selected shows tags 2 again. Tags wider than the boxes pull the boxes up with them.
// The steps build on each other, so their order must stay.
TEST_F(DrawingWindowInProgram, BordersAndTagsFollowEachOther) {
    choose_item(Bar::kBorders, 2);  // None
    EXPECT_EQ(view().show_boxes(), 2);
    EXPECT_EQ(view().show_tags(), 2) << "the tags remembered for None";
    EXPECT_EQ(control<QComboBox>(Bar::kTags)->currentIndex(), 2);
    choose_item(Bar::kTags, 0);  // All, wider than the boxes
    EXPECT_EQ(view().show_tags(), 0);
    EXPECT_EQ(view().show_boxes(), 0);
    EXPECT_EQ(control<QComboBox>(Bar::kBorders)->currentIndex(), 0);
    choose_item(Bar::kBorders, 1);  // Selected: its tags as they were left
    EXPECT_EQ(view().show_tags(), 1);
    choose_item(Bar::kTags, 2);     // None under Selected boxes, remembered for Selected
    choose_item(Bar::kBorders, 0);
    EXPECT_EQ(view().show_tags(), 0);
    choose_item(Bar::kBorders, 1);
    EXPECT_EQ(view().show_tags(), 2);
    EXPECT_EQ(control<QComboBox>(Bar::kTags)->currentIndex(), 2);
}

TEST_F(DrawingWindowInProgram, ViewSelectedAndUnselectedExcludeEachOther) {
    click(Bar::kViewUnselected);
    EXPECT_TRUE(view().show_unselected());
    click(Bar::kViewSelected);
    EXPECT_TRUE(control<QToolButton>(Bar::kViewSelected)->isChecked());
    EXPECT_FALSE(control<QToolButton>(Bar::kViewUnselected)->isChecked()) << "cleared before the view is told";
    EXPECT_TRUE(view().show_selected());
    EXPECT_FALSE(view().show_unselected());
    // A second click on the checked button clears it without turning the other one on, so both may
    // be off together.
    click(Bar::kViewSelected);
    EXPECT_FALSE(view().show_selected());
}

TEST_F(DrawingWindowInProgram, ShowCameraOffDisablesTheOverlaysAndKeepsThem) {
    click(Bar::kActionSafe);
    ASSERT_TRUE(view().action_safe());
    click(Bar::kShowCamera);
    EXPECT_FALSE(view().show_camera());
    for (int id : {Bar::kActionSafe, Bar::kTitleSafe, Bar::kCrosshair})
        EXPECT_FALSE(control<QToolButton>(id)->isEnabled()) << id;
    // Hiding the camera disables the overlay buttons but leaves both the check mark and the view's
    // own setting, so the action-safe frame is still chosen when the camera comes back.
    EXPECT_TRUE(control<QToolButton>(Bar::kActionSafe)->isChecked());
    EXPECT_TRUE(view().action_safe());
    click(Bar::kShowCamera);
    EXPECT_TRUE(view().show_camera());
    for (int id : {Bar::kActionSafe, Bar::kTitleSafe, Bar::kCrosshair})
        EXPECT_TRUE(control<QToolButton>(id)->isEnabled()) << id;
}

TEST_F(DrawingWindowInProgram, DisplayModeButtonsShowTheModePushed) {
    click(Bar::kTiled);
    EXPECT_EQ(view().display_mode(), 2);
    EXPECT_TRUE(control<QToolButton>(Bar::kTiled)->isChecked());
    EXPECT_FALSE(control<QToolButton>(Bar::kSingle)->isChecked());
    // No node is marked for the light box: it says so and tiles stay.
    alerts.texts.clear();
    // The refusal has to undo the click on the bar too: after one alert the mode is still 2 and
    // the Tiled button is the one shown pushed.
    click(Bar::kLightBox);
    EXPECT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(view().display_mode(), 2);
    EXPECT_TRUE(control<QToolButton>(Bar::kTiled)->isChecked());
    click(Bar::kSingle);
    EXPECT_EQ(view().display_mode(), 0);
    EXPECT_TRUE(control<QToolButton>(Bar::kSingle)->isChecked());
}

TEST_F(DrawingWindowInProgram, ArrowsStepThroughTheSceneAndTheSetFollows) {
    const int last = frame_count();
    // More than two frames are needed so that the last frame differs from frame 2; otherwise
    // wrapping back from frame 1 would look the same as a step forward.
    ASSERT_GT(last, 2);
    click(Bar::kNextFrame);
    EXPECT_EQ(view().inq_frame(), 2);
    EXPECT_EQ(app->scene_window_set()->current_frame(), 2);
    EXPECT_EQ(bar().frame_edit()->text().toStdString(), "2");
    click(Bar::kPreviousFrame);
    click(Bar::kPreviousFrame);  // from 1 to the last frame
    EXPECT_EQ(view().inq_frame(), last);
    EXPECT_EQ(bar().frame_edit()->text().toStdString(), std::to_string(last));
    click(Bar::kNextFrame);
    EXPECT_EQ(view().inq_frame(), 1);
}

TEST_F(DrawingWindowInProgram, TheFrameFieldCommitsOnEnterAndOnLeavingIt) {
    FrameNumberEdit* edit = bar().frame_edit();
    window()->to_front();
    edit->setFocus();
    settle();
    struct Case {
        const char* typed;
        int frame;  // the frame made current
        const char* shown;
    };
    // The rows share state and must run in this order. The first makes frame 5 current; zero, a
    // negative number, a number beyond the scene and plain text then leave it at 5 and restore the
    // field's text; the last row shows that the field still accepts a good number.
    const Case cases[] = {{"5", 5, "5"}, {"0", 5, "5"}, {"-3", 5, "5"}, {"100000", 5, "5"}, {"abc", 5, "5"}, {"3", 3, "3"}};
    for (const Case& c : cases) {
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
        EXPECT_EQ(app->scene_window_set()->current_frame(), c.frame) << c.typed;
        EXPECT_EQ(view().inq_frame(), c.frame) << c.typed;
        EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed;
    }
    // Leaving the field with the pointer commits it too.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "7");
    QEvent leave(QEvent::Leave);
    // The leave event is sent straight to the field, with no Enter before it, so the 7 can only
    // have been committed by the leaving.
    QApplication::sendEvent(edit, &leave);
    settle();
    EXPECT_EQ(app->scene_window_set()->current_frame(), 7);
}

TEST_F(DrawingWindowInProgram, FramesAreTypedAndShownInTheTrimmedNumbering) {
    CoverSheet* cover = app->current_scene()->cover_sheet();
    ASSERT_NE(cover, nullptr);
    // With a trim start of 2 the field's numbers are two lower than the sheet's: a typed 3 becomes
    // frame 3 + 2 = 5, and frame 5 is written back as 5 - 2 = 3.
    cover->set_trim_start(2);
    ASSERT_EQ(cover->trim_start(), 2);
    FrameNumberEdit* edit = bar().frame_edit();
    edit->setText("3");
    edit->on_focus_lost();
    settle();
    EXPECT_EQ(app->scene_window_set()->current_frame(), 5) << "trimmed 3 is the sheet's frame 5";
    EXPECT_EQ(edit->text().toStdString(), "3");
}

TEST_F(DrawingWindowInProgram, AFrameBeyondTheSceneOpensAtFrameOne) {
    SceneWindowSet* set = app->scene_window_set();
    set->set_current_frame(frame_count() + 10, false, false);
    // The scene is set again with the set's own frame, ten past the end. The view has to fall back
    // to frame 1 rather than to the last frame.
    window()->set_scene(app->current_scene(), set->current_frame());
    settle();
    EXPECT_EQ(view().inq_frame(), 1);
    EXPECT_EQ(bar().frame_edit()->text().toStdString(), "1");
}

TEST_F(DrawingWindowInProgram, FitCameraShowsTheCameraAcrossTheSmallerSide) {
    const QORRectangle r = window()->dw_canvas()->inq_device_rect();
    const double scale = window()->fit_camera(true);
    // The smaller side decides the scale. A canvas of 800 by 475.2 gives 475.2 / 950.4 = 0.5; it
    // then shows 1600 by 950.4 world units, so the origin must be at -800 and -475.2 for the
    // world's zero point to fall in the centre. The fit adds no entry to the view history.
    EXPECT_DOUBLE_EQ(scale, std::min(r.width(), r.height()) / 950.4);
    GlyphCanvasRoot* root = window()->dw_canvas()->inq_root();
    EXPECT_DOUBLE_EQ(root->inq_zoom(), scale);
    EXPECT_NEAR(root->inq_origin_x() + r.width() / (2 * scale), 0.0, 1e-9) << "the world origin at the centre";
    EXPECT_NEAR(root->inq_origin_y() + r.height() / (2 * scale), 0.0, 1e-9);
    EXPECT_EQ(root->inq_history_size(), 0);
}

TEST_F(DrawingWindowInProgram, SetViewWithoutChangesKeepsTheViewAndDropsTheViewNodes) {
    GlyphCanvasRoot* root = window()->dw_canvas()->inq_root();
    root->set_view(-120.0, -80.0, 0.75, false);
    const double ox = root->inq_origin_x(), oy = root->inq_origin_y(), s = root->inq_zoom();
    const QORRectangle r = window()->dw_canvas()->inq_device_rect();
    std::string shown_x;
    run_set_view([&](SetViewDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Set View");
        EXPECT_EQ(d.unit_list()->currentText().toStdString(), "Fields");
        shown_x = d.edit(SetViewDialog::kEastWest)->text().toStdString();
        QTest::mouseClick(d.findChild<QPushButton*>("ctl_1"), Qt::LeftButton);
    });
    settle();
    EXPECT_FALSE(shown_x.empty());
    // The centre and the size, to the two decimals shown.
    const double cx = ox + r.width() / (2 * s), cy = oy + r.height() / (2 * s);
    EXPECT_NEAR(root->inq_origin_x() + r.width() / (2 * root->inq_zoom()), cx, 0.01 * 60 * 1.2);
    EXPECT_NEAR(root->inq_origin_y() + r.height() / (2 * root->inq_zoom()), cy, 0.01 * 60 * 1.2);
    EXPECT_NEAR(root->inq_zoom() / s, 1.0, 0.01);
    EXPECT_EQ(root->inq_history_size(), 1) << "a view-history entry";
    EXPECT_EQ(control<QLabel>(Bar::kViewNodeLabel)->text().toStdString(), "Output");
}

TEST_F(DrawingWindowInProgram, SetViewSizeZeroIsTheSmallestSize) {
    GlyphCanvasRoot* root = window()->dw_canvas()->inq_root();
    auto apply = [&](const char* size) {
        // The camera is fitted again before each run so that the three sizes start from the same
        // view, and a difference in the results can come only from the size typed.
        window()->fit_camera(true);
        run_set_view([size](SetViewDialog& d) {
            d.edit(SetViewDialog::kEastWest)->setText("1.5E");
            d.edit(SetViewDialog::kNorthSouth)->setText("2N");
            d.edit(SetViewDialog::kSize)->setText(size);
            // done() closes the dialog with the Set View result code directly, without going
            // through the button.
            d.done(SetViewDialog::kSetView);
        });
        settle();
        return std::pair{root->inq_origin_x(), root->inq_zoom()};
    };
    const auto zero = apply("0"), smallest = apply("0.001"), negative = apply("-4");
    EXPECT_DOUBLE_EQ(zero.first, smallest.first);
    EXPECT_DOUBLE_EQ(zero.second, smallest.second);
    EXPECT_DOUBLE_EQ(negative.second, smallest.second);
    // A cancelled dialog leaves the view.
    const double before = root->inq_zoom();
    run_set_view([](SetViewDialog& d) {
        d.edit(SetViewDialog::kSize)->setText("1");
        d.reject();
    });
    settle();
    EXPECT_DOUBLE_EQ(root->inq_zoom(), before);
}

TEST_F(DrawingWindowInProgram, ChangingTheUnitKeepsThePointAndTheSize) {
    window()->set_view_node(1);  // the camera
    std::string fields_x, inches_x, back_x, fields_size, back_size;
    run_set_view([&](SetViewDialog& d) {
        d.edit(SetViewDialog::kEastWest)->setText("2E");
        d.edit(SetViewDialog::kNorthSouth)->setText("1S");
        d.edit(SetViewDialog::kSize)->setText("6");
        QComboBox* units = d.unit_list();
        // As in choose_item, the index is set first and the activation sent by hand. Going to
        // Inches and back must return the size to exactly 6, and the final reject() leaves the
        // window's view out of it.
        units->setCurrentIndex(1);  // Inches
        units->activated(1);
        inches_x = d.edit(SetViewDialog::kEastWest)->text().toStdString();
        units->setCurrentIndex(0);
        units->activated(0);
        back_x = d.edit(SetViewDialog::kEastWest)->text().toStdString();
        back_size = d.edit(SetViewDialog::kSize)->text().toStdString();
        d.reject();
    });
    settle();
    EXPECT_NE(inches_x, back_x) << "written in the other unit";
    EXPECT_EQ(std::stod(back_size), 6.0);
    EXPECT_NE(back_x.find('2'), std::string::npos) << back_x;
}

TEST_F(DrawingWindowInProgram, TheRenderedFrameShowsOnTheCanvas) {
    ASSERT_TRUE(rendered());
    // The sample's artwork inside the camera frame: pixels neither white nor grey.
    auto coloured_pixels = [](const QImage& shown) {
        int coloured = 0;
        // Samples the middle half of the canvas both ways, at every second pixel: for 400 by 300
        // that is x from 100 and y from 75, or 100 * 75 = 7500 samples. Equal red, green and blue
        // count as uncoloured, which covers black and white as well as the greys.
        const QRect centre(shown.width() / 4, shown.height() / 4, shown.width() / 2, shown.height() / 2);
        for (int y = centre.top(); y <= centre.bottom(); y += 2)
            for (int x = centre.left(); x <= centre.right(); x += 2) {
                const QRgb p = shown.pixel(x, y);
                if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++coloured;
            }
        return coloured;
    };
    // The collected image reaches the screen with the next redraw of the canvas.
    QImage shown;
    QElapsedTimer clock;
    clock.start();
    // A finished render need not be on the screen yet, so the canvas is grabbed again until some
    // colour appears or five seconds have passed; the check after the loop reports the failure.
    do {
        QTest::qWait(20);
        settle();
        shown = canvas_image();
    } while (coloured_pixels(shown) == 0 && clock.elapsed() < 5000);
    shown.save(QString::fromLatin1(KALDRA_TEST_OUTPUT "/drawing-window-frame1.png"));
    window()->mdi_child()->frame()->grab().save(QString::fromLatin1(KALDRA_TEST_OUTPUT "/drawing-window.png"));
    EXPECT_GT(coloured_pixels(shown), 50) << "the rendered frame is visible";
    // The camera's frame is centred: the image's pixels are about the canvas's middle.
    const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
    EXPECT_FALSE(qRed(middle) == 255 && qGreen(middle) == 255 && qBlue(middle) == 255);
    const QRgb corner = shown.pixel(2, 2);
    EXPECT_TRUE(qRed(corner) == qGreen(corner) && qGreen(corner) == qBlue(corner)) << "outside the frame";
}

TEST_F(DrawingWindowInProgram, ClosingTheSceneLeavesNoDrawingWindowBehind) {
    choose(kClose);
    EXPECT_TRUE(app->window_sets().empty());
    // Opening again makes a new one.
    ASSERT_TRUE(open(sample_copy("again.scene")));
    settle();
    ASSERT_NE(window(), nullptr);
    EXPECT_NE(window()->view(), nullptr);
}

TEST_F(DrawingWindowInProgram, EditCommandsReachTheToolkitAsItsCodes) {
    struct Case {
        int id, code;
    };
    // The last row is a command without a toolkit code, for which -1 is returned. The four others
    // are also run through the menu below, where the test asks no more than that the window
    // survives them.
    const Case cases[] = {{57635, 14}, {57634, 15}, {57637, 16}, {51002, 42}, {57643, -1}};
    for (const Case& c : cases) EXPECT_EQ(DrawingWindowMDIChild::toolkit_code(c.id), c.code) << c.id;
    window()->to_front();
    settle();
    for (int id : {57635, 57634, 57637, 51002}) choose(id);  // the toolkit takes them; cut, copy, paste do nothing
    EXPECT_NE(window()->view(), nullptr);
}

TEST(ProgramScreenshots, EachWindowIsNamedByItsKindBesideTheMainShot) {
    struct Case {
        std::string main;
        std::vector<std::string> titles, paths;
    };
    // The titles pair with the paths by position. The name ends before the first " - ", goes to
    // lower case with hyphens for spaces, and loses other signs: "(READ ONLY) XSheet - x" becomes
    // read-only-xsheet. The dot in the folder a.b is not taken for an extension. A title with
    // nothing usable is called window, and a repeated name gets -2.
    const Case cases[] = {
        {"out/kaldra-sample.png",
         {"XSheet", "Scene Graph - sample", "Drawing Window - sample - Rendering"},
         {"out/kaldra-sample-xsheet.png", "out/kaldra-sample-scene-graph.png", "out/kaldra-sample-drawing-window.png"}},
        {"shot", {"XSheet", "XSheet"}, {"shot-xsheet.png", "shot-xsheet-2.png"}},
        {"a.b/shot", {"(READ ONLY) XSheet - x"}, {"a.b/shot-read-only-xsheet.png"}},
        {"s.png", {"", "***"}, {"s-window.png", "s-window-2.png"}},
    };
    for (const Case& c : cases) EXPECT_EQ(window_screenshot_paths(c.main, c.titles), c.paths) << c.main;
}

// The main frame's area may delete the window's frame first (as at quitting):
// the window then forgets its widgets and goes without touching them.
TEST_F(DrawingWindowInProgram, AFrameDeletedUnderTheWindowLeavesItSound) {
    delete window()->mdi_child()->frame();
    settle();
    ASSERT_NE(window(), nullptr);
    // The bar and the canvas went with the frame that held them, so the window must now report
    // null for both. The calls that follow check that updating the bar, showing the frame number,
    // changing the frame and closing the scene cope with that.
    EXPECT_EQ(window()->dialog_bar(), nullptr);
    EXPECT_EQ(window()->mdi_child()->canvas_view(), nullptr);
    window()->sync_dialog_bar();
    window()->show_frame_number();
    window()->set_frame(2);
    choose(kClose);
    EXPECT_TRUE(app->window_sets().empty());
}

// Each scene has its own drawing window; activating one makes its scene current.
TEST_F(DrawingWindowInProgram, ActivatingADrawingWindowMakesItsSceneCurrent) {
    // The first set and window are saved here because, once the second scene is open, the
    // fixture's helpers answer for the second one.
    SceneWindowSet* first = app->scene_window_set();
    DrawingWindow* first_window = window();
    ASSERT_TRUE(open(sample_copy("second.scene")));
    settle();
    SceneWindowSet* second = app->scene_window_set();
    ASSERT_NE(second, first);
    ASSERT_NE(window(), nullptr);
    EXPECT_NE(window(), first_window);
    EXPECT_EQ(window()->scene(), second->scene());
    first_window->to_front();
    settle();
    EXPECT_EQ(app->scene_window_set(), first);
}

// A node editor's change: the window redraws that node alone (every node for
// none) as a preview until the change ends, and then renders the whole frame.
TEST_F(DrawingWindowInProgram, DrawingUpdatesRestrictTheWindowToTheEditedNode) {
    const CNode* node = app->current_scene()->graph()->output_node();
    ASSERT_NE(node, nullptr);
    // The cast gives both list entries the same pointer type, without which the loop's list could
    // not be deduced. The null entry stands for a change to every node.
    for (const CNode* edited : {node, static_cast<const CNode*>(nullptr)}) {
        SCOPED_TRACE(edited != nullptr ? "one node" : "every node");
        app->begin_drawing_update(edited);
        settle();
        EXPECT_TRUE(view().partial_update());
        // The view keeps the node's serial, and -1 for every node. As -1 is also the value when no
        // change is under way, partial_update() is what tells the two apart.
        EXPECT_EQ(view().partial_node(), edited != nullptr ? edited->serial() : -1);
        EXPECT_TRUE(app->end_drawing_update());
        settle();
        EXPECT_FALSE(view().partial_update());
        EXPECT_EQ(view().partial_node(), -1);
        EXPECT_TRUE(rendered());
        // The edit's quick render is followed by the final one.
        const DWRenderJob* job = view().main_scene()->rendered_image()->job();
        ASSERT_NE(job, nullptr);
        EXPECT_FALSE(job->started_quick());
    }
}
