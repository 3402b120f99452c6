/*
 * Tests the process-wide provider that shares drawings by path, with fake drawings in place of
 * real ones. A caller turns a path into an id, which takes a reference, locks the id to get the
 * object, unlocks it and finally releases the path. References keep the drawing object alive,
 * while locks keep its layers in memory. The last tests set a small cache budget and check
 * eviction, first in one thread and then with two threads sharing the same paths.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AlertHandler.h"
#include "DrawingObjectProvider.h"
#include "QORMessage.h"
#include "Settings.h"
#include "fake_drawing.h"
#include "RecordingAlerts.h"

namespace {

class DrawingProvider : public ::testing::Test {
protected:
    // The maker has to be in place before the first path is looked up, since the provider calls it
    // to build a drawing.
    void SetUp() override { set_drawing_maker(&fake_drawing::make); }
    // Each test its own paths: the provider lives for the process.
    QORString path(const char* leaf) const {
        // The running test's name becomes a folder, as in
        // /provider-test/KeysIgnoreTheExtension/12, so entries left by one test cannot meet
        // another's.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return QORString((std::string("/provider-test/") + info->name() + "/" + leaf).c_str());
    }
};
}  // namespace

TEST_F(DrawingProvider, KeysIgnoreTheExtension) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Only a dot in the last path component starts an extension. Cutting "a.b/c" at its last dot
    // would leave "a" and wrongly match "a.drw".
    const std::vector<Case> cases = {
        {"L/12", "L/12.drw", true}, {"L/12", "L/12.tif", true}, {"L/12.gra", "L/12.drw", true},
        {"a.b/c", "a.b/c.drw", true}, {"a.b/c", "a.drw", false}, {"L/12", "L/13", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawing_key_for_path(QORString(c.a)).equals(drawing_key_for_path(QORString(c.b))), c.same)
            << c.a << " / " << c.b;
    const ObjectProviderID k = drawing_key_for_path(QORString("a.b/c"));
    // The text a.b/c.drw has nine characters, and the key's length is one more.
    EXPECT_EQ(k.length(), 10);
    EXPECT_EQ(drawing_provider().key_text(k), "a.b/c.drw");

    const int id = drawing_id_for_path(path("12"), 0);
    ASSERT_GE(id, 0);
    // Each of these calls finds the same entry and takes a further reference.
    EXPECT_EQ(drawing_id_for_path(path("12.drw"), 2), id);
    EXPECT_EQ(drawing_id_for_path(path("12.tif"), 4), id);
    ProvidedDrawing* d = lock_drawing(id);
    ASSERT_TRUE(d);
    // The flags 0, 2 and 4 of the three calls add up to 6, so later requests extend the flags
    // instead of replacing them.
    EXPECT_EQ(static_cast<fake_drawing::Drawing*>(d)->flags_, 6);
    unlock_drawing(id);
    // Three releases balance the three lookups. The id stays usable afterwards, but locking it
    // gives null.
    for (int i = 0; i < 3; ++i) release_drawing_path(path("12"));
    EXPECT_EQ(lock_drawing(id), nullptr) << "deleted with its last reference";
}

TEST_F(DrawingProvider, LockingWithoutReferencesNeitherLoadsNorCounts) {
    const int id = drawing_id_for_path(path("a"), 0);
    ASSERT_GE(id, 0);
    // Drops the only reference while the entry itself remains, so the id is still valid for the
    // checks below.
    release_drawing_path(path("a"));
    const int made = fake_drawing::made;
    EXPECT_EQ(lock_drawing(id), nullptr);
    // An unchanged counter shows that the lock did not build a drawing anew.
    EXPECT_EQ(fake_drawing::made, made);
    EXPECT_EQ(drawing_provider().entry_at(id)->locks(), 0);
    // -1 and ids beyond the entries pass through.
    EXPECT_EQ(lock_drawing(-1), nullptr);
    EXPECT_EQ(lock_drawing(1 << 20), nullptr);
    // Unlocking hands -1 back, but answers 0 for an id past the last entry.
    EXPECT_EQ(unlock_drawing(-1), -1);
    EXPECT_EQ(unlock_drawing(1 << 20), 0);
}

TEST_F(DrawingProvider, UnknownPathsMakeNoEntry) {
    // Neither releasing nor looking up an unknown path may add an entry, so the count is taken
    // first.
    const int entries = drawing_provider().entry_count();
    release_drawing_path(path("never"));
    EXPECT_EQ(drawing_id_if_registered(path("never")), -1);
    EXPECT_EQ(drawing_provider().entry_count(), entries);
}

TEST_F(DrawingProvider, MissingDrawingIsReported) {
    RecordingAlerts alerts;
    ScopedAlertHandler scope(&alerts);
    const QORString p = path("missing");
    EXPECT_EQ(drawing_id_for_path(p, 0), -1);
    // The failed load returned -1, yet the entry exists and can be found. Locking it tries the
    // load again, which brings the second alert.
    const int id = drawing_id_if_registered(p);
    ASSERT_GE(id, 0) << "the reference stays with the entry";
    EXPECT_EQ(lock_drawing(id), nullptr);
    unlock_drawing(id);
    const QORString key = drawing_provider().key_text(drawing_key_for_path(p));
    ASSERT_EQ(alerts.texts.size(), 2u) << "one alert per failed load";
    EXPECT_EQ(alerts.texts[0], QORMessage("drawpal/MissingDrawing", MessageText(key)).text.c_str());
    EXPECT_EQ(alerts.titles[0], QORMessage("drawpal/MissingDrawingTitle").text.c_str());
    EXPECT_NE(alerts.texts[0].find(key.c_str()), std::string::npos);
}

TEST_F(DrawingProvider, RegisteringAnObjectAdoptsIt) {
    // Not deleted here: the provider takes the object over, and releasing its path at the end
    // drops the reference.
    auto* mine = new fake_drawing::Drawing(path("own"));
    const int id = register_drawing_object(mine);
    ASSERT_GE(id, 0);
    EXPECT_EQ(lock_drawing(id), mine);
    unlock_drawing(id);
    bool seen = false;
    for (auto it = live_drawings(); it->valid(); it->next()) seen = seen || it->position() == id;
    EXPECT_TRUE(seen);
    release_drawing_path(path("own"));
}

TEST_F(DrawingProvider, ScrubbingUnloadsOnlyUnlockedLayers) {
    ScopedDefault budget("*.SystemCacheSize", "1");
    // The provider keeps its budget until told to read it again, so the new default has no effect
    // before this call.
    ObjectProvider::reread_budget();
    // Two drawings of 400 KB fit into the 1 MB checked below; a third would make 1200 KB.
    fake_drawing::bytes_per_drawing = 400 * 1024;
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(drawing_id_for_path(path(std::to_string(i).c_str()), 0));
    auto* held = static_cast<fake_drawing::Drawing*>(lock_drawing(ids[0]));
    ASSERT_TRUE(held);
    held->use();
    for (int i = 1; i < 6; ++i) {
        auto* d = static_cast<fake_drawing::Drawing*>(lock_drawing(ids[i]));
        ASSERT_TRUE(d);
        d->use();
        // Once unlocked, a drawing's layers may be dropped to make room for the next one.
        unlock_drawing(ids[i]);
    }
    EXPECT_TRUE(held->loaded_) << "a locked drawing keeps its layers";
    int unloaded = 0;
    for (int i = 1; i < 6; ++i) {
        ASSERT_TRUE(drawing_provider().has_object(ids[i])) << "the drawing object stays";
        // Reads the object through its entry, without locking it.
        auto* d = static_cast<fake_drawing::Drawing*>(drawing_provider().entry_at(ids[i])->object());
        unloaded += d->loaded_ ? 0 : 1;
    }
    // The held drawing takes 400 KB, which leaves room for one more, so at least three of the
    // other five must have been unloaded.
    EXPECT_GE(unloaded, 3);
    EXPECT_LE(ObjectProvider::bytes_in_use(), 1024 * 1024);
    unlock_drawing(ids[0]);
    for (int i = 0; i < 6; ++i) release_drawing_path(path(std::to_string(i).c_str()));
    fake_drawing::bytes_per_drawing = 0;
    ObjectProvider::reread_budget();
}

TEST(DrawingProviderThreads, TwoThreadsShareDrawings) {
    set_drawing_maker(&fake_drawing::make);
    // A budget under two drawings, so that the cache evicts while both threads work.
    ScopedDefault budget("*.SystemCacheSize", "1");
    ObjectProvider::reread_budget();
    fake_drawing::bytes_per_drawing = 600 * 1024;
    // Earlier tests may have left drawings alive, so the end is compared with this count and not
    // with zero.
    const int before = fake_drawing::alive;
    auto work = [](int seed) {
        for (int round = 0; round < 200; ++round) {
            // Both threads walk the same seven paths one step apart: round 0 uses 1 and 2, round 6
            // uses 0 and 1.
            const QORString p(("/provider-threads/" + std::to_string((round + seed) % 7)).c_str());
            const int id = drawing_id_for_path(p, seed);
            if (auto* d = static_cast<fake_drawing::Drawing*>(lock_drawing(id))) {
                d->use();
                (void)d->drawing_path();
            }
            unlock_drawing(id);
            (void)drawing_id_if_registered(p);
            // Balances the lookup of this round, so a thread holds no reference between rounds.
            release_drawing_path(p);
        }
    };
    std::thread a(work, 1), b(work, 2);
    // Both threads must have finished before the counters are read.
    a.join();
    b.join();
    EXPECT_EQ(fake_drawing::alive, before) << "every drawing went with its last reference";
    EXPECT_LE(ObjectProvider::bytes_in_use(), 1024 * 1024);
    fake_drawing::bytes_per_drawing = 0;
    ObjectProvider::reread_budget();
}
