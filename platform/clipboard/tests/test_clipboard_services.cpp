// The Qt clipboard with named formats and the drop site's translation of
// drag events, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include "ClipboardService.h"
#include "DragService.h"

namespace {

// Names and MIME types map onto each other through one fixed prefix. The way back gives an empty
// string when nothing follows the prefix or when the prefix is incomplete: "application/x-qorX"
// has no hyphen after "qor", so it is foreign.
TEST(ClipboardFormatNames, MimeTypesRoundTrip) {
    EXPECT_EQ(format_mime_type("QORColour"), "application/x-qor-QORColour");
    struct Case {
        const char* mime;
        const char* name;
    } cases[] = {{"application/x-qor-GlyphClipBoardObjectList", "GlyphClipBoardObjectList"},
                 {"application/x-qor-", ""},
                 {"text/plain", ""},
                 {"application/x-qorX", ""}};
    for (const Case& c : cases) EXPECT_EQ(format_name_of_mime_type(c.mime), c.name) << c.mime;
}

TEST(QtClipboard, NamedFormatsPutTogetherAndReadBack) {
    ClipboardService& cb = qt_clipboard_service();
    // Puts between begin_put and end_put gather into one clipboard content; the second does not
    // push out the first, so both names are listed afterwards.
    cb.begin_put();
    ASSERT_TRUE(cb.put("First", {1, 2, 3}));
    // An empty payload is still a format. Only the return value of get tells it from an absent
    // one, while an empty name is refused at put.
    ASSERT_TRUE(cb.put("Second", {}));
    EXPECT_FALSE(cb.put("", {1}));
    cb.end_put();
    const std::vector<std::string> formats = cb.formats();
    EXPECT_EQ(formats.size(), 2u);
    EXPECT_NE(std::find(formats.begin(), formats.end(), "First"), formats.end());
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(cb.get("First", bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3}));
    // bytes still holds 1, 2, 3 from the get above, so finding it empty also shows that get
    // replaces the old contents.
    EXPECT_TRUE(cb.get("Second", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(cb.get("Third", bytes));

    // Setting text by way of Qt replaces the whole content. The clipboard is then not empty, yet
    // formats() is, because text/plain has no name under the prefix.
    QGuiApplication::clipboard()->setText("only text");
    EXPECT_TRUE(cb.formats().empty());
    EXPECT_FALSE(cb.get("First", bytes));
}

// Writes each callback down as one line of text, so that a single comparison checks the calls,
// their order and their arguments. A test changes answer and accept_drop between events to steer
// the site.
struct RecordingHandler : DropHandler {
    int answer = kDropCopy;
    bool accept_drop = true;
    std::vector<std::string> log;
    int drag_over(const DragData& data, int keys, int x, int y) override {
        log.push_back("over " + std::to_string(data.has_format("Fmt")) + " " + std::to_string(keys) + " " +
                      std::to_string(x) + "," + std::to_string(y));
        return answer;
    }
    bool drop(const DragData& data, int effect, int, int) override {
        std::vector<unsigned char> b;
        data.data("Fmt", b);
        log.push_back("drop " + std::to_string(effect) + " " + std::to_string(b.size()));
        return accept_drop;
    }
    void drag_leave() override { log.push_back("leave"); }
};

TEST(QtDropSite, DragEventsReachTheHandler) {
    QWidget w;
    w.resize(50, 50);
    w.show();
    RecordingHandler h;
    install_drop_site(&w, &h);
    EXPECT_TRUE(w.acceptDrops());
    QMimeData data;
    data.setData("application/x-qor-Fmt", QByteArray("abcd"));

    // Qt sends moves and drops only to the widget that accepted the enter.
    QDragEnterEvent over(QPoint(5, 7), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&w, &over);
    EXPECT_TRUE(over.isAccepted());
    // The event offers copy and move; the handler's kDropCopy answer picks between them.
    EXPECT_EQ(over.dropAction(), Qt::CopyAction);
    h.answer = kDropNone;
    QDragMoveEvent refused(QPoint(1, 1), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &refused);
    EXPECT_FALSE(refused.isAccepted());
    QDropEvent drop(QPointF(2, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    // The last answer was kDropNone, yet the drop is accepted: its outcome comes from what drop()
    // returns.
    EXPECT_TRUE(drop.isAccepted());
    h.answer = kDropMove;
    QDragEnterEvent again(QPoint(0, 0), Qt::MoveAction, &data, Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(&w, &again);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&w, &leave);
    // The second number of an "over" line is the key state: 9 for the left button with Control, 0
    // for nothing held, 4 for Shift alone. "drop 1 4" is the copy effect and the four bytes of
    // "abcd".
    EXPECT_EQ(h.log, (std::vector<std::string>{"over 1 9 5,7", "over 1 0 1,1", "drop 1 4", "over 1 4 0,0", "leave"}));

    // h is declared after w and is destroyed before it, so the site comes off while both are
    // alive.
    remove_drop_site(&w);
    EXPECT_FALSE(w.acceptDrops());
}

TEST(QtDragRunner, NothingToDragIsNoDrag) {
    QWidget w;
    QtDragRunner runner(&w);
    // No formats, or no source widget below, gives kDropNone at once; a real drag would wait here
    // for the mouse.
    EXPECT_EQ(runner.run_drag({}, kDropCopy), kDropNone);
    QtDragRunner orphan(nullptr);
    EXPECT_EQ(orphan.run_drag({{"F", {1}}}, kDropCopy), kDropNone);
}

}  // namespace

namespace {

TEST(QtDropSite, HandlerLeavingTakesItsSitesAlong) {
    QWidget a, b;
    RecordingHandler h, other;
    install_drop_site(&a, &h);
    install_drop_site(&b, &other);
    remove_drop_handler(&h);
    EXPECT_FALSE(a.acceptDrops());
    EXPECT_TRUE(b.acceptDrops());
    // Checked with no event loop in between: the site's filter must be gone when the call returns,
    // not at some later deletion.
    EXPECT_TRUE(a.findChildren<QObject*>().isEmpty());
    {
        QWidget gone;
        install_drop_site(&gone, &h);
    }
    remove_drop_handler(&h);  // its widget went first: nothing left to touch
}

}  // namespace

namespace {

// Making and taking off a drop site touches only the site's own filter: the
// widget's children and layout stay.
TEST(QtDropSite, ASiteLeavesTheWidgetsChildrenAlone) {
    QWidget w;
    // A QPointer turns null when its object is deleted, so a lost child shows up without touching
    // freed memory.
    QPointer<QWidget> child = new QWidget(&w);
    QPointer<QObject> helper = new QObject(&w);
    RecordingHandler h;
    install_drop_site(&w, &h);
    install_drop_site(&w, &h);  // made again: replaces the first
    EXPECT_FALSE(child.isNull());
    EXPECT_FALSE(helper.isNull());
    // One removal is enough after two installs, since the second took the first one's place.
    remove_drop_site(&w);
    EXPECT_FALSE(child.isNull());
    EXPECT_FALSE(helper.isNull());
    EXPECT_FALSE(w.acceptDrops());
}

}  // namespace
