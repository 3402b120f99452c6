// The colour well rendered offscreen and driven by mouse and drop events: its
// picture, the drag threshold, the chooser link and the notifications.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>

#include "ColourWell.h"
#include "ColourWellChooser.h"
#include "ColourWellLink.h"
#include "FakeDragService.h"
#include "ObjectPayload.h"
#include "WidgetClasses.h"

namespace {

// Keeps one entry for each notice, so the size of changes tells how often a well reported. The
// well finds the observer side by a dynamic_cast from its parent widget.
struct ObservingParent : QWidget, ColourWellObserver {
    std::vector<ColourWell*> changes;
    void colour_well_changed(ColourWell* well) override { changes.push_back(well); }
};

// The chooser: its own display well takes the links it is given.
struct FakeChooser : ColourWellChooser {
    // Declared before display, which is created as its child; the pane deletes that well unless a
    // test has deleted it first.
    ObservingParent pane;
    ColourWell* display = new ColourWell(&pane);
    int shown = 0;
    std::vector<QORColour> colours;
    FakeChooser() {
        display->make_chooser_well();
        set_colour_well_chooser(this);
    }
    // Uninstalls before the members go, so a later click cannot reach a destroyed chooser.
    ~FakeChooser() override { set_colour_well_chooser(nullptr); }
    void show_window() override { ++shown; }
    void set_target(ColourWellLink* link) override { display->set_link(link); }
    void show_colour(const QORColour& c) override { colours.push_back(c); }
};

// Delivers the event synchronously, even to a well that is not shown. As in Qt's own events, a
// move names no button of its own and buttons holds the state after the event, so a release passes
// none.
void send_mouse(QWidget& w, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    const QPointF p(x, y);
    QMouseEvent e(type, p, w.mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}
void press(QWidget& w, int x, int y) { send_mouse(w, QEvent::MouseButtonPress, x, y, Qt::LeftButton); }
void move(QWidget& w, int x, int y) { send_mouse(w, QEvent::MouseMove, x, y, Qt::LeftButton); }
void release(QWidget& w, int x, int y) { send_mouse(w, QEvent::MouseButtonRelease, x, y, Qt::NoButton); }

// The magenta fill makes pixels the well leaves unpainted stand out from the expected colours.
QImage picture(ColourWell& w) {
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    w.render(&img);
    return img;
}

QRgb rgb(const QImage& img, int x, int y) { return img.pixel(x, y); }
// Sets the alpha byte to opaque, as in the pixels read from an RGB32 image, so palette colours
// compare equal to them.
QRgb plain(QRgb c) { return c | 0xff000000u; }

// Wraps a serialised colour as drag data under the format name the well accepts, so a drop can be
// tested without running a drag.
FakeDragData colour_drag(const QORColour& c) {
    const PayloadBytes payload = write_object_payload(c).value();
    FakeDragData d;
    d.formats["QORColour"] = make_drag_block(payload.data(), payload.size());
    return d;
}

TEST(ColourWellPicture, OpaqueFillAndHalfTransparentCheckerboard) {
    ColourWell well;
    well.resize(40, 40);
    well.set_colour(QORColour(0.2, 0.4, 0.6));
    const QImage opaque = picture(well);
    const QRgb light = plain(well.palette().color(QPalette::Light).rgb());
    const QRgb dark = plain(well.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(well.display_colour(), qRgb(51, 102, 153));
    EXPECT_EQ(rgb(opaque, 20, 20), qRgb(51, 102, 153));
    // At 40 by 40 this pixel would lie in the board's first cell, so the plain colour shows that
    // no board was drawn.
    EXPECT_EQ(rgb(opaque, 12, 12), qRgb(51, 102, 153));  // no checkerboard
    // Etched: dark outside light at the top left, the reverse at the bottom right.
    EXPECT_EQ(rgb(opaque, 0, 0), dark);
    EXPECT_EQ(rgb(opaque, 1, 1), light);
    EXPECT_EQ(rgb(opaque, 39, 39), light);
    EXPECT_EQ(rgb(opaque, 38, 38), dark);

    well.set_colour(QORColour(1.0, 0.0, 0.0, 0.5, false));
    const QImage half = picture(well);
    // Half of full red is 127.5, truncated to 127. Over white, red adds up to 255 and the other
    // channels get 127 from the background.
    const QRgb red = qRgb(255, 0, 0), on_black = qRgb(127, 0, 0), on_white = qRgb(255, 127, 127);
    // The points probe cell edges: 19,19 is the last pixel of the first cell, 29,29 the last of
    // the fourth, and 30,30 the first beyond the board.
    struct Cell {
        int x, y;
        QRgb expected;
    } cells[] = {{5, 5, red},       {12, 12, on_black}, {19, 19, on_black}, {22, 12, on_white},
                 {12, 22, on_white}, {22, 22, on_black}, {29, 29, on_black}, {30, 30, red}, {35, 12, red}};
    for (const Cell& c : cells) EXPECT_EQ(rgb(half, c.x, c.y), c.expected) << c.x << "," << c.y;
    QDir().mkpath(KALDRA_TEST_OUTPUT);
    half.save(QString(KALDRA_TEST_OUTPUT) + "/colour_well_half_red.png");
}

TEST(ColourWellPicture, DisplayColourIsTruncatedAndClamped) {
    // 0.999 times 255 is 254.745, so rounding would give 255 where truncation gives 254. The
    // second case leaves the range at both ends.
    struct Case {
        QORColour colour;
        QRgb expected;
    } cases[] = {{QORColour(0.5, 0.999, 0.0), qRgb(127, 254, 0)}, {QORColour(1.5, -0.2, 1.0), qRgb(255, 0, 255)}};
    for (const Case& c : cases) EXPECT_EQ(colour_well_rgb(c.colour), c.expected);
}

TEST(ColourWellChooserLink, ClickLinksHideUnlinks) {
    FakeChooser chooser;
    ObservingParent parent;
    auto* well = new ColourWell(&parent);
    well->resize(30, 20);
    well->set_colour(QORColour(0.0, 1.0, 0.0));
    press(*well, 5, 5);
    release(*well, 5, 5);
    EXPECT_EQ(chooser.shown, 1);
    ASSERT_EQ(chooser.colours.size(), 1u);
    EXPECT_EQ(chooser.colours[0], QORColour(0.0, 1.0, 0.0));
    ASSERT_NE(well->link(), nullptr);
    // Both wells hold the same link object, not one each.
    EXPECT_EQ(chooser.display->link(), well->link());
    EXPECT_EQ(well->link()->display_well(), chooser.display);
    const QRgb light = plain(well->palette().color(QPalette::Light).rgb());
    EXPECT_EQ(rgb(picture(*well), 0, 0), light);  // bump edge

    // A colour picked in the chooser reaches the owner, which tells its parent once.
    chooser.display->set_colour(QORColour(0.0, 0.0, 1.0));
    // The display well's set_colour goes through the link to the owner's receive_colour, which
    // stores the colour and then raises colour_changed.
    EXPECT_EQ(well->colour(), QORColour(0.0, 0.0, 1.0));
    // The single entry also shows that the set_colour call made during setup told nobody.
    EXPECT_EQ(parent.changes, std::vector<ColourWell*>{well});

    // Qt sends a hide event only to a widget that was visible, so the parent has to be shown
    // first.
    parent.show();
    parent.hide();  // hiding the well lets go of the link
    EXPECT_EQ(well->link(), nullptr);
    EXPECT_EQ(chooser.display->link(), nullptr);
    // Without a link the outer frame is sunken again, so its top-left corner is dark.
    EXPECT_NE(rgb(picture(*well), 0, 0), light);
}

TEST(ColourWellChooserLink, AnotherWellTakesTheChooserAndTheChooserWellLetsGo) {
    FakeChooser chooser;
    ColourWell a, b;
    press(a, 1, 1);
    release(a, 1, 1);
    ColourWellLink* first = a.link();
    ASSERT_NE(first, nullptr);
    // Linking b makes the display well delete the link to a, so first dangles from here on and
    // must not be used again.
    press(b, 1, 1);
    release(b, 1, 1);
    EXPECT_EQ(a.link(), nullptr);
    ASSERT_NE(b.link(), nullptr);
    EXPECT_EQ(chooser.display->link(), b.link());

    // The display well brings the window up, deletes its link and returns before show_colour,
    // hence three windows shown but only two colours.
    press(*chooser.display, 1, 1);
    release(*chooser.display, 1, 1);
    EXPECT_EQ(chooser.display->link(), nullptr);
    EXPECT_EQ(b.link(), nullptr);
    EXPECT_EQ(chooser.shown, 3);
    EXPECT_EQ(chooser.colours.size(), 2u);  // the chooser's own well shows nothing new

    set_colour_well_chooser(nullptr);
    press(a, 1, 1);
    release(a, 1, 1);  // no chooser: a click does nothing
    EXPECT_EQ(a.link(), nullptr);
    set_colour_well_chooser(&chooser);
}

// With the press at 10,10, the moves to 11,11 and 12,11 are 2 and 3 away and count once each, so
// the second starts the drag. 15,10 is 5 away and counts twice at once; 13,11 is exactly 4, which
// is not beyond the threshold; 13,13 is 6, since the two distances are added.
TEST(ColourWellDrag, ThresholdOrSecondMoveStartsTheDrag) {
    struct Case {
        const char* what;
        std::vector<QPoint> moves;
        int drag_after;  // moves until the drag starts; 0 for none
    } cases[] = {
        {"two small moves", {{11, 11}, {12, 11}}, 2},
        {"one move of five", {{15, 10}}, 1},
        {"one move of four", {{13, 11}}, 0},
        {"diagonal three and three", {{13, 13}}, 1},
    };
    for (const Case& c : cases) {
        FakeChooser chooser;
        FakeDragRunner runner;
        ColourWell well;
        well.resize(30, 30);
        // The injected runner records the drag instead of entering the platform's loop, which
        // would wait for real pointer input.
        well.set_drag_runner(&runner);
        well.set_colour(QORColour(0.25, 0.5, 1.0));
        press(well, 10, 10);
        int started = 0;
        for (size_t i = 0; i < c.moves.size(); ++i) {
            move(well, c.moves[i].x(), c.moves[i].y());
            if (started == 0 && !runner.runs.empty()) started = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(started, c.drag_after) << c.what;
        // After a drag the press is already cleared, so this release does not count as a click.
        release(well, 10, 10);
        if (c.drag_after == 0) {
            EXPECT_EQ(chooser.shown, 1) << c.what;  // a press and release is a click
            continue;
        }
        EXPECT_EQ(chooser.shown, 0) << c.what;  // a drag is no click
        ASSERT_EQ(runner.runs.size(), 1u) << c.what;
        EXPECT_EQ(runner.runs[0].second, kDropCopy);
        ASSERT_EQ(runner.runs[0].first.size(), 1u);
        EXPECT_EQ(runner.runs[0].first[0].first, "QORColour");
        // Feeds the recorded bytes into a second well, proving that what a drag offers can be read
        // back by a drop.
        FakeDragData arrived;
        arrived.formats["QORColour"] = runner.runs[0].first[0].second;
        ColourWell target;
        target.drop_target().drop(arrived, kDropCopy, 0, 0);
        EXPECT_EQ(target.colour(), QORColour(0.25, 0.5, 1.0)) << c.what;
    }
}

TEST(ColourWellDrop, DroppedColourNotifiesOnce) {
    ObservingParent parent;
    auto* well = new ColourWell(&parent);
    FakeDragData drag = colour_drag(QORColour(0.5, 0.25, 0.0));
    // Without a modifier key the target answers move; holding Control turns that into copy.
    EXPECT_EQ(well->drop_target().drag_over(drag, 0, 1, 1), kDropMove);
    EXPECT_EQ(well->drop_target().drag_over(drag, kDragControl, 1, 1), kDropCopy);
    EXPECT_TRUE(well->drop_target().drop(drag, kDropCopy, 1, 1));
    EXPECT_EQ(well->colour(), QORColour(0.5, 0.25, 0.0));
    EXPECT_EQ(parent.changes, std::vector<ColourWell*>{well});

    FakeDragData junk;
    // These bytes do not yield a colour, so on_drop skips both the store and the notice; the
    // counts and the colour below must stay as they were.
    junk.formats["QORColour"] = PayloadBytes{9, 0, 0, 0, 'x'};
    EXPECT_TRUE(well->drop_target().drop(junk, kDropCopy, 1, 1));  // success is always reported
    EXPECT_EQ(parent.changes.size(), 1u);
    EXPECT_EQ(well->colour(), QORColour(0.5, 0.25, 0.0));
}

TEST(ColourWellDrop, LinkedWellsPassDroppedColoursOn) {
    FakeChooser chooser;
    ObservingParent owner_parent;
    auto* owner = new ColourWell(&owner_parent);
    press(*owner, 1, 1);
    release(*owner, 1, 1);

    // on_drop stores the colour and tells the owner's parent, then hands it to the display well,
    // whose receive_colour tells the pane. Nothing comes back to the owner, so each side has one
    // entry.
    owner->drop_target().drop(colour_drag(QORColour(1.0, 1.0, 0.0)), kDropCopy, 0, 0);
    EXPECT_EQ(chooser.display->colour(), QORColour(1.0, 1.0, 0.0));
    EXPECT_EQ(chooser.pane.changes, std::vector<ColourWell*>{chooser.display});
    EXPECT_EQ(owner_parent.changes.size(), 1u);

    // On the chooser's own well: the owner hears of it once.
    chooser.display->drop_target().drop(colour_drag(QORColour(0.0, 1.0, 1.0)), kDropCopy, 0, 0);
    EXPECT_EQ(owner->colour(), QORColour(0.0, 1.0, 1.0));
    EXPECT_EQ(owner_parent.changes.size(), 2u);
    EXPECT_EQ(chooser.pane.changes.size(), 2u);
}

TEST(ColourWellClass, MadeByNameAndExchangedById) {
    EXPECT_TRUE(register_colour_well_class());
    // The second call returns the stored result of the first and does not register the class
    // again.
    EXPECT_TRUE(register_colour_well_class());
    QWidget dialog;
    // Making the dialog the parent is what lets ddx_value_control find the well among its
    // children.
    auto* made = dynamic_cast<ColourWell*>(make_widget_of_class("QORColourWellHWND", &dialog));
    ASSERT_NE(made, nullptr);
    // The class's factory registers the drop target; a well built directly would not accept drops
    // yet.
    EXPECT_TRUE(made->acceptDrops());
    EXPECT_EQ(make_widget_of_class("NoSuchHWND", &dialog), nullptr);
    made->set_control_id(1012);

    QORColour value(0.0, 0.5, 0.5);
    EXPECT_TRUE(ddx_value_control(&dialog, 1012, value, false));
    EXPECT_EQ(made->colour(), QORColour(0.0, 0.5, 0.5));
    made->set_colour(QORColour(1.0));
    EXPECT_TRUE(ddx_value_control(&dialog, 1012, value, true));
    EXPECT_EQ(value, QORColour(1.0));
    // No well has this id, so the exchange fails and value keeps its colour.
    EXPECT_FALSE(ddx_value_control(&dialog, 7, value, true));
    EXPECT_EQ(ColourWell().colour(), QORColour(0.0, 0.0, 0.0));  // opaque black at first
}

TEST(ColourWellLinks, EitherSideGoingFirstUnlinksBoth) {
    FakeChooser chooser;
    {
        // Leaving this scope destroys the owner first; its destructor deletes the link, which
        // clears the display well's pointer.
        ColourWell owner;
        press(owner, 1, 1);
        release(owner, 1, 1);
        ASSERT_NE(chooser.display->link(), nullptr);
    }
    EXPECT_EQ(chooser.display->link(), nullptr);
    ColourWell owner;
    press(owner, 1, 1);
    release(owner, 1, 1);
    // Now the display well goes first. Qt takes a deleted child off its parent's list, so the pane
    // does not delete it a second time.
    delete chooser.display;
    chooser.display = nullptr;
    EXPECT_EQ(owner.link(), nullptr);
}

}  // namespace
