/*
 * Puts the asset manager through id allocation per category, reading of its three-list stored form
 * in text and binary, and a round trip of the kvd side data in a scene folder. The stored-form
 * tests build their bytes with earlier_form, which writes a Record under the manager's descriptor,
 * and load them again through a Reading. The folder tests share a fixture with a temporary folder
 * and an alert handler that collects messages. They go through the single XSheetStoreController
 * instance, whose failed state outlives a test, so the fixture clears it before and after each
 * one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "AlertHandler.h"
#include "BaseSceneAsset.h"
#include "CodecTestSupport.h"
#include "Dictionary.h"
#include "FileUtils.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "XSheetStoreController.h"

namespace {

using roundtrip::Reading;
using roundtrip::Record;

// Keeps the text of the first message of each alert, so tests can count alerts and compare their
// wording. A null message is stored as an empty string, which keeps the count equal to the number
// of calls.
class SilentAlerts : public AlertHandler {
public:
    int show(const QORMessage* message, const QORMessage*, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        shown.emplace_back(message ? message->text.c_str() : "");
        return 1;
    }
    std::vector<std::string> shown;
};

TEST(AssetManager, IdsAreUniqueWithinACategory) {
    QORAssetManager m;
    QORFileReference file;
    file.set_path("/shows/a.drw", true);
    ASSERT_NE(m.insert_with_id(file, kLevelAssets, 7), nullptr);
    // Id 7 was placed by hand in an otherwise empty category, so the next free id is 7 + 1 = 8,
    // not 0.
    BaseSceneAsset* next = m.add("/shows/b.drw", kLevelAssets);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id(), 8);
    EXPECT_STREQ(next->name().c_str(), "b");
    EXPECT_EQ(next->in_use(), 1);
    EXPECT_NE(dynamic_cast<LevelAsset*>(next), nullptr);
    // Other categories keep their own numbering.
    EXPECT_EQ(m.add("/shows/c.tif", kImageAssets)->id(), 0);
    // An id means something only together with its category: 8 finds the level, and the same
    // number among the images finds nothing.
    EXPECT_EQ(m.asset_for(8, kLevelAssets), next);
    EXPECT_EQ(m.asset_for(8, kImageAssets), nullptr);

    // A taken id, a negative one and a category without a list are refused.
    EXPECT_EQ(m.insert_with_id(file, kLevelAssets, 7), nullptr);
    EXPECT_EQ(m.insert_with_id(file, kLevelAssets, -1), nullptr);
    EXPECT_EQ(m.add("/x", 5), nullptr);
    EXPECT_EQ(m.add("/x", -1), nullptr);
    // An id taken out of turn is passed over by insert.
    ASSERT_NE(m.insert_with_id(file, kImageAssets, 1), nullptr);
    QORAssetManager fresh;
    // An untouched category would start at 0, but 0 is occupied here, so the following add has to
    // give 1.
    ASSERT_NE(fresh.insert_with_id(file, kSoundAssets, 0), nullptr);
    EXPECT_EQ(fresh.add("/y.wav", kSoundAssets)->id(), 1);
    // Unlike add, which refuses category 5, make_asset returns an object for category 9. No
    // manager holds it, so the test owns it through the unique_ptr.
    std::unique_ptr<BaseSceneAsset> plain(QORAssetManager::make_asset(9, file));
    EXPECT_EQ(plain->category(), 9);
    EXPECT_TRUE(plain->check());
}

// The earlier stored form of the manager: three lists, each with its next id.
std::string earlier_form(bool binary, const std::function<void(QOROStream&)>& lists) {
    // The Record pairs the manager's descriptor with a caller-supplied body, so the reader sees a
    // stored manager whose contents are whatever lists writes, damaged or not.
    Record manager(QORAssetManager::descriptor(), lists);
    return roundtrip::write_object(binary, &manager);
}

TEST(AssetManager, ReadsTheEarlierFormAsModifiedWithEmptyNewCategories) {
    for (bool binary : {false, true}) {
        NameKeyDictionary images(128), levels(128);
        QORFileReference f;
        f.set_path("/shows/bg.tif", true);
        RasterAsset bg(f);
        bg.set_id(3);
        images.insert(3, &bg);
        f.set_path("/shows/a.drw", true);
        LevelAsset level(f);
        level.set_id(0);
        levels.insert(0, &level);
        const std::string bytes = earlier_form(binary, [&](QOROStream& o) {
            // Each list goes out as an object pointer followed by its next id: the images hold id
            // 3, so 4 follows, and the levels hold id 0, so 1 follows. The null pointer with 0
            // stands for an empty third list.
            o << static_cast<const QORObject*>(&images) << 4;
            o << static_cast<const QORObject*>(&levels) << 1;
            o << static_cast<const QORObject*>(nullptr) << 0;
        });
        // The dictionaries are declared before the assets and therefore destroyed after them.
        // Emptying them here means their destructors meet no pointers to stack objects that are
        // already gone.
        images.clear();
        levels.clear();
        Reading r(bytes);
        // Reading this form prints the names it meets to standard output. The text is captured for
        // the last check of the loop, which pins the user name before the file name.
        testing::internal::CaptureStdout();
        std::unique_ptr<QORObject> ob(r.in.read_object(QORAssetManager::descriptor()));
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(r.in.error(), 0) << binary;
        auto* m = dynamic_cast<QORAssetManager*>(ob.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->flags(), 1);
        ASSERT_NE(m->asset_for(3, kImageAssets), nullptr);
        EXPECT_STREQ(m->asset_for(3, kImageAssets)->file().local_path().c_str(), "/shows/bg.tif");
        EXPECT_STREQ(m->asset_for(3, kImageAssets)->name().c_str(), "bg");
        EXPECT_EQ(dynamic_cast<RasterAsset*>(m->asset_for(3, kImageAssets))->slot(0), -1);
        EXPECT_NE(dynamic_cast<LevelAsset*>(m->asset_for(0, kLevelAssets)), nullptr);
        EXPECT_EQ(m->next_id(kImageAssets), 4);
        // The sound list was stored as null, and the three-list form has no place for models or
        // worlds. All three categories must still be usable, empty and counting from 0.
        for (int c : {kSoundAssets, kModelAssets, kWorldAssets}) {
            EXPECT_TRUE(m->assets(c).empty());
            EXPECT_EQ(m->next_id(c), 0);
        }
        EXPECT_NE(out.find("Read user name : bg\nRead file name : /shows/bg.tif\n"), std::string::npos);
    }
}

TEST(AssetManager, DamagedEarlierFormsGiveAnErrorAndNoManager) {
    QORFileReference f;
    f.set_path("/shows/bg.tif", true);
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> body;
        // True when the reader must return no object and set a stream error; false when it must
        // repair the data and still deliver a manager.
        bool fails;
    } cases[] = {
        {"a list value that is no asset",
         [](QOROStream& o) {
             NameKeyDictionary d(4);
             // A string can be held by the dictionary and written to the stream like other
             // objects, so the reader has to check that each value it gets is an asset.
             QORString not_asset("x");
             d.insert(0, &not_asset);
             o << static_cast<const QORObject*>(&d) << 1;
             d.clear();
         },
         true},
        {"one asset under two ids",
         [&](QOROStream& o) {
             NameKeyDictionary d(4);
             RasterAsset a(f);
             d.insert(0, &a);
             // Both keys lead to one object, while an asset carries a single id, so the list
             // contradicts itself whichever id is believed.
             d.insert(1, &a);
             o << static_cast<const QORObject*>(&d) << 2;
             d.clear();
         },
         true},
        {"one list for two categories",
         [&](QOROStream& o) {
             NameKeyDictionary d(4);
             RasterAsset a(f);
             d.insert(0, &a);
             // The same dictionary is streamed in the image position and again in the level
             // position, which would put one asset into two categories.
             o << static_cast<const QORObject*>(&d) << 1 << static_cast<const QORObject*>(&d) << 1;
             d.clear();
         },
         true},
        {"a stream cut after the first list",
         [&](QOROStream& o) {
             NameKeyDictionary d(4);
             RasterAsset a(f);
             d.insert(0, &a);
             // The body ends where the next id of the first list should follow, so the reader runs
             // out of data inside the manager.
             o << static_cast<const QORObject*>(&d);
             d.clear();
         },
         true},
        {"a next id below the listed ids",
         [&](QOROStream& o) {
             NameKeyDictionary d(4);
             RasterAsset a(f);
             d.insert(5, &a);
             // A stored next id of 0 beside a listed id of 5 would let later adds climb into an
             // occupied id. The reader is expected to raise it to 5 + 1 = 6 and carry on without
             // an error.
             o << static_cast<const QORObject*>(&d) << 0 << static_cast<const QORObject*>(nullptr) << 0
               << static_cast<const QORObject*>(nullptr) << 0;
             d.clear();
         },
         false},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            Reading r(earlier_form(binary, c.body));
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            std::unique_ptr<QORObject> ob(r.in.read_object(QORAssetManager::descriptor()));
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            if (c.fails) {
                EXPECT_EQ(ob, nullptr) << c.what;
                EXPECT_NE(r.in.error(), 0) << c.what;
                // A failed read leaves no manager to look at, so the checks on the next id below
                // apply to the repaired case alone.
                continue;
            }
            auto* m = dynamic_cast<QORAssetManager*>(ob.get());
            ASSERT_NE(m, nullptr) << c.what;
            EXPECT_EQ(m->next_id(kImageAssets), 6);
            // Adding an asset confirms that the repaired number is the one really handed out, not
            // just the one reported.
            EXPECT_EQ(m->add("/y.tif", kImageAssets)->id(), 6);
        }
    }
}

TEST(AssetManager, StoredFormsOfAssetsAndTheManager) {
    QORFileReference f;
    f.set_path("/shows/a.drw", true);
    for (bool binary : {false, true}) {
        LevelAsset level(f);
        level.set_id(12);
        Reading r(roundtrip::write_object(binary, &level));
        testing::internal::CaptureStdout();
        // The descriptor asked for is that of the base class, yet a LevelAsset must come back: the
        // concrete class is taken from the stream.
        std::unique_ptr<QORObject> ob(r.in.read_object(BaseSceneAsset::descriptor()));
        testing::internal::GetCapturedStdout();
        auto* back = dynamic_cast<LevelAsset*>(ob.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(r.in.error(), 0);
        EXPECT_EQ(back->id(), 12);
        EXPECT_EQ(back->category(), kLevelAssets);
        EXPECT_STREQ(back->file().local_path().c_str(), "/shows/a.drw");
        EXPECT_FALSE(back->replaced());
    }
    // The text form pins the order: id, category, name, stored path, then -1.
    LevelAsset level(f);
    const std::string text = roundtrip::write_object(false, &level);
    // The name is looked for in quotes first and after a space otherwise, so the order check works
    // with either spelling.
    const size_t name_at = text.find("\"a\"") != std::string::npos ? text.find("\"a\"") : text.find(" a");
    EXPECT_NE(name_at, std::string::npos);
    EXPECT_LT(name_at, text.find("/shows/a.drw"));
    // Searching from the path's position onwards proves that the -1 comes after it. If the path
    // were absent, the start would be npos, nothing would be found, and this check would fail too.
    EXPECT_NE(text.find("-1", text.find("/shows/a.drw")), std::string::npos);

    // An object whose storer must only print its message to standard error and leave the stream as
    // it was.
    struct Unstorable {
        const QORObject* ob;
        const char* message;
    };
    QORAssetManager manager;
    ModelAsset model(f);
    for (const Unstorable& u : {Unstorable{&manager, "QORAssetManager is obsolete and cannot be stored.\n"},
                                Unstorable{&model, "Shouldn't be trying to store a ModelAsset to disc\n"}}) {
        testing::internal::CaptureStderr();
        StringSink sink;
        QOROFileStream out(&sink, false);
        u.ob->storer(out);
        out.close();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), u.message);
        // A stream may emit bytes of its own even when nothing is stored. Comparing with one that
        // had an empty body, instead of with an empty string, shows that the storer added nothing.
        const std::string empty = roundtrip::write(false, [](QOROStream&) {});
        EXPECT_EQ(sink.bytes, empty);
    }
}

class SceneAssetsTest : public ::testing::Test {
protected:
    // The working directory belongs to the whole process. It is noted here and restored in
    // TearDown, which runs before tmp_ is destroyed, so a test that moves into the temporary
    // folder doesn't leave later tests there.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd_ = cwd;
        controller().clear_failed();
    }
    void TearDown() override {
        controller().clear_failed();
        ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
    }
    static XSheetStoreController& controller() { return XSheetStoreController::instance(); }
    TempFolder tmp_;
    std::string saved_cwd_;
    SilentAlerts alerts_;
    // Declared after alerts_, so it is destroyed first and the handler it points to stays alive
    // for as long as it is installed.
    ScopedAlertHandler scoped_{&alerts_};
};

TEST_F(SceneAssetsTest, TheSideDataListsEveryCategoryAndReadsBack) {
    QORAssetManager m;
    m.add("/shows/bg.tif", kImageAssets);
    QORFileReference f;
    f.set_path("/shows/a.drw", true);
    // Placing id 7 by hand before the next add gives the levels ids 7 and 8 with next id 9, so the
    // round trip has to keep a numbering that doesn't start at 0.
    m.insert_with_id(f, kLevelAssets, 7);
    m.add("/shows/b.drw", kLevelAssets);
    m.add("/shows/voice.wav", kSoundAssets);
    m.add("/shows/model.cmd", kModelAssets);
    m.add("/shows/set.wld", kWorldAssets);
    ASSERT_EQ(m.write_scene_assets(tmp_.path.c_str(), QORString()), 0);
    const std::string kvd = TempFolder::contents(tmp_.file("kvd"));
    for (const char* key : {"Images", "Levels", "Sounds", "Models", "Worlds"})
        EXPECT_NE(kvd.find(key), std::string::npos) << key;

    // read_scene_assets gets no path, just the controller, so the folder has to be entered before
    // the call.
    ASSERT_TRUE(controller().enter_folder(tmp_.path.c_str(), 0, 1));
    std::unique_ptr<QORAssetManager> back(QORAssetManager::read_scene_assets(controller()));
    EXPECT_FALSE(controller().is_failed());
    for (int c = 0; c < kAssetCategoryCount; ++c) {
        const auto a = m.assets(c);
        const auto b = back->assets(c);
        ASSERT_EQ(a.size(), b.size()) << c;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->id(), b[i]->id());
            EXPECT_STREQ(a[i]->file().local_path().c_str(), b[i]->file().local_path().c_str());
            // Comparing descriptors checks that each asset came back as its own class, which equal
            // ids and paths alone would not show.
            EXPECT_EQ(a[i]->class_descriptor(), b[i]->class_descriptor());
        }
        EXPECT_EQ(back->next_id(c), m.next_id(c));
    }
    // Written again, the side data is the same bytes.
    TempFolder again;
    ASSERT_EQ(back->write_scene_assets(again.path.c_str(), QORString()), 0);
    EXPECT_EQ(TempFolder::contents(again.file("kvd")), kvd);
}

// One flipped byte in a list's name still parses, but would drop every asset
// of the list: the side data is reported damaged once, naming it, and the load
// fails as for other damage.
TEST_F(SceneAssetsTest, AFlippedByteThatStillParsesIsReportedAsDamage) {
    QORAssetManager m;
    m.add("/shows/a.tif", kImageAssets);
    m.add("/shows/b.tif", kImageAssets);
    m.add("/shows/ball.lvl", kLevelAssets);
    ASSERT_EQ(m.write_scene_assets(tmp_.path.c_str(), QORString()), 0);
    const std::string kvd = TempFolder::contents(tmp_.file("kvd"));
    const struct {
        const char *what, *from, *to;
    } cases[] = {
        {"the level list's name", "Levels", "Mevels"},
        {"the image list's name", "Images", "Imagds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the intact text, so the damage of one case doesn't carry over into
        // the next.
        std::string damaged = kvd;
        const size_t at = damaged.find(c.from);
        ASSERT_NE(at, std::string::npos) << kvd;
        // Each replacement has the same length as the original and alters one letter, L to M or e
        // to d, so everything after it keeps its position and the text still parses.
        damaged.replace(at, std::string(c.from).size(), c.to);
        tmp_.write("kvd", damaged);
        // Alerts gather over the whole test; without this the second case would count two instead
        // of one.
        alerts_.shown.clear();
        ASSERT_TRUE(controller().enter_folder(tmp_.path.c_str(), 0, 1));
        std::unique_ptr<QORAssetManager> back(QORAssetManager::read_scene_assets(controller()));
        EXPECT_TRUE(controller().is_failed());
        ASSERT_EQ(alerts_.shown.size(), 1u);
        EXPECT_EQ(alerts_.shown[0],
                  QORMessage("xsheetsc/DamagedSideData", MessageText(tmp_.file("kvd").c_str())).text.c_str());
        // The failure stays set in the shared controller, and the next round needs to start
        // without it.
        controller().clear_failed();
    }
}

TEST_F(SceneAssetsTest, WithoutSideDataTheAssetsSectionIsRead) {
    ASSERT_TRUE(controller().enter_folder(tmp_.path.c_str(), 0, 1));
    {
        // No section at all: the controller fails and an empty list comes back.
        std::unique_ptr<QORAssetManager> none(QORAssetManager::read_scene_assets(controller()));
        EXPECT_TRUE(controller().is_failed());
        ASSERT_EQ(alerts_.shown.size(), 1u);
        EXPECT_EQ(alerts_.shown[0], QORMessage("xsheetsc/CantOpenFile", MessageText("Assets")).text.c_str());
        EXPECT_TRUE(none->assets(kImageAssets).empty());
        controller().clear_failed();
    }
    NameKeyDictionary images(4);
    QORFileReference f;
    f.set_path("/shows/bg.tif", true);
    RasterAsset bg(f);
    images.insert(0, &bg);
    // The section holds the binary three-list form, with the one image under id 0 and next id 1,
    // and null for the other two lists.
    const std::string bytes = earlier_form(true, [&](QOROStream& o) {
        o << static_cast<const QORObject*>(&images) << 1 << static_cast<const QORObject*>(nullptr) << 0
          << static_cast<const QORObject*>(nullptr) << 0;
    });
    images.clear();
    tmp_.write("Assets", bytes);
    testing::internal::CaptureStdout();
    // The folder entered at the start is still current, so writing the section file into it is
    // enough for the second attempt to succeed.
    std::unique_ptr<QORAssetManager> m(QORAssetManager::read_scene_assets(controller()));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(controller().is_failed());
    ASSERT_NE(m->asset_for(0, kImageAssets), nullptr);
    EXPECT_EQ(m->flags(), 1);
}

}  // namespace
