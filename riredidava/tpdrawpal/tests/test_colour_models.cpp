/*
 * Checks colour-slot templates from file to edit, together with the sets, tables and texts built
 * on them. The file tests write streams of a chosen version or with damaged bytes, read them back,
 * and look at the slots or at the error. The registry tests follow one shared template through its
 * use count, and the edit tests run changes through a ChangeManager, where each commit closes one
 * undo step. Slot sets carry the answers to change queries and the input for name texts. Model
 * tables join a model number and a slot into one code, which the built-in templates rely on too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertHandler.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColourCodes.h"
#include "HeaderIStream.h"
#include "PalTemplateTable.h"
#include "QORMessage.h"
#include "fixture_files.h"
#include "RecordingAlerts.h"

namespace {

// Old layouts: count, then per slot a char, the name and (above 73) the abilities.
void write_old_template(const QORString& path, int version) {
    // Slots 0, 1 and 3 are written and 2 is left out, so that a reader that numbers slots by
    // position instead of by the stored char would be caught.
    write_fixture(path, version, PalTemplate::descriptor(), [version](QOROStream& out) {
        out << 3;
        for (int slot : {0, 1, 3}) {
            out.put(static_cast<char>(slot));
            out.store(QORString(slot == 3 ? "three" : "slot"));
            // Only slot 1 gets paint and no slot gets ink. Version 73 writes no abilities at all,
            // so whatever it shows after reading comes from the reader.
            if (version > 73) out.store(VisAttAbility(slot == 1, false));
        }
    });
}

// The caller owns the result. It is null when nothing was read or the object is of another class.
// The error is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value.
PalTemplate* read_template(const QORString& path) {
    HeaderIStream in(path.c_str());
    QORObject* ob = in.read_object(PalTemplate::descriptor());
    EXPECT_EQ(in.error(), 0);
    return dynamic_cast<PalTemplate*>(ob);
}

class TemplateFiles : public FolderTest {};

// Reads the same three slots as versions 73, 74 and 87 and checks where the abilities begin to
// count. Slot 0 is stored without paint: 74 and 87 give false for it, while 73 has nothing stored
// and gives true.
TEST_F(TemplateFiles, OldLayoutsByVersion) {
    struct Case {
        int version;
        bool old_name;
        bool slot1_paint;
    } cases[] = {{73, true, true}, {74, false, true}, {87, false, true}};
    for (const Case& c : cases) {
        const QORString p = path("t" + std::to_string(c.version) + ".nam");
        write_old_template(p, c.version);
        // The version 73 file is also renamed to the class name ColModColourNames, so the reader
        // has to accept that name for a PalTemplate as well.
        if (c.old_name) {
            std::string text = read_text(p);
            const auto at = text.find("PalTemplate");
            ASSERT_NE(at, std::string::npos);
            // 11 is the length of "PalTemplate". The new name is longer, so the text grows and is
            // written back whole.
            text.replace(at, 11, "ColModColourNames");
            write_text(p, text);
        }
        std::unique_ptr<PalTemplate> t(read_template(p));
        ASSERT_TRUE(t) << c.version;
        EXPECT_TRUE(t->has_slot(0) && t->has_slot(1) && t->has_slot(3) && !t->has_slot(2));
        EXPECT_EQ(t->inq_info(3).name(), "three");
        // Below 74 every slot may be used in both layers.
        EXPECT_EQ(t->inq_info(1).ability(), c.version <= 73 ? VisAttAbility(true, true) : VisAttAbility(true, false));
        EXPECT_EQ(t->inq_info(0).ability().paint, c.version <= 73);
        // The lowest gap is returned: with 0, 1 and 3 taken that is 2.
        EXPECT_EQ(t->inq_free_slot(), 2);
        // A slot that is not there gives an error entry with no abilities instead of failing.
        EXPECT_EQ(t->inq_info(9).name(), "***ERROR***");
        EXPECT_EQ(t->inq_info(9).ability(), VisAttAbility(false, false));
    }
}

TEST_F(TemplateFiles, WriterMirrorsTheNewestReader) {
    PalTemplate t;
    // The two remainders run through all four ability pairs: 0 has both, 1 has neither, 2 only the
    // first and 3 only the second.
    for (int i = 0; i < 256; ++i) t.put_info(i, PalLColInfo(QORString(i, 0), VisAttAbility(i % 2 == 0, i % 3 == 0)));
    ASSERT_EQ(save_template(t, path("ref_mod.nam")), 0);
    std::unique_ptr<PalTemplate> back(read_template(path("ref_mod.nam")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->slots().count(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(back->inq_info(i), t.inq_info(i)) << i;
    // With all 256 slots taken there is no free one, which is reported as -1.
    EXPECT_EQ(back->inq_free_slot(), -1);
}

TEST_F(TemplateFiles, HostileSlotDictionariesAreRefused) {
    // A bucket count of 0, and a key that is no slot number.
    struct Case {
        long buckets;
        int key;
    } cases[] = {{0, 1}, {1, 300}, {1, -1}};
    for (const Case& c : cases) {
        const QORString p = path("bad.nam");
        // The body is one nested dictionary object, written by a second FixtureRecord so that its
        // numbers can be wrong. With 0 buckets the body stops after that number; otherwise one
        // entry follows, whose key 300 or -1 lies outside the slots 0 to 255.
        write_fixture(p, 88, PalTemplate::descriptor(), [&c](QOROStream& out) {
            FixtureRecord dict(intPalLColInfoDict::descriptor(), [&c](QOROStream& o) {
                o << c.buckets;
                if (c.buckets > 0) {
                    o << 1 << c.key;
                    o.store(PalLColInfo("x", VisAttAbility(true, true)));
                }
            });
            out << static_cast<const QORObject*>(&dict);
        });
        HeaderIStream in(p.c_str());
        QORObject* ob = in.read_object(PalTemplate::descriptor());
        // A refusal has two sides: the stream carries an error, and the caller gets no half-built
        // template.
        EXPECT_NE(in.error(), 0) << c.buckets << " " << c.key;
        EXPECT_EQ(ob, nullptr);
    }
}

class TemplateRegistry : public FolderTest {};

// A path ending in ".crm" gets the template's file name added, joined with a backslash where the
// path uses them. The ending is matched by case, so "m.CRM" comes back unchanged, and so does a
// path that already names the file.
TEST_F(TemplateRegistry, PathOfModel) {
    const QORString crm = path("m.crm");
    EXPECT_EQ(template_path_of_model(crm), crm + "/ref_mod.nam");
    EXPECT_EQ(template_path_of_model("C:\\models\\m.crm"), "C:\\models\\m.crm\\ref_mod.nam");
    EXPECT_EQ(template_path_of_model("/x/m.CRM"), "/x/m.CRM");
    EXPECT_EQ(template_path_of_model("/x/m.crm/ref_mod.nam"), "/x/m.crm/ref_mod.nam");
}

// The first acquire loads the template and settles its manager, dependants and delegate. Later
// ones only add a use and return the same object, so every acquire needs its own release.
TEST_F(TemplateRegistry, SharedByUseCount) {
    std::filesystem::create_directories(dir_ / "a.crm");
    PalTemplate src;
    src.put_info(4, PalLColInfo("four", VisAttAbility(true, true)));
    ASSERT_EQ(save_template(src, path("a.crm/ref_mod.nam")), 0);
    QORFileReference model(path("a.crm"));
    ChangeManager cm1(10), cm2(10);
    DirtyableOb dep;
    PalTemplate* t = acquire_template(model, &cm1, nullptr, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->inq_change_manager(), &cm1);
    // The second caller's manager, dependant and delegate are all ignored, because the template is
    // already registered. The next three checks show each of them left as the first call set it.
    EXPECT_EQ(acquire_template(model, &cm2, &dep, locked_template_delegate()), t);
    EXPECT_EQ(t->inq_change_manager(), &cm1);
    EXPECT_EQ(t->delegate(), nullptr);
    EXPECT_EQ(t->dependants().count(), 0);
    EXPECT_EQ(template_use_count(model), 2);
    release_template(model);
    EXPECT_EQ(template_use_count(model), 1);
    release_template(model);
    EXPECT_EQ(template_use_count(model), 0);
    release_template(model);  // unregistered: nothing
    // A model without a template file and an empty reference both give null, without a use being
    // counted.
    EXPECT_EQ(acquire_template(QORFileReference(path("none.crm"))), nullptr);
    EXPECT_EQ(acquire_template(QORFileReference()), nullptr);
}

// Each case puts other bytes in the template's place. A missing file is no error and stays silent,
// while a file that exists but gives no template raises one alert, even when it is asked for
// again. A successful load ends that silence.
TEST_F(TemplateRegistry, TemplateFilesThatCannotBeReadAreReportedOnce) {
        PalTemplate src;
    src.put_info(4, PalLColInfo("four", VisAttAbility(true, true)));
    ASSERT_EQ(save_template(src, path("whole.nam")), 0);
    const std::string whole = read_text(path("whole.nam"));
    const struct {
        const char* name;
        std::string bytes;  // "-": no file
        bool reported;
    } cases[] = {
        {"absent", "-", false},
        {"empty", "", true},
        {"one byte", whole.substr(0, 1), true},
        {"cut in half", whole.substr(0, whole.size() / 2), true},
        {"a null object", "@QOR-ASCII:161\n0 @-1\n", true},
    };
    for (const auto& c : cases) {
        const QORString file = path((std::string(c.name) + ".crm/ref_mod.nam").c_str());
        std::filesystem::create_directories(dir_ / (std::string(c.name) + ".crm"));
        if (c.bytes != "-") write_text(file, c.bytes);
        const QORFileReference model(path((std::string(c.name) + ".crm").c_str()));
        RecordingAlerts alerts;
        // Alerts land in the local list while this scope lives. Both are made anew for each case,
        // so the counts start at 0.
        ScopedAlertHandler scope(&alerts);
        EXPECT_EQ(acquire_template(model), nullptr) << c.name;
        EXPECT_EQ(acquire_template(model), nullptr) << c.name;
        ASSERT_EQ(alerts.texts.size(), c.reported ? 1u : 0u) << c.name << ": once, however often it is asked for";
        if (!c.reported) continue;
        // rfind with position 0 can match only at the start, so the alert must begin with the
        // message for this file and may carry more text after it.
        EXPECT_EQ(alerts.texts[0].rfind(QORMessage("stream/ReadingError", MessageText(file)).text.c_str(), 0), 0u)
            << alerts.texts[0];
        // Once repaired it loads, and a later damage is reported again.
        write_text(file, whole);
        // The good load makes the registry forget the earlier report. The damage below is then new
        // and brings the count to 2, though the second failure is of the same file.
        ASSERT_NE(acquire_template(model), nullptr) << c.name;
        // The use has to go before the file is damaged again, otherwise the next acquire would
        // find the registered template and never read the file.
        release_template(model);
        write_text(file, "");
        EXPECT_EQ(acquire_template(model), nullptr);
        EXPECT_EQ(alerts.texts.size(), 2u) << c.name;
    }
}

// add keeps the larger value of an index that is already in: 0.3, 0.7 and 0.2 leave 0.7. set_value
// overwrites, so it can also lower the value.
TEST(PalLColSet, ValuesOrderAndStream) {
    PalLColSet s;
    s.add(5, 0.3);
    s.add(5, 0.7);
    s.add(5, 0.2);
    EXPECT_DOUBLE_EQ(s.inq_value(5), 0.7);
    s.set_value(5, 0.2);
    EXPECT_DOUBLE_EQ(s.inq_value(5), 0.2);
    PalLColSet t;
    for (int i : {3, 7, 1}) t.add(i, 0.5);
    std::vector<int> order;
    for (PalLColSetIterator it(t); it.valid(); it.next()) order.push_back(it.index());
    // The latest index comes first: adding 3, 7, 1 is walked as 1, 7, 3.
    EXPECT_EQ(order, (std::vector<int>{1, 7, 3}));
    PalLColSet copy(t);
    EXPECT_EQ(copy.first(), 3);  // the copy lists them reversed
    EXPECT_TRUE(t.remove(7));
    EXPECT_FALSE(t.remove(7));
    EXPECT_EQ(t.count_entries(), 2);
    t.add(7, 0.5);

    const QORString file = (std::filesystem::temp_directory_path() / "kaldra_set.txt").string().c_str();
    {
        QOROFileStream out(file.c_str());
        out << static_cast<const QORObject*>(&t);
        out.close();
    }
    const std::string text = read_text(file);
    // The set now lists 7, 1, 3, since 7 was removed and added again, yet the file has the indices
    // in rising order. Each is followed by its value, and -1 ends the list.
    EXPECT_NE(text.find("1 0.500000 3 0.500000 7 0.500000 -1 "), std::string::npos) << text;
    HeaderIStream in(file.c_str());
    std::unique_ptr<QORObject> back(in.read_object(PalLColSet::descriptor()));
    auto* b = dynamic_cast<PalLColSet*>(back.get());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->count_entries(), 3);
    EXPECT_TRUE(b->contains(1) && b->contains(3) && b->contains(7));
    std::filesystem::remove(file.c_str());
}

// A code is the model number times 256 plus the slot, so model 1 with slot 4 gives 260, and ref
// takes the code apart again. A model that is not in the table counts as number 255.
TEST(PalTemplateTable, CodesAndIteration) {
    PalTemplate a, b, c;
    PalTemplateTable table;
    table.set(0, &a);
    table.set(1, &b);
    table.set(7, &a);
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(table.code(&b, 4), 260);
    EXPECT_EQ(table.model_number(&c), 255);
    EXPECT_EQ(table.code(&c, 4), (255 << 8) | 4);
    // The same template stands at 0 and at 7; the lowest number is returned.
    EXPECT_EQ(table.index_of(&a), 0);
    EXPECT_EQ(table.ref(260).palette_template(), &b);
    // 0x0905 is slot 5 of model 9, and no model has that number, so the reference answers with the
    // error name.
    EXPECT_EQ(table.ref(0x0905).inq_name(), "***ERROR***");
    std::vector<int> seen;
    for (PalTemplateTableIterator it(table); it.valid(); it.next()) seen.push_back(it.number());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 7}));
    // Setting a null template takes the number out of the table.
    table.set(1, nullptr);
    EXPECT_EQ(table.count(), 2);
}

class TemplateEdits : public ::testing::Test {
protected:
    // cm has to stand before t, which is built with its address: members are made in this order
    // and destroyed in the reverse one.
    ChangeManager cm{20};
    PalTemplate t{&cm, nullptr};
    // Ends the running change as one undo step. Without it, the next edit would join the same
    // step.
    void commit() { t.recorder()->commit_unnamed(); }
};

TEST_F(TemplateEdits, UndoAndRedoOfAddAndRemove) {
    // A template without a change manager does not take a recorded edit: add_info leaves the slot
    // empty.
    PalTemplate unbound;
    unbound.add_info(3, PalLColInfo("x", VisAttAbility(true, true)));
    EXPECT_FALSE(unbound.has_slot(3));

    t.add_info(3, PalLColInfo("x", VisAttAbility(true, false)));
    commit();
    EXPECT_TRUE(t.has_slot(3));
    EXPECT_TRUE(t.is_dirty());
    t.add_info(3, PalLColInfo("y", VisAttAbility(true, true)));  // present: nothing
    EXPECT_EQ(t.inq_info(3).name(), "x");
    cm.undo();
    EXPECT_FALSE(t.has_slot(3));
    // Undoing the only change also makes the template clean again.
    EXPECT_FALSE(t.is_dirty());
    cm.redo();
    // Redo brings back the entry first added, not the "y" that was turned down while the slot was
    // taken.
    EXPECT_EQ(t.inq_info(3), PalLColInfo("x", VisAttAbility(true, false)));
    t.remove_info(3);
    commit();
    EXPECT_FALSE(t.has_slot(3));
    cm.undo();
    EXPECT_EQ(t.inq_info(3), PalLColInfo("x", VisAttAbility(true, false)));
    cm.redo();
    EXPECT_FALSE(t.has_slot(3));
}

TEST_F(TemplateEdits, NamesAbilitiesAndChangeQueries) {
    // put_info sets the slot without starting a recording, so the position taken next is the state
    // before any edit.
    t.put_info(1, PalLColInfo("a", VisAttAbility(true, true)));
    const unsigned start = cm.position();
    // Setting the name it already has records nothing, whereas setting the same ability below does
    // start a change.
    t.set_name(1, "a");
    EXPECT_FALSE(cm.is_recording());
    EXPECT_FALSE(t.is_dirty());
    t.set_ability(1, VisAttAbility(true, true));
    EXPECT_TRUE(cm.is_recording());
    commit();
    t.set_name(1, "b");
    commit();
    PalLColSet changed;
    // Set to the opposite of the expected answer, so the query has to clear it.
    bool all = true;
    unsigned now = 0;
    t.colours_changed_since(start, &now, changed, &all);
    EXPECT_EQ(now, cm.position());
    EXPECT_FALSE(all);
    // The ability and the name of slot 1 were changed in two steps; the set still holds the slot
    // once.
    EXPECT_EQ(changed.count_entries(), 1);
    EXPECT_TRUE(changed.contains(1));
    PalLColSet other;
    other.add(9);
    t.colours_changed_since(start, &now, other, &all);  // the cached answer, added to the caller's set
    EXPECT_TRUE(other.contains(1) && other.contains(9));

    // This manager keeps one step, and three are committed. The steps back to the old position are
    // then gone, so the query cannot name the slots and reports that all may have changed.
    ChangeManager shallow(1);
    PalTemplate s(&shallow, nullptr);
    s.put_info(0, PalLColInfo("z", VisAttAbility()));
    const unsigned old = shallow.position();
    for (const char* n : {"p", "q", "r"}) {
        s.set_name(0, n);
        s.recorder()->commit_unnamed();
    }
    PalLColSet none;
    s.colours_changed_since(old, &now, none, &all);
    EXPECT_TRUE(all);
}

// Requests need a delegate to allow them. With none, a delete is refused; the locked delegate
// refuses edits and deletes but lets a rename through.
TEST_F(TemplateEdits, RequestsGoThroughTheDelegate) {
    t.put_info(2, PalLColInfo("two", VisAttAbility(true, true)));
    EXPECT_FALSE(t.request_delete(2));  // no delegate
    t.set_delegate(locked_template_delegate());
    EXPECT_FALSE(t.may_edit());
    EXPECT_FALSE(t.request_delete(2));
    EXPECT_TRUE(t.has_slot(2));
    EXPECT_TRUE(t.request_rename(2, "deux"));
    EXPECT_EQ(t.inq_info(2).name(), "deux");
}

TEST(SlotNames, TextAndMessage) {
    PalTemplate t;
    t.put_info(1, PalLColInfo("a", VisAttAbility()));
    t.put_info(2, PalLColInfo("b", VisAttAbility()));
    t.put_info(3, PalLColInfo("c", VisAttAbility()));
    t.put_info(4, PalLColInfo("", VisAttAbility()));
    PalLColSet three;
    // Added backwards because the set is walked latest first, so the names come out as a, b, c.
    for (int i : {3, 2, 1}) three.add(i);
    EXPECT_EQ(slot_names_text(three, t), "'a', 'b' and 'c'");
    PalLColSet two;
    for (int i : {2, 1}) two.add(i);
    EXPECT_EQ(slot_names_text(two, t), "'a' and 'b'");
    PalLColSet unnamed;
    unnamed.add(4);
    // An empty name is shown as a placeholder without quotes.
    EXPECT_EQ(slot_names_text(unnamed, t), "[unnamed]");
    const QORMessage m = slot_names_message(two, t);
    EXPECT_EQ(m.text, "'a' and 'b'");
    EXPECT_EQ(slot_names_message(unnamed, t).text, "[unnamed]");
}

TEST(BuiltInTemplates, SystemAndDefaultInk) {
    PalTemplate* s = system_pal_template();
    struct Row {
        int slot;
        const char* name;
        bool paint, ink;
    } rows[] = {{0, "Unpainted", true, false},  {1, "Transparent", true, true}, {2, "Original Trace", false, true},
                {3, "Region Line", false, false}, {4, "Reg Off", false, true},    {5, "Reg Over", false, true},
                {6, "Reg Under", false, true},    {255, "Opaque", true, true}};
    for (const Row& r : rows) EXPECT_EQ(s->inq_info(r.slot), PalLColInfo(r.name, VisAttAbility(r.paint, r.ink)));
    // The eight rows above are the whole template, so an added slot fails here even if the rows
    // still match.
    EXPECT_EQ(s->slots().count(), 8);
    EXPECT_EQ(s->model_name(), "[System]");
    EXPECT_FALSE(s->may_edit());
    EXPECT_EQ(sys_region_line_ref.inq_name(), "Region Line");
    EXPECT_EQ(sys_original_trace_alt_ref.slot(), 2);
    // 511 is 1 * 256 + 255: slot 255 of model 1. The table at the end puts the ink template at
    // number 1 and must arrive at the same code.
    EXPECT_EQ(DefaultInk, 511);

    ChangeManager cm1(5), cm2(5);
    if (!s->inq_change_manager()) {
        EXPECT_EQ(system_pal_template(&cm1), s);
        EXPECT_EQ(s->inq_change_manager(), &cm1);
    }
    ChangeManager* bound = s->inq_change_manager();
    system_pal_template(&cm2);
    // The template keeps the first manager it was bound to; asking with another one does not
    // change it.
    EXPECT_EQ(s->inq_change_manager(), bound);

    PalTemplate* ink = default_ink_template();
    EXPECT_EQ(ink->inq_info(255), PalLColInfo("Default Ink", VisAttAbility(false, true)));
    PalTemplateTable table;
    table.set(0, s);
    table.set(1, ink);
    EXPECT_EQ(table.code(ink, 255), DefaultInk);
}

}  // namespace
