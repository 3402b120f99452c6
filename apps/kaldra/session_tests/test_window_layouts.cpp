// The numbered window layouts on the program's real windows: stored and
// recalled through the Preferences dialog and Alt+0 to Alt+9, applied when a
// scene opens, kept apart per scene; and the MDI arrangement of new and
// cascaded windows.
#include "ProgramSession.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <ostream>

#include "CanvasHostWidget.h"
#include "PreferencesDialog.h"
#include "QORFrameWin.h"
#include "SceneGraphWindow.h"
#include "SceneGraphFrame.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "WindowLayoutManager.h"

// Rectangles in failure messages as x,y widthxheight.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

// Alt+0 .. Alt+9, Window > Cascade, File > Close, File > New, Tools > Preferences.
constexpr int kAlt0 = 51100, kCascade = 32000, kClose = 57602, kNew = 57600, kPreferences = 51086;

QMdiSubWindow* graph_child(const SceneWindowSet* set) {
    auto* seam = set ? dynamic_cast<SceneSetGraphWindow*>(set->graph_view()) : nullptr;
    return seam ? seam->frame() : nullptr;
}

}  // namespace

class WindowLayouts : public ProgramSession {
protected:
    // The manager lives for the process: no set stored by another test counts here.
    // As the program does, scenes open once the frame is up at its size.
    void SetUp() override {
        ProgramSession::SetUp();
        forget_sets();
        settle();
    }
    void TearDown() override {
        forget_sets();
        ProgramSession::TearDown();
    }
    static void forget_sets() {
        QORWindowLayouts& sets = window_layout_manager().layouts();
        for (int n = 0; n < QORWindowLayouts::kSets; ++n) {
            sets.clear_set(n);
            sets.set_frame_rect(n, QORRectangle());
            sets.set_maximised(n, true);
        }
    }

    QRect viewport() const { return app->main_frame()->mdi_area()->viewport()->rect(); }
    QMdiSubWindow* graph_of(int set) const { return graph_child(app->window_sets().at(set)); }

    // The Preferences dialog with layout radio n chosen, then Store or Apply pressed.
    void press(int layout, int button) {
        choose(kPreferences);
        PreferencesDialog* d = app->preferences_dialog();
        ASSERT_NE(d, nullptr);
        auto* radio = qobject_cast<QRadioButton*>(d->control(PreferencesDialog::layout_ids()[layout]));
        ASSERT_NE(radio, nullptr);
        radio->setChecked(true);
        auto* b = d->item_as<QPushButton>(button);
        ASSERT_NE(b, nullptr);
        b->click();
        settle();
    }
};

TEST_F(WindowLayouts, AStoredLayoutComesBackThroughItsKeyAndThroughApply) {
    ASSERT_TRUE(open(sample_copy()));
    QMdiSubWindow* g = graph_of(0);
    ASSERT_NE(g, nullptr);
    const QRect stored(30, 40, 350, 260), moved(200, 150, 300, 200);
    struct Case {
        const char* what;
        int layout;
        bool by_dialog;
    } cases[] = {{"Alt+1", 1, false}, {"Apply 1", 1, true}, {"Alt+0 (def)", 0, false}, {"Apply def", 0, true},
                 {"Alt+9", 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g->setGeometry(stored);
        press(c.layout, PreferencesDialog::kStore);
        g->setGeometry(moved);
        if (c.by_dialog) press(c.layout, PreferencesDialog::kApply);
        else choose(kAlt0 + c.layout);
        EXPECT_EQ(g->geometry(), stored);
        EXPECT_TRUE(g->isVisible());
    }
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(WindowLayouts, AnOpenedSceneTakesLayoutZeroOrElseTheDefaultArrangement) {
    ASSERT_TRUE(open(sample_copy()));
    // Nothing stored: the scene graph takes the lower left quarter.
    const QRect v = viewport();
    EXPECT_EQ(graph_of(0)->geometry(), QRect(0, v.height() / 2, v.width() / 2, v.height() / 2));
    const QRect stored(60, 20, 380, 300);
    graph_of(0)->setGeometry(stored);
    press(0, PreferencesDialog::kStore);
    choose(kClose);
    ASSERT_TRUE(app->window_sets().empty());
    ASSERT_TRUE(open(sample_copy("again.scene")));
    EXPECT_EQ(graph_of(0)->geometry(), stored);
}

TEST_F(WindowLayouts, EachOpenSceneKeepsItsOwnArrangement) {
    ASSERT_TRUE(open(sample_copy()));
    const QRect stored(10, 10, 300, 250), own_a(320, 200, 260, 220), own_b(100, 300, 330, 180);
    graph_of(0)->setGeometry(stored);
    press(1, PreferencesDialog::kStore);
    graph_of(0)->setGeometry(own_a);
    ASSERT_TRUE(open(sample_copy("b.scene")));
    ASSERT_EQ(app->window_sets().size(), 2u);
    // Opening the second scene placed only its own windows.
    EXPECT_EQ(graph_of(0)->geometry(), own_a);
    graph_of(1)->setGeometry(own_b);
    choose(kAlt0 + 1);
    EXPECT_EQ(graph_of(1)->geometry(), stored);
    EXPECT_EQ(graph_of(0)->geometry(), own_a);
    // Activating the first scene's window makes its set current and its layout group active.
    graph_of(1)->setGeometry(own_b);
    app->main_frame()->mdi_area()->setActiveSubWindow(graph_of(0));
    settle();
    EXPECT_EQ(app->scene_window_set(), app->window_sets()[0]);
    choose(kAlt0 + 1);
    EXPECT_EQ(graph_of(0)->geometry(), stored);
    EXPECT_EQ(graph_of(1)->geometry(), own_b);
    // Closing the current scene leaves the other current, and its windows answer the keys.
    choose(kClose);
    ASSERT_EQ(app->window_sets().size(), 1u);
    graph_of(0)->setGeometry(own_a);
    choose(kAlt0 + 1);
    EXPECT_EQ(graph_of(0)->geometry(), stored);
}

TEST_F(WindowLayouts, NewWindowsOpenInsideTheFrameAndCascadeKeepsThemUsable) {
    // A frame smaller than the screen, its windows placed where they fit least badly.
    app->main_frame()->showNormal();
    app->main_frame()->setGeometry(20, 20, 720, 520);
    settle();
    const QRect v = viewport();
    ASSERT_TRUE(open(sample_copy()));
    for (int i = 0; i < 3; ++i) {
        if (i > 0) choose(kNew);
        ASSERT_EQ(app->window_sets().size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(viewport(), v);
        for (int j = 0; j <= i; ++j)
            EXPECT_TRUE(v.contains(graph_of(j)->geometry()))
                << "window " << j << " of " << i + 1 << ": " << testing::PrintToString(graph_of(j)->geometry());
    }
    choose(kCascade);
    std::vector<QPoint> corners;
    for (int i = 0; i < 3; ++i) {
        const QRect r = graph_of(i)->geometry();
        SCOPED_TRACE(i);
        EXPECT_TRUE(v.contains(r));
        EXPECT_GE(r.width(), v.width() / 2);
        EXPECT_GE(r.height(), v.height() / 2);
        corners.push_back(r.topLeft());
    }
    // Staggered: each window's title bar shows.
    EXPECT_NE(corners[0], corners[1]);
    EXPECT_NE(corners[1], corners[2]);
    EXPECT_NE(corners[0], corners[2]);
}
