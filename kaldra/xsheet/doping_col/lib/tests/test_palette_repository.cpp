// The palette repository of a scene: naming new palettes from the model's
// palette files, creating, removing and promoting palettes, use counts and
// palette windows, the registry of scenes, and storing the palette records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ColumnUIServices.h"
#include "FileUtils.h"
#include "KaldraPaletteRepo.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "PaletteRepoRegistry.h"
#include "QORFileReference.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "TemplatePaletteList.h"

namespace {

// What the watchers were told, in order.
class RecordingWatcher : public KaldraPaletteFolderWatcher {
public:
    // Keeps just a pointer, so the log must outlive the watcher. A test can clear the log between
    // steps without registering the watcher again.
    explicit RecordingWatcher(std::vector<std::string>& log) : log_(&log) {}
    void refresh() override { log_->push_back("refresh"); }
    void palette_added(PalPalette* p) override { log_->push_back("added " + name(p)); }
    void refresh_after_addition() override { log_->push_back("refresh after addition"); }
    void palette_removed(PalPalette* p) override { log_->push_back("removed " + name(p)); }
    void palette_edited(const QORString&, int index) override { log_->push_back("edited " + std::to_string(index)); }
    void models_changed() override { log_->push_back("models changed"); }
    void palette_deleted(const QORString&, int position) override {
        log_->push_back("deleted " + std::to_string(position));
    }

private:
    // A null palette is logged as a word, so a message sent without a palette shows up in the
    // compared log instead of crashing the test.
    static std::string name(PalPalette* p) { return p != nullptr ? p->name().c_str() : "null"; }
    std::vector<std::string>* log_;
};

// Windows that are only counted.
class CountingWindows : public ColumnUIServices {
public:
    bool open_palette_window(KaldraPalette& entry, PalPalette*, const QORFileReference*, KeyCell*, int) override {
        ++opened;
        // The entry needs a non-null window to count as open. The object behind it is a dummy
        // shared by every entry, since the tests look only at the counters.
        entry.set_window(&window_);
        return true;
    }
    void close_palette_window(KaldraPalette& entry) override {
        ++closed;
        // Undoes what opening set, so the entry no longer points at a window once it is closed.
        entry.set_window(nullptr);
    }
    bool raise_palette_window(KaldraPalette&) override {
        ++raised;
        return true;
    }
    int opened = 0, closed = 0, raised = 0;

private:
    QORObject window_;
};

// Installs the counting windows for one scope. The constructor body runs after the member is built
// and the destructor body before it is destroyed, so the installed pointer stays valid, and later
// tests find none installed.
struct InstalledWindows {
    InstalledWindows() { ColumnUIServices::install(&windows); }
    ~InstalledWindows() { ColumnUIServices::install(nullptr); }
    CountingWindows windows;
};

// A model folder on disk whose palette records name the given files.
struct Model {
    // Primary names go to the "Palettes" records and secondary ones to "SecondaryPalettes". Only
    // the folder is created on disk: the palette files are named in the records but do not exist,
    // and the repository starts without palette entries.
    explicit Model(std::initializer_list<const char*> primary, std::initializer_list<const char*> secondary = {}) {
        key = QORString((tmp.path + "/Day.crm").c_str());
        std::filesystem::create_directories(tmp.path + "/Day.crm");
        repo.add_model(key);
        repo.set_model_reference(key, new QORFileReference(key));
        // Side-data changes live as long as the reference they were made through.
        QORFileReference& model = *repo.model_reference(key);
        for (const char* leaf : primary) model.add_referrer("Palettes", QORFileReference(path(leaf)));
        for (const char* leaf : secondary) model.add_referrer("SecondaryPalettes", QORFileReference(path(leaf)));
    }
    QORString path(const char* leaf) const { return QORString((tmp.path + "/Day.crm/" + leaf).c_str()); }
    // Declared first and so destroyed last: the folder is still there while the repository goes
    // away.
    TempFolder tmp;
    QORString key;
    KaldraPaletteRepo repo;
};

// The next number is one above the largest found in both record lists, compared as numbers: 2 and
// 10 give 11. A name counts when it starts with exactly "New-", goes on with digits and has the
// .pal ending, so New-x.pal, New-3, new-9.pal and New--3.pal leave the result at New-1. Text
// between the digits and the ending does no harm: New-4.bak.pal counts as 4.
TEST(PaletteRepository, NewPaletteNamesCountTheModelsNewFiles) {
    struct Case {
        std::initializer_list<const char*> primary, secondary;
        const char* name;
    } cases[] = {
        {{}, {}, "New-1"},
        {{"New-2.pal"}, {"New-10.pal"}, "New-11"},
        {{"New-7.pal", "Old.pal"}, {}, "New-8"},
        {{"New-x.pal"}, {}, "New-1"},
        {{"New-3"}, {}, "New-1"},
        {{"New-4.bak.pal"}, {}, "New-5"},
        {{"new-9.pal", "New--3.pal"}, {}, "New-1"},
        // A number past the integers gives the largest name, never a wrapped one.
        {{"New-99999999999.pal"}, {}, "New-2147483647"},
    };
    for (const Case& c : cases) {
        Model m(c.primary, c.secondary);
        EXPECT_STREQ(m.repo.new_palette_name(m.key).c_str(), c.name);
    }
    KaldraPaletteRepo empty;
    // An unknown model is reported on stderr as well as by the name "Error". The capture has to
    // start before the call, and the text is searched for rather than compared whole because other
    // output may stand before it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(empty.new_palette_name("/nowhere/M.crm"), QORString("Error"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Internal error: Model name '/nowhere/M.crm' not found.\n"), std::string::npos) << err;
}

TEST(PaletteRepository, ModelsWithoutAFolderAnswerTheirDefaults) {
    KaldraPaletteRepo repo;
    PalTemplate t;
    PalPalette p(nullptr, &t);
    const QORString key("/nowhere/M.crm");
    repo.add_palette(key, &p);
    repo.retain(key, 0);
    repo.release(key, 0);
    repo.set_model_reference(key, new QORFileReference(key));  // freed, not kept
    EXPECT_EQ(repo.palette_count(key), 0);
    EXPECT_EQ(repo.palette_name(key, 0), QORString("Unknown"));
    EXPECT_EQ(repo.palette_at(key, 0), nullptr);
    // The answer for an unknown model is 0, not the -1 of a palette that could not be made, so a
    // result of 0 alone does not prove that a palette exists.
    EXPECT_EQ(repo.new_palette(key, p), 0);
    EXPECT_EQ(repo.model_reference(key), nullptr);
    EXPECT_FALSE(repo.is_dirty());
}

TEST(PaletteRepository, NewPaletteIsCopiedIntoTheModelAndAnnounced) {
    Model m({"New-1.pal"});
    std::vector<std::string> log;
    RecordingWatcher w(log);
    m.repo.add_watcher(m.key, &w);
    PalTemplate t;
    PalPalette source(nullptr, &t);
    const int index = m.repo.new_palette(m.key, source);
    // The index counts the repository's entries, not the model's records: New-1.pal is recorded
    // but has no entry, so the new palette is at 0 while its name still moves on to New-2.
    ASSERT_EQ(index, 0);
    EXPECT_EQ(m.repo.palette_name(m.key, 0), QORString("New-2"));
    // Each watcher hears of the palette itself first and is told to refresh afterwards.
    EXPECT_EQ(log, std::vector<std::string>({"added New-2", "refresh after addition"}));
    EXPECT_TRUE(m.repo.is_dirty());
    // The next one would be New-3; one that cannot be made (its file is there) changes nothing.
    std::ofstream(m.path("New-3.pal").c_str()) << "x";
    // The name would be New-3, whose file was just created by hand, so the call answers -1 and the
    // count stays at 1.
    EXPECT_EQ(m.repo.new_palette(m.key, source), -1);
    EXPECT_EQ(m.repo.palette_count(m.key), 1);
    // The watcher is destroyed before the model, so it must be taken off the repository while both
    // exist.
    m.repo.remove_watcher(m.key, &w);
    release_palette(QORFileReference(m.path("New-2.pal")));
}

// The search by name passes over the palette at position 0. With Day, Night, Day the first removal
// takes the one at position 2, and the second finds no other Day and removes nothing. The watchers
// still hear "deleted" and "refresh" then, with the number of palettes left, 2, as the position.
TEST(PaletteRepository, RemovingSparesTheFirstPaletteAndTellsTheColumns) {
    Model m({});
    PalTemplate t;
    PalPalette first(nullptr, &t), other(nullptr, &t), same(nullptr, &t);
    first.set_file(QORFileReference(m.path("a.pal")));
    other.set_file(QORFileReference(m.path("b.pal")));
    same.set_file(QORFileReference(m.path("c.pal")));
    first.set_name("Day");
    other.set_name("Night");
    same.set_name("Day");
    for (PalPalette* p : {&first, &other, &same}) m.repo.add_palette(m.key, p);
    std::vector<std::string> log;
    RecordingWatcher w(log);
    m.repo.add_watcher(m.key, &w);

    struct Case {
        const char* name;
        int count_after;
        std::vector<std::string> told;
    } cases[] = {
        {"Day", 2, {"removed Day", "deleted 2", "refresh"}},  // the later one of the first's name
        {"Day", 2, {"deleted 2", "refresh"}},                 // the first palette itself: nothing removed
        {"Missing", 2, {"deleted 2", "refresh"}},
        {"Night", 1, {"removed Night", "deleted 1", "refresh"}},
    };
    // The cases build on each other: each one works on the palettes the one before left behind, so
    // their order matters.
    for (const Case& c : cases) {
        log.clear();
        m.repo.remove_palette(m.key, c.name);
        EXPECT_EQ(m.repo.palette_count(m.key), c.count_after) << c.name;
        EXPECT_EQ(log, c.told) << c.name;
    }
    // The first palette has survived two requests to remove its name.
    EXPECT_EQ(m.repo.palette_at(m.key, 0), &first);
    m.repo.remove_watcher(m.key, &w);
}

TEST(PaletteRepository, LastReleaseClosesTheWindow) {
    InstalledWindows ui;
    Model m({});
    PalTemplate t;
    PalPalette p(nullptr, &t);
    m.repo.add_palette(m.key, &p);
    m.repo.retain(m.key, 0);
    m.repo.retain(m.key, 0);
    m.repo.open_window(m.key, 0, nullptr);
    m.repo.open_window(m.key, 0, nullptr);  // raised, not opened again
    EXPECT_EQ(ui.windows.opened, 1);
    // Every open_window call ends by raising the window, so the first call both opens and raises
    // and the second only raises: one opening, two raises.
    EXPECT_EQ(ui.windows.raised, 2);
    // A release beyond the retains is a program error; the count stays at 0.
    struct Step {
        // closed is the running total of closed windows and uses the count left after the step.
        // Starting from two uses, the positions -1 and 5 are ignored without a message, the next
        // two releases bring the count to 1 and then 0, which closes the window, and a further one
        // reports the error.
        int index, closed, uses;
        bool error;
    } steps[] = {{-1, 0, 2, false}, {5, 0, 2, false}, {0, 0, 1, false}, {0, 1, 0, false}, {0, 1, 0, true}};
    for (const Step& s : steps) {
        testing::internal::CaptureStderr();
        m.repo.release(m.key, s.index);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ui.windows.closed, s.closed) << s.index;
        EXPECT_EQ(m.repo.folder(m.key)->entry(0)->use_count(), s.uses) << s.index;
        const std::string line = "Program error: palette 0 of model '" + std::string(m.key.c_str()) +
                                 "' released more often than retained.\n";
        if (s.error) {
            // Searching backwards from position 0 tests the beginning of the text. Only the start
            // and the end are compared, so the source position between them may change freely.
            EXPECT_EQ(err.rfind("kaldra/xsheet/doping_col/lib/src/KaldraPaletteRepo(", 0), 0u) << err;
            EXPECT_TRUE(err.ends_with("): " + line)) << err;
        } else {
            EXPECT_EQ(err, "") << s.index;
        }
    }
    m.repo.retain(m.key, 0);
    EXPECT_EQ(m.repo.folder(m.key)->entry(0)->use_count(), 1) << "counted again from 0";
    m.repo.release(m.key, 0);
    // Deleting the entry closes an open window too.
    m.repo.open_window(m.key, 0, nullptr);
    m.repo.add_model("/other.crm");
    PaletteRepoRegistry& registry = PaletteRepoRegistry::instance();
    // The registry goes by the object's address, so a bare object can stand for a scene.
    const QORObject scene;
    registry.add(&scene);
    KaldraPaletteRepo* repo = registry.find(&scene);
    repo->add_model(m.key);
    // The same palette and model now have an entry in two repositories, each with a window of its
    // own.
    repo->add_palette(m.key, &p);
    repo->open_window(m.key, 0, nullptr);
    const int before = ui.windows.closed;
    // Removing the scene destroys its repository, which closes that entry's window only. The
    // window opened through the other repository stays until close_windows, which makes the second
    // closing.
    registry.remove(&scene);
    EXPECT_EQ(ui.windows.closed, before + 1);
    EXPECT_EQ(registry.find(&scene), nullptr);
    m.repo.close_windows(m.key);
    EXPECT_EQ(ui.windows.closed, before + 2);
}

TEST(PaletteRepository, PromotionMovesTheFileToThePrimaryRecords) {
    Model m({}, {"s.pal"});
    PalTemplate t;
    PalPalette p(nullptr, &t);
    // The palette must name the same file as the secondary record, since the record to be moved is
    // the one for this file.
    p.set_file(QORFileReference(m.path("s.pal")));
    p.set_kind(PalPalette::kSecondary);
    m.repo.add_palette(m.key, &p);
    m.repo.promote(m.key, &p);
    EXPECT_EQ(p.kind(), PalPalette::kPrimary);
    EXPECT_TRUE(m.repo.is_dirty());
    // referrers hands over a list that the caller has to delete. It may also be null when there
    // are no records, which is why the counts below take null as 0.
    std::unique_ptr<QORFileReferenceList> primary(m.repo.model_reference(m.key)->referrers("Palettes"));
    std::unique_ptr<QORFileReferenceList> secondary(m.repo.model_reference(m.key)->referrers("SecondaryPalettes"));
    EXPECT_EQ(primary != nullptr ? primary->count() : 0, 1);
    EXPECT_EQ(secondary != nullptr ? secondary->count() : 0, 0);
}

TEST(PaletteRepository, RegistryKeepsOneRepositoryPerScene) {
    PaletteRepoRegistry& registry = PaletteRepoRegistry::instance();
    const QORObject a, b;
    // A scene without a repository has nothing to store, which counts as success.
    EXPECT_EQ(registry.store(&a), 0);
    EXPECT_FALSE(registry.has_unstored_changes(&a));
    registry.add(&a);
    KaldraPaletteRepo* repo = registry.find(&a);
    ASSERT_NE(repo, nullptr);
    registry.add(&a);
    // Adding a scene again keeps the repository it has, so pointers and changes already held stay
    // good.
    EXPECT_EQ(registry.find(&a), repo);
    EXPECT_EQ(registry.find(&b), nullptr);
    repo->add_model("/m.crm");
    // Adding a model is not a change that needs storing, while models_changed marks one.
    EXPECT_FALSE(registry.has_unstored_changes(&a));
    repo->models_changed("/m.crm");
    EXPECT_TRUE(registry.has_unstored_changes(&a));
    registry.remove(&a);
    registry.remove(&a);
    EXPECT_FALSE(registry.has_unstored_changes(&a));
}

TEST(PaletteRepository, StoringWritesPalettesAndRecordsOrKeepsThemUnstored) {
    Model m({});
    PalTemplate t;
    PalPalette source(nullptr, &t);
    source.add_attribute_raw(4, VisualAttribute(QORColour(1, 0, 0)));
    ASSERT_EQ(m.repo.new_palette(m.key, source), 0);
    ASSERT_TRUE(m.repo.is_dirty());
    // Storing answers 0 on success and clears the dirty mark; a failure, tested further down,
    // answers another value and leaves the mark set.
    EXPECT_EQ(m.repo.store_records(), 0);
    EXPECT_FALSE(m.repo.is_dirty());
    EXPECT_TRUE(file_exists(m.path("New-1.pal")));
    EXPECT_TRUE(file_exists(m.path("kvd")));
    // A fresh reference reads the records back from disk.
    const QORString model_path = m.key;
    release_palette(QORFileReference(m.path("New-1.pal")));
    QORFileReference fresh(model_path);
    fresh.revert();
    std::unique_ptr<QORFileReferenceList> records(fresh.referrers("Palettes"));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->count(), 1);

    // A model whose folder is a file cannot be written: the failure is reported
    // and the changes stay unstored, to be stored again.
    TempFolder tmp;
    const std::string blocked = tmp.write("Night.crm", "not a folder");
    KaldraPaletteRepo repo;
    const QORString key(blocked.c_str());
    repo.add_model(key);
    repo.set_model_reference(key, new QORFileReference(key));
    PalPalette orphan(nullptr, &t);
    // Night.crm is an ordinary file, so no path below it can be created, and writing this palette
    // must fail.
    orphan.set_file(QORFileReference(QORString((blocked + "/x.pal").c_str())));
    orphan.set_dirty(true);
    repo.add_palette(key, &orphan);
    repo.models_changed(key);
    EXPECT_NE(repo.store_records(), 0);
    EXPECT_TRUE(repo.is_dirty());
    std::ifstream in(blocked);
    // The failed store must not have replaced or emptied the file that stands where the folder
    // should be.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a folder");
}

TEST(PaletteRepository, StoredFormReadsBackWithoutWindowsOrWatchers) {
    KaldraPaletteRepo repo;
    repo.add_model("/a.crm");
    repo.add_model("/b.crm");
    // An entry without a palette is enough here: its use count is stored and read back even though
    // the pointer is null.
    repo.add_palette("/a.crm", nullptr);
    repo.retain("/a.crm", 0);
    for (bool binary : {false, true}) {
        roundtrip::ReadBack<KaldraPaletteRepo> back =
            roundtrip::read_object<KaldraPaletteRepo>(roundtrip::write_object(binary, &repo));
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->folder_count(), 2);
        ASSERT_NE(back.object->folder("/a.crm"), nullptr);
        EXPECT_EQ(back.object->folder("/a.crm")->entry(0)->use_count(), 1);
        EXPECT_FALSE(back.object->is_dirty());
    }
    // Counts past the end or of the wrong sign end in the stream's error.
    for (int n : {-1, 1000000}) {
        // The record holds a count and nothing after it. A reader that believed 1000000 would run
        // off the end, and -1 is no count at all; both must set the stream's error and give no
        // object.
        const std::string bytes = roundtrip::write(false, [&](QOROStream& o) {
            roundtrip::Record rec(KaldraPaletteRepo::descriptor(), [&](QOROStream& s) { s << n; });
            o << &rec;
        });
        roundtrip::Reading r(bytes);
        std::unique_ptr<QORObject> ob(r.in.read_object(KaldraPaletteRepo::descriptor()));
        EXPECT_NE(r.in.error(), 0) << n;
        EXPECT_EQ(ob, nullptr) << n;
    }
}

}  // namespace
