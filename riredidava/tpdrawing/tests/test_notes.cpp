/*
 * Checks drawing notes and their arrows, first as streamed objects and then as members kept beside
 * a drawing. The stream tests write containers in text and binary form, read them back and
 * compare, using either real objects or records composed by hand to pin down the stored layout. A
 * dirty flag runs through all of this: a change sets it and passes it upwards, and a successful
 * store or save clears it. The later tests go through DrawingAnnotations, where a second object
 * opened on the same path shows what really reached the disk.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../../../qorlib/tests/fake_streams.h"
#include "DrawingAnnotations.h"
#include "DrawingMemberPath.h"
#include "DrawingNotes.h"
#include "StreamRoundTrip.h"
#include "drawing_dir.h"

namespace {
// The printed form with numbers as the stream would receive them.
std::string printed(const QORObject& ob) {
    fake::OStream out;
    ob.print_on(out);
    std::string s;
    for (const fake::Token& t : out.tokens) {
        // Characters are taken as they are and doubles are cut to whole numbers, so 5.0 prints as
        // "5" and not as the "5.000000" that to_string would give. Test values therefore need to
        // be whole.
        if (auto* c = std::get_if<fake::Chars>(&t)) s += c->bytes;
        else if (auto* d = std::get_if<double>(&t)) s += std::to_string(static_cast<int>(*d));
        else if (auto* i = std::get_if<int>(&t)) s += std::to_string(*i);
    }
    return s;
}

// The caller owns the container. The order matters to the tests: the note without arrows comes
// first, the one with two arrows second.
NoteContainer* two_notes() {
    auto* c = new NoteContainer;
    auto* bare = new Note(Vector2(1, 2), QORString("bare"));
    auto* pointed = new Note(Vector2(3, 4), QORString("look here"));
    pointed->add_arrow(new Arrow(Vector2(5, 6)));
    pointed->add_arrow(new Arrow(Vector2(7, 8)));
    c->add_note(bare);
    c->add_note(pointed);
    return c;
}

// A container list written by hand: a null entry, then a note without arrows.
std::string hand_written(bool binary) {
    // A note is stored as position, text and arrow list, in that order. An empty list is nothing
    // more than the count 0.
    roundtrip::Record note(Note::descriptor(), [](QOROStream& o) {
        o.store(Vector2(9, 10));
        o.store(QORString("n"));
        o.store(roundtrip::Record(ArrowPtrESList::descriptor(), [](QOROStream& l) { l << 0; }));
    });
    roundtrip::Record list(NotePtrESList::descriptor(), [&](QOROStream& o) {
        // The count 2 comes first, then one flag per entry: 0 for the null entry, with no object
        // after it, and 1 for the note, whose object follows on the next line.
        o << 2 << 0 << 1;
        // The cast selects the inserter for object pointers, which stores the record as an object
        // of its own.
        o << static_cast<const QORObject*>(&note);
    });
    roundtrip::Record container(NoteContainer::descriptor(), [&](QOROStream& o) { o.store(list); });
    return roundtrip::write_object(binary, &container);
}
}  // namespace

TEST(DrawingNotes, RoundTripInBothCodecs) {
    std::unique_ptr<NoteContainer> c(two_notes());
    // Adding the notes has already marked the new container dirty.
    EXPECT_TRUE(c->is_dirty());
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, c.get());
        EXPECT_FALSE(c->is_dirty()) << "storing clears the flag";
        auto back = roundtrip::read_object<NoteContainer>(bytes);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->notes().count(), 2);
        const Note* first = back.object->notes().first()->ptr;
        // Entries come back in the order they were added, so the second is the note with the
        // arrows.
        const Note* second = NotePtrESList::next_of(back.object->notes().first())->ptr;
        EXPECT_EQ(first->text(), "bare");
        EXPECT_EQ(first->arrows().count(), 0);
        EXPECT_EQ(second->position().x, 3);
        ASSERT_EQ(second->arrows().count(), 2);
        EXPECT_EQ(second->arrows().first()->ptr->position().y, 6);
        // Storing the object just read must give the same bytes again, which also covers fields
        // not compared one by one above.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
        // Storing cleared the flag, so it is set again. Otherwise the check in the second pass
        // would hold without proving anything.
        c->set_dirty(true);
    }
    DrawRefs r(QORString("sheet 12"));
    auto back = roundtrip::round_trip<DrawRefs>(true, &r);
    ASSERT_TRUE(back.object);
    EXPECT_EQ(back.object->text(), "sheet 12");
}

TEST(DrawingNotes, StoredFormWithNullEntryAndEmptyArrowList) {
    for (bool binary : {false, true}) {
        auto back = roundtrip::read_object<NoteContainer>(hand_written(binary));
        ASSERT_TRUE(back.object);
        // The null entry keeps its place and counts as one of the two, so code walking the list
        // has to expect a null ptr.
        ASSERT_EQ(back.object->notes().count(), 2);
        EXPECT_EQ(back.object->notes().first()->ptr, nullptr);
        const Note* n = NotePtrESList::next_of(back.object->notes().first())->ptr;
        ASSERT_TRUE(n);
        EXPECT_EQ(n->text(), "n");
        EXPECT_EQ(n->arrows().count(), 0);
        // And written back in the same form.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), hand_written(binary));
    }
}

TEST(DrawingNotes, ChangesReachTheDrawing) {
    // The temporary owner lives until the end of the full expression, long enough for
    // write_object. Going through the stream gives a container that starts out clean, unlike the
    // one from two_notes.
    auto back = roundtrip::read_object<NoteContainer>(roundtrip::write_object(true, std::unique_ptr<NoteContainer>(two_notes()).get()));
    ASSERT_TRUE(back.object);
    DirtyableOb drawing;
    back.object->add_dependant(&drawing);
    EXPECT_FALSE(back.object->is_dirty());
    const Note* pointed = NotePtrESList::next_of(back.object->notes().first())->ptr;
    // Only the innermost object is changed. The flag has to climb from arrow to note to container
    // and on to the dependant drawing, so the links between them must have been restored by
    // reading.
    pointed->arrows().first()->ptr->set_dirty(true);
    EXPECT_TRUE(pointed->is_dirty());
    EXPECT_TRUE(back.object->is_dirty());
    EXPECT_TRUE(drawing.is_dirty());
}

TEST(DrawingNotes, WatchersHearTheContainer) {
    struct Counting : NoteWatcher {
        int set = 0, cleared = 0;
        void notes_dirty_changed(NoteContainer&, bool dirty) override { (dirty ? set : cleared) += 1; }
    } w;
    // The watcher is registered by address and hears every container, so it has to be removed
    // before w goes out of scope.
    add_note_watcher(&w);
    NoteContainer c;
    c.add_note(new Note(Vector2(), QORString("x")));
    // Adding the note counted one set and this counts one cleared. The change after removal must
    // leave both at 1.
    c.set_dirty(false);
    remove_note_watcher(&w);
    c.set_dirty(true);
    EXPECT_EQ(w.set, 1);
    EXPECT_EQ(w.cleared, 1);
}

TEST(DrawingNotes, PrintedForms) {
    Arrow a(Vector2(5, 6));
    EXPECT_EQ(printed(a), "Arrow -> pos = (5, 6) \n");
    Note n(Vector2(1, 2), QORString("hi"));
    n.add_arrow(new Arrow(Vector2(3, 4)));
    EXPECT_EQ(printed(n), "Note -> Pos = (1, 2) my_text = hi\nArrows: \nPtr to : Arrow -> pos = (3, 4) \n");
    // A null entry prints as "NULL " without a line break, and the "Arrows: " heading appears even
    // when the list is empty.
    auto back = roundtrip::read_object<NoteContainer>(hand_written(true));
    ASSERT_TRUE(back.object);
    EXPECT_EQ(printed(*back.object),
              "NoteContainer -> NULL Ptr to : Note -> Pos = (9, 10) my_text = n\nArrows: \n");
}

TEST(DrawingNotes, DamagedStreamsGiveNoObject) {
    const std::string good = hand_written(false);
    // The function writes only the body of the note list, while the records around it stay well
    // formed, so a failure can come only from that body.
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> list;
    };
    const std::vector<Case> cases = {
        {"negative count", [](QOROStream& o) { o << -1; }},
        {"count beyond the entries", [](QOROStream& o) { o << 3 << 0; }},
        {"flag other than 0 or 1", [](QOROStream& o) { o << 1 << 7; }},
        {"entry of another class", [](QOROStream& o) {
             // Count and flag are valid here, but the object that follows is a DrawRefs where a
             // Note is expected.
             o << 1 << 1;
             DrawRefs r(QORString("x"));
             o << static_cast<const QORObject*>(&r);
         }},
    };
    for (const Case& c : cases) {
        roundtrip::Record list(NotePtrESList::descriptor(), c.list);
        roundtrip::Record container(NoteContainer::descriptor(), [&](QOROStream& o) { o.store(list); });
        for (bool binary : {false, true}) {
            auto back = roundtrip::read_object<NoteContainer>(roundtrip::write_object(binary, &container));
            // A bad list inside must fail the whole container: no partly filled object comes back,
            // and the error is set.
            EXPECT_FALSE(back.object) << c.what;
            EXPECT_NE(back.error, 0) << c.what;
        }
    }
    // A shared arrow is listed twice but owned once.
    roundtrip::Record shared(Note::descriptor(), [](QOROStream& o) {
        o.store(Vector2(0, 0));
        o.store(QORString("s"));
        o.store(roundtrip::Record(ArrowPtrESList::descriptor(), [](QOROStream& l) {
            Arrow a(Vector2(1, 1));
            // The count 2 is followed by flag 1 and the same address twice.
            l << 2 << 1 << static_cast<const QORObject*>(&a) << 1 << static_cast<const QORObject*>(&a);
        }));
    });
    for (bool binary : {false, true}) {
        // The note is destroyed at the end of each pass, so an arrow owned twice would be deleted
        // twice there.
        auto back = roundtrip::read_object<Note>(roundtrip::write_object(binary, &shared));
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.object->arrows().count(), 2);
    }
}

TEST(AnnotatedDrawing, NotesOnDemandAndMissingMembers) {
    test_dirs::Drawing d("plain");
    DirtyableOb drawing;
    DrawingAnnotations a(d.path, &drawing);
    EXPECT_EQ(a.notes(), nullptr);
    EXPECT_EQ(a.reference(), nullptr);
    // Creating the empty container attaches it to the drawing but leaves both clean. Merely asking
    // for notes must not make a drawing need saving; only the added note does.
    NoteContainer* c = a.notes_on_demand();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->drawing(), &drawing);
    EXPECT_FALSE(c->is_dirty());
    EXPECT_FALSE(drawing.is_dirty());
    c->add_note(new Note(Vector2(1, 1), QORString("fix line")));
    EXPECT_TRUE(c->is_dirty());
    EXPECT_TRUE(drawing.is_dirty());
    EXPECT_TRUE(a.save());
    EXPECT_FALSE(c->is_dirty());

    // A fresh object on the same path has to load from disk. The drawing pointer may be null.
    DrawingAnnotations again(d.path, nullptr);
    ASSERT_TRUE(again.notes());
    EXPECT_EQ(again.notes()->notes().first()->ptr->text(), "fix line");
}

TEST(AnnotatedDrawing, DamagedNotesAreReplacedOnDemand) {
    test_dirs::Drawing d("damaged");
    std::ofstream(drawing_member_path(d.path, ".mkp").c_str()) << "@QOR-ASCII:161 garbage";
    DrawingAnnotations a(d.path, nullptr);
    // Unreadable notes look the same as missing ones to notes(), but load_notes reports the
    // failure. On demand an empty container takes their place.
    EXPECT_FALSE(a.load_notes());
    EXPECT_EQ(a.notes(), nullptr);
    NoteContainer* c = a.notes_on_demand();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->notes().count(), 0);
}

TEST(AnnotatedDrawing, MovingWritesMembersAtTheNewPath) {
    test_dirs::Drawing from("from");
    test_dirs::Drawing to("to");
    {
        DrawingAnnotations a(from.path, nullptr);
        a.notes_on_demand()->add_note(new Note(Vector2(), QORString("moved")));
        ASSERT_TRUE(a.save());
        DrawRefs r(QORString("ref text"));
        // The reference is written straight to its member file. The stream is closed before the
        // next object opens the path, so that the bytes are on disk.
        BinaryOStream out(drawing_member_path(from.path, ".ref").c_str());
        out << static_cast<const QORObject*>(&r);
        out.close();
    }
    DrawingAnnotations b(from.path, nullptr);
    // Neither notes nor reference has been asked for through b before the move, so moving and
    // saving must carry over members the caller never touched.
    b.move_to(to.path);
    EXPECT_EQ(b.path(), to.path);
    ASSERT_TRUE(b.save());
    DrawingAnnotations c(to.path, nullptr);
    ASSERT_TRUE(c.notes());
    EXPECT_EQ(c.notes()->notes().first()->ptr->text(), "moved");
    ASSERT_TRUE(c.reference());
    EXPECT_EQ(c.reference()->text(), "ref text");
}

TEST(AnnotatedDrawing, CopyingTakesTheAnnotationMembers) {
    test_dirs::Drawing from("cfrom");
    test_dirs::Drawing to("cto");
    DrawingAnnotations a(from.path, nullptr);
    a.notes_on_demand()->add_note(new Note(Vector2(), QORString("copied")));
    ASSERT_TRUE(a.save());
    // The source has no .ref member, and the result is still 0: a missing member does not count as
    // a failed copy.
    EXPECT_EQ(copy_annotation_members(from.path, to.path), 0);
    DrawingAnnotations c(to.path, nullptr);
    ASSERT_TRUE(c.notes());
    EXPECT_EQ(c.reference(), nullptr);
    // A failed write leaves the old member and reports it.
    std::filesystem::remove_all(std::string(to.path.c_str()) + ".drw");
    // The notes were loaded before the folder was removed. Marking them dirty gives save something
    // to write, and after the failure the flag stays set, so the change is not taken for stored.
    c.notes()->set_dirty(true);
    EXPECT_FALSE(c.save());
    EXPECT_TRUE(c.notes()->is_dirty());
}
