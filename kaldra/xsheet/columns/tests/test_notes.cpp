/*
 * Checks scribble lines and the notes track that owns them, from colour and bounds up to cloning
 * and streaming. One helper builds a track with a note and two lines, which the clone, round trip
 * and cut stream tests share. The last test goes the other way: two subclasses write themselves
 * under the names of the real classes, so the normal reader meets lists in which an object is
 * repeated, shared or of the wrong class, and must refuse them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "BaseCellList.h"
#include "CellData.h"
#include "ColumnsTestSupport.h"
#include "NotesSubColumn.h"
#include "QOROStream.h"
#include "ScribbleLine.h"
#include "StreamRoundTrip.h"

namespace {

using coltest::SheetTrack;

// Only a colour with all three parts at full counts as white; 0.99 in blue is enough to keep it.
// Alpha plays no part in that choice and becomes 1 for every row, whether 0.5 or 0.3 was given.
TEST(ScribbleLine, WhiteLinesAreDrawnBlack) {
    const struct {
        QORColour given;
        double r, g, b;
    } rows[] = {
        {QORColour(1.0, 1.0, 1.0, 1.0, false), 0, 0, 0},
        {QORColour(1.0, 1.0, 1.0, 0.5, false), 0, 0, 0},
        {QORColour(1.0, 1.0, 0.99, 1.0, false), 1, 1, 0.99},
        {QORColour(0.2, 0.4, 0.6, 0.3, false), 0.2, 0.4, 0.6},
    };
    for (const auto& r : rows) {
        ScribbleLine line(r.given);
        // Compared with a tolerance because values such as 0.2 have no exact binary form and
        // change slightly between float and double.
        EXPECT_NEAR(line.colour().red(), r.r, 1e-6);
        EXPECT_NEAR(line.colour().green(), r.g, 1e-6);
        EXPECT_NEAR(line.colour().blue(), r.b, 1e-6);
        EXPECT_EQ(line.colour().alpha(), 1.0f);
        EXPECT_EQ(line.glyph(), nullptr);
    }
}

TEST(ScribbleLine, Bounds) {
    ScribbleLine none;
    EXPECT_EQ(none.bounds().inq_min().x, 0.0);
    EXPECT_EQ(none.bounds().inq_max().y, 0.0);
    ScribbleLine one;
    one.add_point(Vector2(3, 4));
    EXPECT_EQ(one.bounds().inq_min().x, 3.0);
    EXPECT_EQ(one.bounds().inq_min().y, 4.0);
    EXPECT_EQ(one.bounds().inq_max().x, 3.0);
    EXPECT_EQ(one.bounds().inq_max().y, 4.0);
    one.add_point(Vector2(-1, 9));
    one.add_point(Vector2(5, 6));
    EXPECT_EQ(one.bounds().inq_min().x, -1.0);
    EXPECT_EQ(one.bounds().inq_min().y, 4.0);
    EXPECT_EQ(one.bounds().inq_max().x, 5.0);
    EXPECT_EQ(one.bounds().inq_max().y, 9.0);
}

// Unlike a held key, a note at frame 5 leaves frame 6 without a cell, and the key reports its
// own-frame mode as the only one allowed.
TEST(NotesColumn, NotesCoverTheirOwnFrame) {
    SheetTrack<NotesSubColumn> s;
    EXPECT_EQ(s.track->type_code(), 6);
    EXPECT_EQ(QORString(*s.track->name()), QORString("Notes"));
    KeyCell* k = s.track->make_key_at(5);
    EXPECT_STREQ(k->class_name(), "NotesKeyCell");
    EXPECT_EQ(k->mode(), kKeyOwnFrame);
    EXPECT_FALSE(k->allows_interpolation(kKeyInterpolate));
    EXPECT_FALSE(k->allows_interpolation(kKeyHold));
    EXPECT_TRUE(k->allows_interpolation(kKeyOwnFrame));
    EXPECT_EQ(s.track->cell_at(5), k);
    EXPECT_EQ(s.track->cell_at(6), nullptr);
}

// Guards against a new key copying what its frame showed. Notes normally cover one frame, so the
// first key is forced to hold to give frame 6 something that could be copied.
TEST(NotesColumn, ANewKeyStartsWithAnEmptyNote) {
    SheetTrack<NotesSubColumn> s;
    KeyCell* k = s.track->make_key_at(5);
    k->stored_data()->set_label("Look here");
    // Change the key into a held one so that frame 6 shows the note.
    k->set_interpolation_mode(kKeyHold);
    ASSERT_NE(s.track->cell_at(6), nullptr);
    KeyCell* next = s.track->make_key_at(6);
    // The label must exist, not merely be absent, since it is dereferenced next.
    ASSERT_NE(next->stored_data()->label(), nullptr);
    EXPECT_EQ(QORString(*next->stored_data()->label()), QORString(""));
}

// A notes track with two lines of points, free of any sheet.
std::unique_ptr<NotesSubColumn> notes_with_lines() {
    auto t = std::make_unique<NotesSubColumn>();
    t->make_header_cells();
    t->make_key_at(2)->stored_data()->set_label("pan starts");
    auto* a = new ScribbleLine(QORColour(1.0, 0.0, 0.0, 1.0, false));
    a->add_point(Vector2(1, 2));
    a->add_point(Vector2(3, 4));
    // The two lines differ in colour and number of points, so a test can tell head from tail after
    // copying or reading.
    auto* b = new ScribbleLine(QORColour(0.0, 0.0, 1.0, 1.0, false));
    b->add_point(Vector2(-5, 0.5));
    // The track takes over the lines and their points; the callers delete only the track.
    t->add_scribble(a);
    t->add_scribble(b);
    return t;
}

TEST(NotesColumn, ClonesShareNothing) {
    std::unique_ptr<NotesSubColumn> t = notes_with_lines();
    std::unique_ptr<SubColumn> copy(t->clone());
    auto* c = dynamic_cast<NotesSubColumn*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->scribbles().count(), 2);
    const auto* la = static_cast<ScribbleLine*>(t->scribbles().head()->object());
    const auto* lc = static_cast<ScribbleLine*>(c->scribbles().head()->object());
    EXPECT_NE(la, lc);
    // New line objects are not enough: the points inside must be copies too, or both tracks would
    // free the same ones.
    EXPECT_NE(la->points().head()->object(), lc->points().head()->object());
    EXPECT_EQ(lc->points().count(), 2);
    EXPECT_NEAR(lc->colour().red(), 1.0, 1e-6);
    EXPECT_NE(t->keys().head(), c->keys().head());
    // The source goes first; the copy must stand on its own.
    t.reset();
    // Reads through the copy after the source and its points are gone; a shared point would be
    // freed memory by now.
    EXPECT_EQ(static_cast<const Vector2*>(lc->points().tail()->object())->y, 4.0);
}

TEST(NotesColumn, RoundTripsInBothCodecs) {
    std::unique_ptr<NotesSubColumn> t = notes_with_lines();
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, t.get());
        auto back = roundtrip::read_object<NotesSubColumn>(bytes);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        ASSERT_EQ(back.object->scribbles().count(), 2);
        // The tail is the blue line with the single point (-5, 0.5), so this also shows that the
        // order of the lines is kept.
        const auto* line = static_cast<ScribbleLine*>(back.object->scribbles().tail()->object());
        EXPECT_EQ(line->points().count(), 1);
        EXPECT_EQ(line->bounds().inq_min().x, -5.0);
        EXPECT_NEAR(line->colour().blue(), 1.0, 1e-6);
        EXPECT_EQ(line->glyph(), nullptr);
        EXPECT_EQ(QORString(*back.object->keys().head()->stored_data()->label()), QORString("pan starts"));
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
    }
}

// Any prefix that lacks real content must give an error or no object. The loop tries every third
// length, starting at one byte.
TEST(NotesColumn, CutStreamsFailWithoutLeavingAnythingBehind) {
    std::unique_ptr<NotesSubColumn> t = notes_with_lines();
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, t.get());
        // A binary stream may lack its closing braces.
        const size_t end = binary ? bytes.find_last_not_of('}') + 1 : bytes.size() - 1;
        // The bound itself is left out. For a binary stream ending in "ab}}" the last byte that is
        // not a brace is the b, the bound lies just after it, and so the longest prefix tried
        // still lacks the b.
        for (size_t cut = 1; cut < end; cut += 3) {
            auto back = roundtrip::read_object<NotesSubColumn>(bytes.substr(0, cut));
            EXPECT_TRUE(back.error != 0 || back.object == nullptr) << cut << " " << binary;
        }
    }
}

// A line whose stored points are not all fresh points of its own.
class BadLine : public ScribbleLine {
public:
    // The real class name goes into the stream, so the reader creates a plain ScribbleLine and
    // runs its own checks.
    void store_class_name(QOROStream& out) const override { qor_write_plain(out, "ScribbleLine"); }
    // Goes straight to QORObject and then writes the colour and the list itself. The order has to
    // stay the one in which a ScribbleLine reads its parts, or the load would fail for the wrong
    // reason.
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out.store(colour());
        out << static_cast<const QORObject*>(&list);
    }
    // Holds objects from the test's stack, some of them twice, so it must not delete its elements.
    QORLinkedList list{false};
};

// The same device one level up: the track part is written as usual, followed by a list of lines
// that may hold anything.
class BadNotes : public NotesSubColumn {
public:
    void store_class_name(QOROStream& out) const override { qor_write_plain(out, "NotesSubColumn"); }
    void storer(QOROStream& out) const override {
        SubColumn::storer(out);
        out.store(lines);
    }
    QORLinkedList lines{false};
};

TEST(NotesColumn, ListsThatWouldBeFreedTwiceAreRefused) {
    // The same point twice in one line; a point shared by two lines; a list
    // holding something else; the same line twice in the track.
    Vector2 point(1, 1);
    QORString stranger("not a point");
    BadLine twice, shared_a, shared_b, foreign;
    twice.list.append(&point);
    twice.list.append(&point);
    shared_a.list.append(&point);
    shared_b.list.append(&point);
    foreign.list.append(&stranger);
    // Each row breaks one rule. A line such as shared_a is sound by itself, having one proper
    // point; it is the second use of the point or of the line that must be refused.
    const struct {
        const char* what;
        std::vector<QORObject*> lines;
    } rows[] = {
        {"repeated point", {&twice}},
        {"shared point", {&shared_a, &shared_b}},
        {"foreign element", {&foreign}},
        {"repeated line", {&shared_a, &shared_a}},
        {"not a line", {&stranger}},
    };
    for (const auto& r : rows) {
        BadNotes bad;
        for (QORObject* ob : r.lines) bad.lines.append(ob);
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<NotesSubColumn>(binary, &bad);
            EXPECT_NE(back.error, 0) << r.what << " " << binary;
        }
    }
}

}  // namespace
