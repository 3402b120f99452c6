// Notes columns: strokes of the sketch tool clamped into the column below its
// header rows, pointer and box erasing that split or remove lines, one undo
// step each, the column's width and the lines' clipping at the header rows.
#include <gtest/gtest.h>

#include <vector>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColumnTypeTestSupport.h"
#include "GraphicEvent.h"
#include "KeyboardState.h"
#include "NotesSubColumn.h"
#include "NotesViews.h"
#include "QORMessage.h"
#include "ScribbleLine.h"
#include "ScribbleTool.h"
#include "XSheet.h"
#include "XSheetCanvas.h"

namespace {

// The points come back as stored, relative to the view's line_origin(), so a test adds that origin
// before comparing them with canvas positions such as drawing_area().
std::vector<Vector2> points_of(const ScribbleLine& line) {
    std::vector<Vector2> out;
    ListWalker w(line.points());
    while (w.next() != nullptr) out.push_back(*static_cast<const Vector2*>(w.current()));
    return out;
}

// The pointers are borrowed from the column, so the tests fetch the list again after an undo or
// redo instead of keeping an old one.
std::vector<ScribbleLine*> lines_of(const NotesSubColumn& notes) {
    std::vector<ScribbleLine*> out;
    ListWalker w(notes.scribbles());
    while (w.next() != nullptr) out.push_back(static_cast<ScribbleLine*>(w.current()));
    return out;
}

struct NotesSheet {
    NotesSheet() : notes(new NotesSubColumn), t(notes, 20, 400.0) {
        t.s.sheet.set_recorder(&recorder);
        // The cast gives null if the sheet made some other view for the column; the first test
        // asserts on that, the others use the pointer directly.
        view = dynamic_cast<NotesSubColumnView*>(t.view);
    }
    // Members are destroyed in reverse order, so the recorder dies before the sheet inside t.
    // Detaching it here keeps the sheet from holding a pointer to a dead recorder.
    ~NotesSheet() { t.s.sheet.set_recorder(nullptr); }

    GraphicEvent event(int kind, const Vector2& p, int modifiers) {
        GraphicEvent e;
        e.kind = kind;
        e.button = GraphicEvent::kLeft;
        e.canvas = t.s.canvas.get();
        e.position = p;
        e.modifiers = modifiers;
        return e;
    }
    // A press, drags through the points, a release, with the keys held.
    void gesture(const std::vector<Vector2>& path, int modifiers = 0) {
        GraphicEvent down = event(GraphicEvent::kButtonDown, path.front(), modifiers);
        tool.press(down);
        // Starts at 1 because the press has already used the first point. The release repeats the
        // last point, so a path of n points makes one press, n - 1 drags and one release.
        for (std::size_t i = 1; i < path.size(); ++i) {
            GraphicEvent e = event(GraphicEvent::kDrag, path[i], modifiers);
            tool.drag(e);
        }
        GraphicEvent up = event(GraphicEvent::kButtonUp, path.back(), modifiers);
        tool.release(up);
    }
    // The middle of the frame's row in the notes column, moved right by dx.
    Vector2 at(int frame, double dx = 0.0) const {
        // A frame below 1 gives a row above the first frame, which is how at(-3) reaches the
        // header rows. A large dx leaves the column sideways.
        const QORRectangle r = t.row(frame);
        return Vector2(view->bounds().min_x() + 20.0 + dx, 0.5 * (r.min_y() + r.max_y()));
    }
    // Empty when nothing can be undone, so a search for a step's name in it then fails.
    std::string last_step() {
        QORMessage step(nullptr);
        return manager.can_undo(&step) ? step.text.c_str() : "";
    }

    // Declaration order matters: t is built from notes, and recorder from manager, so each must
    // follow the one it uses.
    NotesSubColumn* notes;
    TrackSheet t;
    NotesSubColumnView* view = nullptr;
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
    ScribbleTool tool;
};

const std::string kScribble = QORMessage("xsheet/UndoScribble").text.c_str();
const std::string kErase = QORMessage("xsheet/UndoEraseScribble").text.c_str();

}  // namespace

TEST(NotesViews, RegisteredWideEnoughAndWithoutFrameGrid) {
    NotesSheet n;
    ASSERT_NE(n.view, nullptr) << "the notes view comes from the registry";
    EXPECT_TRUE(n.view->accepts_scribbles());
    EXPECT_FALSE(n.view->draws_frame_grid());
    EXPECT_EQ(n.view->preferred_width(), 100.0);
    EXPECT_GE(n.view->inq_width(), 100.0);
    auto* line = new ScribbleLine(QORColour(1.0, 0.0, 0.0));
    line->add_point(Vector2(10.0, 40.0));
    line->add_point(Vector2(170.0, 40.0));
    n.notes->add_scribble(line);
    n.view->attach_cell_views();
    // The line's rightmost point is at 170 and its bounds reach one unit further, which now
    // exceeds the 100 of an empty column.
    EXPECT_EQ(n.view->preferred_width(), 171.0) << "the rightmost line's bounds";
    EXPECT_EQ(line->glyph(), n.view->graphics().front());
}

TEST(ScribbleTool, AStrokeRunsAlongTheColumnsEdgesAndIsOneStep) {
    NotesSheet n;
    ScribbleTool::current_colour() = QORColour(1.0, 1.0, 1.0);
    const QORRectangle area = n.view->drawing_area();
    // Out past the right edge, up into the header rows, past the left edge
    // and below the bottom.
    n.gesture({n.at(5), n.at(5, 500.0), n.at(-3, 500.0), n.at(-3, -500.0), Vector2(n.at(5).x, area.min_y() - 50.0)});
    // The colour is static and outlives this test's tool, so it goes back to black for the tests
    // that follow.
    ScribbleTool::current_colour() = QORColour(0.0, 0.0, 0.0);
    const std::vector<ScribbleLine*> lines = lines_of(*n.notes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->colour(), QORColour(0.0, 0.0, 0.0)) << "white draws black";
    const Vector2 o = n.view->line_origin();
    const std::vector<Vector2> pts = points_of(*lines[0]);
    // One point from the press and one from each of the four drags; the release at the last
    // position adds none.
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_DOUBLE_EQ(pts[1].x + o.x, area.max_x());
    // y grows upwards, so the header rows lie above max_y and the bottom edge is min_y.
    EXPECT_DOUBLE_EQ(pts[2].y + o.y, area.max_y()) << "the header rows stay clear";
    EXPECT_DOUBLE_EQ(pts[3].x + o.x, area.min_x());
    EXPECT_DOUBLE_EQ(pts[4].y + o.y, area.min_y());
    EXPECT_NE(n.last_step().find(kScribble), std::string::npos) << n.last_step();
    EXPECT_FALSE(n.tool.is_busy());
    n.manager.undo();
    EXPECT_TRUE(lines_of(*n.notes).empty());
    EXPECT_TRUE(n.view->graphics().empty());
    EXPECT_FALSE(n.manager.can_undo()) << "one step";
    n.manager.redo();
    ASSERT_EQ(lines_of(*n.notes).size(), 1u);
    EXPECT_EQ(n.view->graphics().size(), 1u);

    // A press outside any notes column draws nothing.
    NotesSheet other;
    // The second point lies inside the column, yet nothing is drawn: where the press lands decides
    // whether a stroke starts.
    other.gesture({Vector2(other.view->bounds().max_x() + 40.0, other.at(5).y), other.at(6)});
    EXPECT_TRUE(lines_of(*other.notes).empty());
    EXPECT_FALSE(other.manager.can_undo());
}

TEST(ScribbleTool, ErasingSplitsOrRemovesLinesInOneStep) {
    struct Case {
        const char* what;
        int modifiers;
        std::size_t lines_left;
    };
    for (const Case& c : {Case{"the pointer across the middle", held_keys::kRightAlt, 2},
                          Case{"a box over the whole line", held_keys::kLeftAlt, 0}}) {
        SCOPED_TRACE(c.what);
        NotesSheet n;
        ScribbleTool::current_colour() = QORColour(0.0, 0.0, 1.0);
        std::vector<Vector2> stroke;
        // Eleven points, 4 units apart, at offsets 0 to 40 along the row of frame 8.
        for (int i = 0; i <= 10; ++i) stroke.push_back(n.at(8, 4.0 * i));
        n.gesture(stroke);
        ScribbleTool::current_colour() = QORColour(0.0, 0.0, 0.0);
        // Drops the stroke's own step, so that the can_undo() check after one undo counts only the
        // erasing.
        n.manager.clear();
        // Offset 20 is the point with i = 5. Erasing it leaves points 0 to 4 and 6 to 10, hence
        // two lines of five.
        const Vector2 mid = n.at(8, 20.0);
        // The pointer crosses the line vertically at its middle. The box spans the rows of frames
        // 6 to 10 and offsets -15 to 60, enclosing the whole stroke.
        if (c.modifiers == held_keys::kRightAlt)
            n.gesture({mid + Vector2(0.0, 20.0), mid, mid - Vector2(0.0, 20.0)}, c.modifiers);
        else
            n.gesture({n.at(6, -15.0), n.at(10, 60.0)}, c.modifiers);
        const std::vector<ScribbleLine*> left = lines_of(*n.notes);
        ASSERT_EQ(left.size(), c.lines_left);
        for (ScribbleLine* l : left) EXPECT_EQ(l->colour(), QORColour(0.0, 0.0, 1.0));
        if (c.lines_left == 2) {
            EXPECT_EQ(points_of(*left[0]).size(), 5u);
            EXPECT_EQ(points_of(*left[1]).size(), 5u);
        }
        EXPECT_EQ(n.view->graphics().size(), c.lines_left);
        EXPECT_NE(n.last_step().find(kErase), std::string::npos) << n.last_step();
        n.manager.undo();
        ASSERT_EQ(lines_of(*n.notes).size(), 1u);
        EXPECT_EQ(points_of(*lines_of(*n.notes)[0]).size(), 11u) << "the whole line is back";
        EXPECT_FALSE(n.manager.can_undo());
        n.manager.redo();
        EXPECT_EQ(lines_of(*n.notes).size(), c.lines_left);
    }
}

TEST(ScribbleTool, CursorsFollowTheAltKeysAfterADrag) {
    NotesSheet n;
    EXPECT_STREQ(n.tool.cursor_name(), "IDC_PENCIL_CURSOR");
    GraphicKeyEvent keys;
    keys.kind = GraphicKeyEvent::kModifiersChanged;
    keys.modifiers = held_keys::kRightAlt;
    n.tool.modifiers_changed(keys);
    EXPECT_STREQ(n.tool.cursor_name(), "IDC_RUBBER_CURSOR");
    GraphicEvent down = n.event(GraphicEvent::kButtonDown, n.at(5), 0);
    n.tool.press(down);
    EXPECT_TRUE(n.tool.is_busy());
    keys.modifiers = held_keys::kLeftAlt;
    n.tool.modifiers_changed(keys);
    EXPECT_STREQ(n.tool.cursor_name(), "IDC_RUBBER_CURSOR") << "not during a drag";
    // The event carries no modifiers, yet the cursor becomes the box rubber: the tool remembers
    // the left Alt reported during the drag and applies it once the drag ends.
    GraphicEvent up = n.event(GraphicEvent::kButtonUp, n.at(5), 0);
    n.tool.release(up);
    EXPECT_STREQ(n.tool.cursor_name(), "IDC_BOX_RUBBER_CURSOR");
}

TEST(ScribbleGraphic, NothingAboveTheFirstFrameRowIsDrawn) {
    NotesSheet n;
    const QORRectangle area = n.view->drawing_area();
    const Vector2 o = n.view->line_origin();
    auto* line = new ScribbleLine;
    // From a frame row straight up through the header rows.
    line->add_point(Vector2(30.0, area.max_y() - o.y - 26.0));
    // This point is 40 units above the first frame row, so the segment leading to it crosses the
    // edge and the next one lies wholly above it.
    line->add_point(Vector2(30.0, area.max_y() - o.y + 40.0));
    line->add_point(Vector2(60.0, area.max_y() - o.y + 40.0));
    n.notes->add_scribble(line);
    n.view->attach_cell_views();
    const std::vector<Shape> shapes = n.t.draw();
    // Guards against an empty pass: without it the test would succeed if the line were not drawn
    // at all.
    bool drawn = false;
    for (const Shape& s : shapes) {
        // The line's strokes are told from the column's other shapes by their x, 30 or 60 from the
        // origin; cutting a vertical segment at the edge leaves its x unchanged.
        if (s.kind != "stroked") continue;
        for (const Vector2& p : s.points)
            if (std::abs(p.x - (o.x + 30.0)) < 1e-9 || std::abs(p.x - (o.x + 60.0)) < 1e-9) {
                drawn = true;
                EXPECT_LE(p.y, area.max_y() + 1e-9) << "a point above the first frame row";
            }
    }
    EXPECT_TRUE(drawn);
    // Clipping affects only what is drawn, so the second point keeps its height above the edge.
    EXPECT_EQ(points_of(*line)[1].y, area.max_y() - o.y + 40.0) << "the stored points stay";
}
