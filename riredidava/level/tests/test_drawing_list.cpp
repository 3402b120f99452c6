/*
 * Checks a list of drawings against test drawings written into the fixture's folder. Names and
 * model lists are stored on disk first, the list is built from the paths and edited, and then the
 * list, the files or both are compared with what is expected. The list deals in ids, while the
 * drawings sit in a shared provider that counts references, so some checks compare a count before
 * and after a call. Questions to the user are answered by a scripted resolver. The last test needs
 * no level and streams an array of null drawing pointers.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeManager.h"
#include "DrawingList.h"
#include "DrawingListNameSource.h"
#include "DrawingPtrDArray.h"
#include "StreamRoundTrip.h"
#include "LevelAttributes.h"
#include "level_fixture.h"

namespace {
using level_test::LevelTest;
using level_test::ScriptedResolver;
using level_test::text_of;

class LevelDrawings : public LevelTest {
protected:
    // A level of drawings with the given names, in that order.
    std::unique_ptr<DrawingList> level(const std::vector<std::string>& names) {
        QORStringList paths;
        for (const std::string& n : names) {
            const QORString p = drawing(n);
            QORFileReference ref(p, 0, false);
            // The name is stored with the drawing before from_paths runs, so the list finds it in
            // place.
            EXPECT_EQ(store_text_attribute(ref, name_key(), n.c_str()), 0);
            paths.add(p);
        }
        return std::unique_ptr<DrawingList>(DrawingList::from_paths(paths, 0));
    }
    std::vector<std::string> names(const DrawingList& l) {
        std::vector<std::string> out;
        for (int i = 0; i < l.count(); ++i) out.push_back(l.name_at(i).c_str());
        return out;
    }
};

TEST_F(LevelDrawings, IdsAndEdits) {
    QORStringList paths;
    paths.add(drawing("L 1"));
    paths.add(path("gone.drw"));  // no drawing there: left out
    paths.add(drawing("L 2"));
    std::unique_ptr<DrawingList> l(DrawingList::from_paths(paths, 4));
    ASSERT_EQ(l->count(), 2);
    // The valid indexes are 0 and 1 here, so -1 and 2 are the nearest ones outside on either side.
    for (int i : {-1, 2}) EXPECT_EQ(l->id_at(i), -1) << i;
    EXPECT_EQ(l->find_by_id(l->id_at(1)), 1);
    EXPECT_EQ(l->find_by_id(12345), -1);
    // The 4 handed to from_paths shows up in the drawing's own flags. Each lock needs its unlock,
    // also when it only serves a check.
    EXPECT_EQ(static_cast<level_test::Drawing*>(lock_drawing(l->id_at(0)))->flags_ & 4, 4);
    unlock_drawing(l->id_at(0));

    EXPECT_FALSE(l->is_dirty());
    l->set_at(0, l->id_at(0));
    EXPECT_FALSE(l->is_dirty()) << "the same id is no change";
    l->set_at(5, 7);
    EXPECT_FALSE(l->is_dirty()) << "outside the list";
    // The id is read before take_out, since afterwards index 0 names the other drawing.
    const int first = l->id_at(0);
    l->take_out(0);
    EXPECT_TRUE(l->is_dirty());
    EXPECT_EQ(l->count(), 1);
    EXPECT_EQ(l->removed_count(), 1);
    l->insert(0, first);
    EXPECT_EQ(l->id_at(0), first);
    // Outside the list an insert goes to the nearer end: no gap of made-up ids.
    l->insert(9, 77);
    // The list goes from first, L 2 to first, L 2, 77 and then to 78, first, L 2, 77, hence four
    // entries with 77 at index 3.
    l->insert(-3, 78);
    EXPECT_EQ(l->count(), 4);
    EXPECT_EQ(l->id_at(3), 77);
    EXPECT_EQ(l->id_at(0), 78);
    // The higher index goes first: taking out 0 before 3 would move 77 to index 2 and leave it in
    // the list. Both made-up ids must be gone before release_all below.
    l->take_out(3);
    l->take_out(0);

    // The manager is declared before the lists that point to it, so it is destroyed after them.
    ChangeManager cm(4);
    DrawingList recorded(&cm);
    recorded.insert(0, first);
    EXPECT_TRUE(cm.is_recording()) << "a list with a recorder files its dirty state";
    const DrawingList copy(recorded);
    EXPECT_EQ(copy.change_manager(), &cm);
    EXPECT_EQ(copy.id_at(0), first);
    EXPECT_EQ(copy.removed_count(), 0);

    // The count depends on the steps above, so only the difference is checked: release_all gives
    // back one reference, although this id was taken out and inserted again.
    const int refs = drawing_provider().entry_at(first)->refs();
    l->release_all();
    EXPECT_EQ(drawing_provider().entry_at(first)->refs(), refs - 1);
}

TEST_F(LevelDrawings, NamesAndNaturalOrder) {
    auto l = level({"L 10", "L 2", "L 1a", "L 1", "l 01b"});
    l->sort_by_name();
    // Digit runs compare by value, so 2 comes before 10, and 01 equals 1. "L 1a" and "l 01b" are
    // then decided by a against b, with case ignored.
    EXPECT_EQ(names(*l), (std::vector<std::string>{"L 1", "L 1a", "l 01b", "L 2", "L 10"}));
    EXPECT_TRUE(l->is_dirty());
    EXPECT_EQ(l->find_by_name("L 2"), 3);
    // A name that is not found gives the count, not -1 as find_by_id does, so callers must compare
    // with count().
    EXPECT_EQ(l->find_by_name("L 3"), l->count());
    // The result is the first index whose name fails the test: "L 1" has 3 characters and passes,
    // "L 1a" has 4 and is rejected at index 1.
    EXPECT_EQ(l->find_first_rejected([](const QORString& n) { return n.length() < 4; }), 1);
    EXPECT_EQ(l->find_first_rejected([](const QORString&) { return true; }), l->count());

    EXPECT_EQ(l->set_name_at(4, "L 11"), 0);
    EXPECT_EQ(l->name_at(4), "L 11");
    // The rename changes the stored name only; the drawing is still found under its old path, L
    // 10.drw.
    QORFileReference saved(path("L 10.drw"), 0, false);
    saved.revert();
    EXPECT_EQ(saved.lookup_attribute(name_key()), "L 11") << "the new name is on disk";
    EXPECT_EQ(l->name_at(9), "");
    const DrawingListNameSource source(l.get());
    EXPECT_EQ(source.count(), 5);
    EXPECT_EQ(source.name_at(0), "L 1");
    EXPECT_EQ(source.name_at(5), "");

    // A drawing the provider no longer holds sorts by the name "[Missing]".
    auto gone = level({"b"});
    // The id must be saved before release_all gives up the last reference, as it is then put into
    // the other list as a lost drawing.
    const int lost = gone->id_at(0);
    gone->release_all();
    l->insert(0, lost);
    // The two lookups differ for a lost drawing: name_at gives an empty string, while find_by_name
    // matches the placeholder.
    EXPECT_EQ(l->name_at(0), "");
    EXPECT_EQ(drawing_name(lost), "[Missing]");
    EXPECT_EQ(l->find_by_name("[Missing]"), 0);
}

TEST_F(LevelDrawings, AddingDrawings) {
    auto l = level({"L 1"});
    const QORString folder_path(folder.path.c_str());
    for (const char* refused : {"", "..", "a\tb"}) {
        EXPECT_FALSE(l->add_new_drawing(0, refused, folder_path)) << refused;
    }
    EXPECT_FALSE(l->add_new_drawing(0, "L 2", folder_path)) << "nothing there to load";
    EXPECT_FALSE(l->add_drawing(0, "L 2", path("nowhere.drw")));
    EXPECT_EQ(l->count(), 1);
    // The failed add did register the path, so an id exists; what must not remain is a reference
    // to it.
    const int nowhere = drawing_id_if_registered(path("nowhere.drw"));
    ASSERT_GE(nowhere, 0);
    EXPECT_EQ(drawing_provider().entry_at(nowhere)->refs(), 0) << "a failed add keeps no reference";

    const QORString p = drawing("scan");
    // Index 1 equals the count, so this appends. The given name replaces the one stored for
    // scan.drw, in the list and on disk.
    ASSERT_TRUE(l->add_drawing(1, "L 2", p));
    EXPECT_EQ(names(*l), (std::vector<std::string>{"L 1", "L 2"}));
    ProvidedDrawing* d = lock_drawing(l->id_at(1));
    ASSERT_TRUE(d);
    EXPECT_EQ(static_cast<level_test::Drawing*>(d)->flags_ & 1, 1);
    unlock_drawing(l->id_at(1));
    QORFileReference saved(p, 0, false);
    saved.revert();
    EXPECT_EQ(saved.lookup_attribute(name_key()), "L 2");
}

TEST_F(LevelDrawings, ReplacingAModel) {
    auto l = level({"a", "b", "c"});
    const QORString gone = path("gone.crm"), kept = path("kept.crm"), fresh = path("fresh.crm");
    // The lost model is listed by a and c but not by b, so b shows that other lists are left
    // alone.
    set_list(path("a.drw"), models_key(), {gone, kept});
    set_list(path("b.drw"), models_key(), {kept});
    set_list(path("c.drw"), models_key(), {gone});

    std::vector<std::pair<std::string, std::string>> asked;
    // A null answer stands for cancel. The resolver notes each question in asked, and one question
    // is expected although two drawings list the model.
    install_file_replacement_resolver(new ScriptedResolver({nullptr}, &asked));
    bool cancelled = false;
    l->replace_model(gone, &cancelled);
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, "Replace model");
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("drawpal/ModelNotFound", MessageText(gone)).text.c_str());
    EXPECT_EQ(alerts.titles[0], text_of("drawpal/LostModel"));
    EXPECT_EQ(list_paths(path("a.drw"), models_key()), (std::vector<std::string>{gone.c_str(), kept.c_str()}));

    // A single answer serves both a and c. In a, the replacement takes the place of the lost
    // model, ahead of kept, so the order of the list holds.
    install_file_replacement_resolver(new ScriptedResolver({fresh.c_str()}, &asked));
    const QORFileReference taken = l->replace_model(gone, &cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(taken.local_path(), fresh);
    EXPECT_EQ(list_paths(path("a.drw"), models_key()), (std::vector<std::string>{fresh.c_str(), kept.c_str()}));
    EXPECT_EQ(list_paths(path("b.drw"), models_key()), (std::vector<std::string>{kept.c_str()}));
    EXPECT_EQ(list_paths(path("c.drw"), models_key()), (std::vector<std::string>{fresh.c_str()}));
}

TEST_F(LevelDrawings, FindingReferenceDrawings) {
    auto l = level({"a", "b"});
    // Folders are made for m.crm and fresh.crm only, so gone.crm is the model that cannot be
    // found.
    std::filesystem::create_directories(folder.file("m.crm"));
    const QORString model = path("m.crm"), gone = path("gone.crm"), fresh = path("fresh.crm");
    std::filesystem::create_directories(folder.file("fresh.crm"));
    set_list(path("a.drw"), models_key(), {model, gone});
    set_list(path("b.drw"), models_key(), {model});
    const QORString ref_here = drawing("ref1"), ref_gone = path("ref2.drw"), ref_new = drawing("ref3");
    set_list(model, drawings_key(), {ref_here, ref_gone});
    // ref4.drw is never created, so taking fresh.crm as the replacement brings up one more lost
    // drawing and uses the third answer.
    set_list(fresh, drawings_key(), {path("ref4.drw")});

    struct Case {
        const char* name;
        std::deque<const char*> answers;
        bool cancelled;
        bool replaced;
        std::vector<std::string> model_drawings;
    };
    const std::vector<Case> cases = {
        // The model's lost drawing is found; the lost model is replaced; the
        // replacement's lost drawing is left as it is (empty answer).
        {"answered", {ref_new.c_str(), fresh.c_str(), ""}, false, true, {ref_here.c_str(), ref_new.c_str()}},
        {"cancelled at once", {nullptr}, true, false, {ref_here.c_str(), ref_gone.c_str()}},
    };
    for (const Case& c : cases) {
        // An answered round rewrites both lists, so they are set back before each case. The list
        // of fresh.crm needs no reset, as its question gets an empty answer.
        set_list(model, drawings_key(), {ref_here, ref_gone});
        set_list(path("a.drw"), models_key(), {model, gone});
        std::vector<std::pair<std::string, std::string>> asked;
        install_file_replacement_resolver(new ScriptedResolver(c.answers, &asked));
        bool replaced = false;
        // The return value is true when the user cancelled, not when the search succeeded.
        EXPECT_EQ(l->find_reference_drawings(&replaced), c.cancelled) << c.name;
        EXPECT_EQ(replaced, c.replaced) << c.name;
        EXPECT_EQ(list_paths(model, drawings_key()), c.model_drawings) << c.name;
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0], std::make_pair(std::string(ref_gone.c_str()), std::string("Find reference drawing")));
    }
}

}  // namespace

namespace {

TEST(DrawingPtrDArrayStreams, NullItemsAndCounts) {
    DrawingPtrDArray array(0);
    array.append(nullptr);
    array.append(nullptr);
    EXPECT_EQ(std::string(array.class_name()), "DrawingPtrDArray");
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<DrawingPtrDArray>(binary, &array);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        // Null items are streamed as items and not skipped, so the size stays 2 in text and in
        // binary form.
        EXPECT_EQ(back.object->size, 2);
        EXPECT_EQ((*back.object)[1], nullptr);
    }
    // The record carries the array's own descriptor, so the reader takes it for a DrawingPtrDArray
    // and meets 1 slot but 3 items. It must report an error.
    roundtrip::Record bad(DrawingPtrDArray::descriptor(), [](QOROStream& o) {
        o << 1;
        o << 3;  // more items than slots
    });
    EXPECT_NE(roundtrip::read_object<DrawingPtrDArray>(roundtrip::write_object(true, &bad)).error, 0);
}

}  // namespace
