/*
 * Tests file references: paths that carry side data, made up of numbered referrer lists, one for
 * each relation, and named text attributes. The data is loaded from a side file on demand and kept
 * in registries shared by all references to the same universal path, while the dirty mark belongs
 * to the single reference that made a change. Saving writes the side file. Reverting, or
 * destroying a dirty reference, goes back to what is on disk. The registries outlive a test, so
 * tests that change side data finish with revert or use paths of their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "AlertHandler.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "FileReferenceCollections.h"
#include "fake_streams.h"
#include "PathConverter.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class AlertRecorder : public AlertHandler {
public:
    // Keeps only the text of the first message and ignores the other four. Tests compare this list
    // to see both how many alerts came and what they said.
    int show(const QORMessage* message, const QORMessage*, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        shown.emplace_back(message ? message->text.c_str() : "");
        return 1;
    }
    std::vector<std::string> shown;
};

// (number, referrer universal path) of each record from the head.
using Records = std::vector<std::pair<int, std::string>>;

// Copies the paths into std::string, so the result stays valid after the list is freed. Head first
// means that the record added last comes first.
Records records_of(const QORFileReferenceList* list) {
    Records out;
    for (FileRefDictIter it(list); it.more(); it.next())
        out.emplace_back(it.count(), it.value()->universal_path().c_str());
    return out;
}

Records referrers_of(QORFileReference& ref, const char* relation) {
    // referrers returns a list the caller owns, so it is freed here once its records have been
    // copied.
    std::unique_ptr<QORFileReferenceList> list(ref.referrers(relation));
    return records_of(list.get());
}

class FileReferences : public testing::Test {
protected:
    // Nothing creates this file, so no conversion rows apply and a path in the test folder has the
    // same local and universal form. SideFileFixture replaces this step with a real table.
    void SetUp() override { set_network_table_file((dir.path + "/no-table.cfg").c_str()); }
    void TearDown() override { set_network_table_file(QORString()); }

    // A folder of the test, made when asked for.
    std::string folder(const std::string& leaf) const {
        fs::create_directories(dir.file(leaf));
        return dir.file(leaf);
    }

    // The order of these three matters: scoped holds a pointer to alerts and is destroyed before
    // it, and the folder is removed last.
    TempFolder dir;
    AlertRecorder alerts;
    ScopedAlertHandler scoped{&alerts};
};

// Cases that use the shared registries from two threads (run under ThreadSanitizer too).
class FileReferencesThreads : public FileReferences {};

TEST_F(FileReferences, EmptyReferenceHasNoSideData) {
    // The two ways of making an empty reference must behave alike.
    for (QORFileReference* ref : {new QORFileReference(), new QORFileReference("", 0, true)}) {
        EXPECT_TRUE(ref->is_empty());
        EXPECT_STREQ(ref->local_path().c_str(), "");
        EXPECT_STREQ(ref->universal_path().c_str(), "");
        EXPECT_EQ(ref->referrers("Drawings"), nullptr);
        EXPECT_TRUE(ref->lookup_attribute("Name").is_null());
        // An empty reference has no key to store anything under, so adding reports -1 and setting
        // an attribute is ignored, without an error or a dirty mark.
        EXPECT_EQ(ref->add_referrer("Drawings", QORFileReference(folder("d").c_str())), -1);
        ref->set_attribute("Name", "x");
        EXPECT_TRUE(ref->lookup_attribute("Name").is_null());
        EXPECT_FALSE(ref->is_dirty());
        delete ref;
    }
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(FileReferences, SideFileNamesAndBaseNames) {
    const std::string r = dir.path;
    // A path ending in lower-case .pal gets a side file beside it, with the ending replaced by
    // =kvd. The others are treated as folders with a kvd file inside. Upper-case .PAL and a .pal
    // inside a parent folder's name do not count as that ending, though the base name still drops
    // .PAL. A slash at the end makes no difference.
    const struct {
        std::string path;
        std::string side;
        const char* base;
    } cases[] = {
        {r + "/level/a.pal", r + "/level/a=kvd", "a"},
        {r + "/scene.scene", r + "/scene.scene/kvd", "scene"},
        {r + "/scene.scene/", r + "/scene.scene/kvd", "scene"},
        {r + "/A.PAL", r + "/A.PAL/kvd", "A"},
        {r + "/x.pal.d/y", r + "/x.pal.d/y/kvd", "y"},
    };
    for (const auto& c : cases) {
        QORFileReference ref(c.path.c_str());
        EXPECT_EQ(std::string(ref.side_file_path().c_str()), c.side) << c.path;
        EXPECT_STREQ(ref.base_name().c_str(), c.base) << c.path;
    }
}

TEST_F(FileReferences, LocalPathsKeepTheirCase) {
    // The backslash and the capitals must both survive, since either can be part of a real file
    // name here.
    const std::string p = dir.path + "/Mixed\\Case/File";
    QORFileReference ref(p.c_str());
    EXPECT_EQ(std::string(ref.universal_path().c_str()), p);
    EXPECT_EQ(std::string(ref.local_path().c_str()), p);
}

TEST_F(FileReferences, ReferencesToOnePathShareSideData) {
    const std::string scene = folder("shared.scene");
    QORFileReference a(scene.c_str());
    // The slash at the end is dropped, so both references lead to one entry in the registries.
    QORFileReference b((scene + "/").c_str());
    const QORFileReference drawing((dir.path + "/d1").c_str());
    EXPECT_EQ(a.add_referrer("Drawings", drawing), 1);
    a.set_attribute("Name", "Shared");
    EXPECT_EQ(referrers_of(b, "Drawings"), (Records{{1, dir.path + "/d1"}}));
    EXPECT_STREQ(b.lookup_attribute("Name").c_str(), "Shared");
    // The change is visible through both references, but only the one that made it is dirty, so
    // destroying b does not throw it away.
    EXPECT_TRUE(a.is_dirty());
    EXPECT_FALSE(b.is_dirty());
    a.revert();  // leaves nothing behind for other tests
}

TEST_F(FileReferences, RecordNumbers) {
    QORFileReference level(folder("level").c_str());
    std::vector<QORFileReference> drawings;
    for (int i = 0; i < 4; ++i) drawings.emplace_back((dir.path + "/d" + std::to_string(i)).c_str());
    EXPECT_EQ(level.add_referrer("Drawings", drawings[0]), 1);
    EXPECT_EQ(level.add_referrer("Drawings", drawings[1]), 2);
    EXPECT_EQ(level.add_referrer("Drawings", drawings[2]), 3);
    // Numbers count up from 1 and new records go in at the head, so the list reads from the
    // highest number down.
    EXPECT_EQ(referrers_of(level, "Drawings"),
              (Records{{3, dir.path + "/d2"}, {2, dir.path + "/d1"}, {1, dir.path + "/d0"}}));

    std::unique_ptr<QORFileReferenceList> list(level.referrers("Drawings"));
    ASSERT_NE(list, nullptr);
    // Number 2 is already taken by d1. The new record replaces it and moves to the head, giving 2,
    // 3, 1 with the count still at three.
    EXPECT_EQ(list->add(FileReferenceRecord(level, drawings[3], "Drawings"), 2), 2);
    EXPECT_EQ(records_of(list.get()),
              (Records{{2, dir.path + "/d3"}, {3, dir.path + "/d2"}, {1, dir.path + "/d0"}}));
    const FileReferenceRecord* two = FileRefDictIter::record_with_number(list.get(), 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::string(two->referrer.universal_path().c_str()), dir.path + "/d3");
    EXPECT_STREQ(two->relation.c_str(), "Drawings");
    // An unknown number and a null list both give null, so a caller needs no check before the
    // search.
    EXPECT_EQ(FileRefDictIter::record_with_number(list.get(), 7), nullptr);
    EXPECT_EQ(FileRefDictIter::record_with_number(nullptr, 1), nullptr);

    // The copy handed out is the caller's: the stored list is unchanged until set.
    EXPECT_EQ(referrers_of(level, "Drawings").size(), 3u);
    level.set_referrers("Drawings", list.get());
    EXPECT_EQ(referrers_of(level, "Drawings")[0], (std::pair<int, std::string>{2, dir.path + "/d3"}));
    level.revert();
}

TEST(FileReferenceList, AddEachIsAddInTurn) {
    // The sequences cover automatic numbers (-1), repeated numbers that replace earlier records,
    // zero and other negative numbers, and INT_MAX, after which no higher int is left to hand out.
    // The expected result is not written out: the list built by single calls to add serves as the
    // reference.
    const std::vector<std::vector<int>> sequences = {
        {},          {-1, -1, -1},     {1, 2, 3},   {3, 1, 2, 2, -1}, {5, -1, 5, -1},
        {0, -1},     {-7, -1, -7},     {INT_MAX, -1, -1}, {2, 2, 2},  {-1, 4, -1, 1, -1, 4},
    };
    for (const auto& numbers : sequences) {
        std::vector<FileReferenceRecord> records;
        QORFileReferenceList one_by_one;
        for (size_t i = 0; i < numbers.size(); ++i) {
            FileReferenceRecord r(QORFileReference(), QORFileReference(), "R");
            // Each record gets a path of its own, so when two share a number the comparison shows
            // which one survived and where it stands.
            r.referrer = QORFileReference(("/r" + std::to_string(i)).c_str());
            // add takes the number as an argument, whereas add_each has to find it in the record.
            r.number = numbers[i];
            records.push_back(r);
            one_by_one.add(r, r.number);
        }
        QORFileReferenceList at_once;
        at_once.add_each(records);
        EXPECT_EQ(records_of(&at_once), records_of(&one_by_one)) << testing::PrintToString(numbers);
    }
}

TEST(FileReferenceList, CopiesAreDeep) {
    QORFileReferenceList a;
    a.add(FileReferenceRecord(QORFileReference("/o"), QORFileReference("/r1"), "R"));
    QORFileReferenceList b(a);
    b.add(FileReferenceRecord(QORFileReference("/o"), QORFileReference("/r2"), "R"));
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 2);
    // Up to here the copy constructor was tested; this assignment must also replace the one record
    // in a by its own copies of both records in b. Removing /r1 from b then leaves a as it was.
    a = b;
    b.remove_referrer("/r1");
    EXPECT_EQ(records_of(&a), (Records{{2, "/r2"}, {1, "/r1"}}));
    EXPECT_EQ(records_of(&b), (Records{{2, "/r2"}}));
    EXPECT_EQ(b.remove_referrer("/nothing"), -1);
}

TEST_F(FileReferences, SetAndRemoveReferrers) {
    QORFileReference model(folder("model.crm").c_str());
    const QORFileReference p1((dir.path + "/p1.pal").c_str());
    const QORFileReference p2((dir.path + "/p2.pal").c_str());
    model.add_referrer("Palettes", p1);
    model.add_referrer("Palettes", p2);
    model.add_referrer("Palettes", p1);
    model.revert();  // nothing on disk: back to no side data, not dirty
    EXPECT_FALSE(model.is_dirty());
    EXPECT_EQ(model.referrers("Palettes"), nullptr);

    model.add_referrer("Palettes", p1);
    model.add_referrer("Palettes", p2);
    model.add_referrer("Palettes", p1);
    // A list equal to the stored one changes nothing.
    QORFileReference other(model);
    // The reference other was copied from a dirty one but starts out not dirty itself, so the
    // checks below show the effect of its own calls alone.
    std::unique_ptr<QORFileReferenceList> same(other.referrers("Palettes"));
    other.set_referrers("Palettes", same.get());
    EXPECT_FALSE(other.is_dirty());
    // No list where none is stored changes nothing either.
    other.set_referrers("Secondary", nullptr);
    EXPECT_FALSE(other.is_dirty());
    EXPECT_EQ(model.referrers("Secondary"), nullptr);
    // A different list does.
    const QORFileReferenceList none;
    // An empty list is not the same as no list. Storing it is a change, and the relation then
    // gives a list with a count of 0 instead of null.
    other.set_referrers("Secondary", &none);
    EXPECT_TRUE(other.is_dirty());
    std::unique_ptr<QORFileReferenceList> empty(model.referrers("Secondary"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0);

    // The list runs 3 (p1), 2 (p2), 1 (p1). Both p1 records go, 3 first and then 1, and the number
    // of the last one is returned. Record 2 keeps its number.
    EXPECT_EQ(model.remove_referrer("Palettes", p1), 1) << "the last record removed, from the head";
    EXPECT_EQ(referrers_of(model, "Palettes"), (Records{{2, dir.path + "/p2.pal"}}));
    EXPECT_EQ(model.remove_referrer("Palettes", p1), -1);
    // An unknown relation is reported like a referrer that is not in the list.
    EXPECT_EQ(model.remove_referrer("Nothing", p1), -1);
    model.revert();
}

TEST_F(FileReferences, Attributes) {
    QORFileReference level(folder("attrs").c_str());
    EXPECT_TRUE(level.lookup_attribute("Name").is_null());
    level.set_attribute("Name", "");
    EXPECT_FALSE(level.is_dirty()) << "an empty value equals an absent one";
    level.set_attribute("Name", "Walk");
    EXPECT_TRUE(level.is_dirty());
    EXPECT_STREQ(level.lookup_attribute("Name").c_str(), "Walk");
    QORFileReference again(level);
    // Writing the value that is already stored is no change, even though the other reference has
    // not saved it yet.
    again.set_attribute("Name", "Walk");
    EXPECT_FALSE(again.is_dirty());
    level.revert();
    // The revert was made through level, but the attribute is gone for again too, since both look
    // at the same entry.
    EXPECT_TRUE(again.lookup_attribute("Name").is_null());
}

// The fixture is the side file of the folder \\s\v\scenes\a.scene, reached here
// through two table rows.
class SideFileFixture : public FileReferences {
protected:
    // The registries outlive a test, so each test names the share by a host of its own.
    void SetUp() override {
        static int others = 0;
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        // Only this test uses the plain host s, because it spells out the universal paths expected
        // from the fixture. The counter is static, so it runs on across tests and gives the others
        // s1, s2 and so on.
        host = test == "ReadsListsAndAttributes" ? "s" : "s" + std::to_string(++others);
        // Works on a copy, so tests can cut or overwrite side files without touching the fixtures.
        fs::copy(std::string(QORLIB_FIXTURES) + "/paths/v", dir.file("v"), fs::copy_options::recursive);
        const std::string share = "\\\\" + host + "\\v\\";
        // One row leads from the share to the local folder and the other leads back, so conversion
        // works in both directions.
        const std::string table = dir.write("Network.cfg", share + " " + dir.path + "/v/\n" + dir.path + "/v/ " + share + "\n");
        set_network_table_file(table.c_str());
    }
    // A path of the share.
    std::string on_share(const std::string& rest) const { return "\\\\" + host + "\\v\\" + rest; }
    std::string host;
};

TEST_F(SideFileFixture, ReadsListsAndAttributes) {
    {
        // The inner block ends the life of this reference before the last check, which counts the
        // alert raised by its destruction.
        QORFileReference scene("\\\\s\\v\\scenes\\a.scene");
        EXPECT_STREQ(scene.universal_path().c_str(), "\\\\s\\v\\scenes\\a.scene");
        EXPECT_EQ(std::string(scene.local_path().c_str()), dir.path + "/v/scenes/a.scene");
        // The numbers come from the file and may have gaps: 5, 2, 1 are kept and not counted
        // afresh.
        EXPECT_EQ(referrers_of(scene, "Drawings"), (Records{{5, "\\\\h\\vol\\y"},
                                                            {2, "\\\\s\\v\\scenes\\a.scene\\x"},
                                                            {1, "\\\\s\\v\\scenes\\b.scene"}}));
        std::unique_ptr<QORFileReferenceList> list(scene.referrers("Drawings"));
        const FileReferenceRecord* one = FileRefDictIter::record_with_number(list.get(), 1);
        ASSERT_NE(one, nullptr);
        // The path of a referrer goes through the same table as the path of its owner.
        EXPECT_EQ(std::string(one->referrer.local_path().c_str()), dir.path + "/v/scenes/b.scene");
        EXPECT_STREQ(one->owner.universal_path().c_str(), "\\\\s\\v\\scenes\\a.scene");
        EXPECT_EQ(referrers_of(scene, "RegTo"), (Records{{1, "\\\\s\\v\\other"}}));
        EXPECT_STREQ(scene.lookup_attribute("Name").c_str(), "Scene A");
        EXPECT_TRUE(scene.is_dirty()) << "a foreign path was converted";

        // Builds the expected text through QORMessage too, so the test does not depend on how the
        // message is worded.
        const std::string different =
            QORMessage("asset/DifferentConversion", MessageText((dir.path + "/v/scenes/a.scene").c_str()),
                       MessageText("Other Converter"), MessageText("QOR Default"))
                .text.c_str();
        ASSERT_EQ(alerts.shown, std::vector<std::string>{different});

        // Found in the registries: not read again, no second alert.
        QORFileReference again("\\\\s\\v\\scenes\\a.scene");
        EXPECT_STREQ(again.lookup_attribute("Name").c_str(), "Scene A");
        // Only the reference that loaded the file and converted its paths is dirty. One that finds
        // the data already loaded is not.
        EXPECT_FALSE(again.is_dirty());
        EXPECT_EQ(alerts.shown.size(), 1u);
    }
    // Destroying the dirty reference read the file once more.
    EXPECT_EQ(alerts.shown.size(), 2u);
}

TEST_F(SideFileFixture, DestroyingADirtyReferenceReloadsForEveryReference) {
    QORFileReference reader(on_share("scenes\\a.scene").c_str());
    EXPECT_STREQ(reader.lookup_attribute("Name").c_str(), "Scene A");
    {
        // Shares the entry that reader has loaded, so the unsaved edits show through reader until
        // this scope ends.
        QORFileReference writer(reader);
        writer.set_attribute("Name", "Unsaved");
        writer.add_referrer("Drawings", QORFileReference(on_share("scenes\\c.scene").c_str()));
        EXPECT_STREQ(reader.lookup_attribute("Name").c_str(), "Unsaved");
        // Three records from the file and the one just added.
        EXPECT_EQ(referrers_of(reader, "Drawings").size(), 4u);
    }
    // The writer was dirty and never saved, so its destruction read the file again. Its edits are
    // gone for reader as well, though reader itself was not touched.
    EXPECT_STREQ(reader.lookup_attribute("Name").c_str(), "Scene A");
    EXPECT_EQ(referrers_of(reader, "Drawings").size(), 3u);
    reader.revert();
}

TEST_F(SideFileFixture, DamagedSideFileGivesNoSideData) {
    const std::string kvd = dir.path + "/v/scenes/a.scene/kvd";
    const std::string whole = TempFolder::contents(kvd);
    // Every cut of the file short of its end.
    for (size_t n = 0; n < whole.size(); ++n) {
        { std::ofstream(kvd, std::ios::binary | std::ios::trunc) << whole.substr(0, n); }
        QORFileReference scene(on_share("scenes\\a.scene").c_str());
        // Without this the registries could answer with the result for an earlier cut and the new
        // contents would not be read.
        scene.revert();
        // A cut file gives nothing at all, even when the lists or attributes before the cut are
        // complete. The reference also stays clear of the dirty mark, so destroying it does not
        // start another read.
        EXPECT_EQ(scene.referrers("Drawings"), nullptr) << n;
        EXPECT_TRUE(scene.lookup_attribute("Name").is_null()) << n;
        EXPECT_FALSE(scene.is_dirty()) << n;
    }
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(SideFileFixture, SetPathMovesTheSideData) {
    QORFileReference scene(on_share("scenes\\a.scene").c_str());
    // This lookup loads the side data under the old path, so that there is something to move.
    EXPECT_STREQ(scene.lookup_attribute("Name").c_str(), "Scene A");
    // The new path is given in its local form, and the table turns it into the share form checked
    // next.
    scene.set_path((dir.path + "/v/scenes/renamed.scene").c_str(), false);
    EXPECT_EQ(std::string(scene.universal_path().c_str()), on_share("scenes\\renamed.scene"));
    EXPECT_TRUE(scene.is_dirty());
    // Finds the data under the new path although nothing has been saved: it was moved within the
    // registries.
    QORFileReference other(on_share("scenes\\renamed.scene").c_str());
    EXPECT_STREQ(other.lookup_attribute("Name").c_str(), "Scene A");
    scene.revert();
}

TEST_F(FileReferences, SavedSideDataReadsBack) {
    const std::string scene_dir = folder("saved.scene");
    const std::string palette = dir.file("colours.pal");
    // Runs once for a folder, with its side file inside, and once for a .pal path, with its side
    // file beside it.
    for (const std::string& path : {scene_dir, palette}) {
        {
            QORFileReference ref(path.c_str());
            // The space in this path, and the quotes and line break in the attribute below, must
            // come through the text of the side file unchanged.
            ref.add_referrer("Drawings", QORFileReference((dir.path + "/d 1").c_str()));
            ref.add_referrer("Drawings", QORFileReference("\\\\host\\Vol\\d2"));
            ref.add_referrer("Drawings", QORFileReference((dir.path + "/d3").c_str()));
            // Removes record 1 and leaves 3 and 2, so the reading below shows that the numbers are
            // saved and not assigned again on loading.
            ref.remove_referrer("Drawings", QORFileReference((dir.path + "/d 1").c_str()));
            ref.add_referrer("RegTo", QORFileReference((dir.path + "/m").c_str()));
            ref.set_attribute("Name", "Saved \"one\"\n");
            ASSERT_EQ(ref.save_side_data(), 0) << path;
            EXPECT_FALSE(ref.is_dirty());
            EXPECT_TRUE(fs::exists(ref.side_file_path().c_str()));
            ref.revert();  // forget the registries' copy and read the file
        }
        QORFileReference back(path.c_str());
        EXPECT_EQ(referrers_of(back, "Drawings"), (Records{{3, dir.path + "/d3"}, {2, "\\\\host\\Vol\\d2"}}));
        EXPECT_EQ(referrers_of(back, "RegTo"), (Records{{1, dir.path + "/m"}}));
        EXPECT_STREQ(back.lookup_attribute("Name").c_str(), "Saved \"one\"\n");
        // The test never set this attribute: saving adds it to name the converter in use. The
        // fixture names another one there, which is what raises the alert in
        // ReadsListsAndAttributes.
        EXPECT_STREQ(back.lookup_attribute("UNC format").c_str(), "QOR Default");
        back.revert();
    }
    EXPECT_TRUE(fs::exists(dir.file("colours=kvd")));
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(FileReferences, FailedSaveLeavesNothing) {
    QORFileReference gone((dir.path + "/no-such-folder/x").c_str());
    gone.set_attribute("Name", "x");
    // The parent folder does not exist. Saving reports this with a non-zero result and does not
    // create the folder, and the reference stays dirty because its change is still unsaved.
    EXPECT_NE(gone.save_side_data(), 0);
    EXPECT_FALSE(fs::exists(dir.file("no-such-folder")));
    EXPECT_TRUE(gone.is_dirty());
    gone.revert();
}

TEST_F(FileReferences, PathsWithoutALocalFormOpenNoFile) {
    // A side file in the current folder whose name spells the universal path.
    const std::string saved = fs::current_path().string();
    // The current folder belongs to the whole process, so it is changed only for this test and set
    // back on the last line.
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    {
        QORFileReference decoy(folder("decoy").c_str());
        decoy.set_attribute("Name", "Planted");
        ASSERT_EQ(decoy.save_side_data(), 0);
        // A backslash is an ordinary character in a POSIX file name, so this makes a single file
        // in the test folder whose name looks like a path on a share.
        fs::rename(dir.file("decoy/kvd"), dir.file("\\\\s9\\v\\a\\kvd"));
        decoy.revert();
    }
    QORFileReference remote("\\\\s9\\v\\a");
    // No table row covers this host, so the local path is just the universal one, which names no
    // place on this machine.
    EXPECT_STREQ(remote.local_path().c_str(), "\\\\s9\\v\\a");
    // The planted file would be found if that text were opened as a relative path, and the lookup
    // would then give "Planted".
    EXPECT_TRUE(remote.lookup_attribute("Name").is_null());
    // Saving is refused for the same reason, as it would otherwise write into the current folder.
    // The path with a drive letter is treated alike.
    EXPECT_EQ(remote.save_side_data(), EINVAL);
    QORFileReference drive("C:\\v\\a");
    EXPECT_EQ(drive.save_side_data(), EINVAL);
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

TEST_F(FileReferencesThreads, RegistriesFromTwoThreads) {
    const std::string level = folder("threads");
    constexpr int kEach = 200;
    auto work = [&](int side) {
        QORFileReference ref(level.c_str());
        for (int i = 0; i < kEach; ++i) {
            // The threads write separate ranges, d0 to d199 and d200 to d399, so no two records
            // name the same referrer.
            ref.add_referrer("Drawings", QORFileReference((level + "/d" + std::to_string(side * kEach + i)).c_str()));
            ref.set_attribute(("k" + std::to_string(side)).c_str(), std::to_string(i).c_str());
            // Reads through a second reference while the other thread may be adding. The list
            // returned is a copy, so it can be freed without regard to that thread.
            QORFileReference reader(level.c_str());
            std::unique_ptr<QORFileReferenceList> seen(reader.referrers("Drawings"));
            (void)seen;
        }
        ref.save_side_data();  // keeps the lists when the reference goes
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    QORFileReference ref(level.c_str());
    const Records records = referrers_of(ref, "Drawings");
    // No addition may be lost: 2 * 200 gives 400 records.
    ASSERT_EQ(records.size(), 2u * kEach);
    // The numbers must run without a gap or a repeat, from 400 at the head down to 1, whatever the
    // order in which the threads took turns.
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].first, static_cast<int>(records.size() - i));
    // Each thread set its own key from 0 up to 199, so the last value shows that the other
    // thread's writes did not undo it.
    EXPECT_STREQ(ref.lookup_attribute("k0").c_str(), std::to_string(kEach - 1).c_str());
    EXPECT_STREQ(ref.lookup_attribute("k1").c_str(), std::to_string(kEach - 1).c_str());
    ref.revert();
}

TEST_F(FileReferences, ReferrerPathsOnce) {
    QORFileReferenceList a;
    QORFileReferenceList b;
    const QORFileReference owner("/o");
    a.add(FileReferenceRecord(owner, QORFileReference("/x"), "R"));
    a.add(FileReferenceRecord(owner, QORFileReference("/y"), "R"));
    // Apart from the slash this is the path already taken from the first list, so it must not
    // appear twice.
    b.add(FileReferenceRecord(owner, QORFileReference("/x/"), "R"));
    ReferrerPathList paths;
    paths.add_referrers(&a);
    paths.add_referrers(&b);
    paths.add_referrers(nullptr);
    std::vector<std::string> seen;
    for (ReferrerPathIter it(paths); it.more(); it.next()) {
        QORFileReference ref;
        it.reference(ref);
        seen.emplace_back(ref.universal_path().c_str());
    }
    // The first list gives /y before /x, because its head is the newest record. The second adds
    // nothing new and the null list is skipped.
    EXPECT_EQ(seen, (std::vector<std::string>{"/y", "/x"}));
}

TEST(FileReferenceCollections, AreRegistered) {
    ClassManager* registry = ClassManager::instance();
    for (const char* name :
         {"QORFileReferenceEDList", "QORStringQORFileReferenceListAssocESList", "QORStringQORFileReferenceListDict",
          "QORStringQORStringQORFileReferenceListDictAssocESList", "QORStringQORStringQORFileReferenceListDictDict"}) {
        ClassDescriptor* d = registry->inq_descriptor(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_STREQ(d->base_name().c_str(), "QORObject") << name;
        EXPECT_EQ(d->version(), 75) << name;
    }
    EXPECT_EQ(QORStringQORFileReferenceListDict().bucket_count, 256u);
    EXPECT_EQ(QORStringQORStringQORFileReferenceListDictDict().bucket_count, 1024u);
}

}  // namespace

// Records of this list are stored as nothing, so a stored count cannot be
// checked against the data: a huge one must be refused, not built node by node.
TEST(FileReferenceCollections, HugeCountOfUnstoredRecordsIsRefused) {
    // The first two counts are far beyond what is accepted, and the third is negative. The fake
    // stream holds nothing after the count, so only the count itself can give the error away.
    for (int n : {1 << 24, 70000, -1}) {
        fake::IStream in({n});
        QORFileReferenceEDList l(in);
        EXPECT_EQ(in.error(), kCollectionBadRecordError) << n;
        // A refused list is left empty, not partly filled.
        EXPECT_EQ(l.count(), 0);
    }
    // A small count is accepted on its word and gives three records, although no data for them
    // follows in the stream.
    fake::IStream small({3});
    QORFileReferenceEDList l(small);
    EXPECT_EQ(small.error(), 0);
    EXPECT_EQ(l.count(), 3);
}
