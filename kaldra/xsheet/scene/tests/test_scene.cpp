/*
 * Saves small scenes into temporary folders, loads them back and compares the section files byte
 * for byte, then repeats this with missing, damaged, blocked or lost files and with file
 * operations that fail on demand. The SceneTest fixture builds the sample scene and records the
 * alerts, so a test can check both the result and how often the user was told. The store
 * controller and the recording watcher are shared by the whole process, and for that reason SetUp
 * and TearDown reset them around each test. SceneTestNode stands for a level column: it can refuse
 * a scene while the graph is bound, which makes the load fail as a whole.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "BaseSceneAsset.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "Column.h"
#include "CoverSheet.h"
#include "DWNode.h"
#include "FileUtils.h"
#include "HeaderOStream.h"
#include "KeyCell.h"
#include "LostFileCheck.h"
#include "ProcessEnv.h"
#include "QORAssetManager.h"
#include "QORCamera.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneFileOps.h"
#include "SceneWatcher.h"
#include "StreamRoundTrip.h"
#include "SubColumn.h"
#include "TempFolder.h"
#include "XSheet.h"
#include "XSheetStoreController.h"

// A node of the tests with a column; when its scene lists a level asset 0,
// binding checks that asset's file and fails when the file is given up, as
// the level columns do.
class SceneTestNode : public DWNode {
    // The class is registered with the macros because a load builds nodes from the class named in
    // the Graph section; without the registration the sample could be written but not read back.
    CNODE_DECLARE_CLASS(SceneTestNode)
public:
    SceneTestNode() = default;
    // The flag is sampled in the reading constructor, since read_sections sets it just for the
    // time the Graph section is read and turns it on again afterwards.
    explicit SceneTestNode(QORIStream& in) : DWNode(in) { tags_flag_seen = drawing_window_tags_present() ? 1 : 0; }
    // Whether the old-stream tag flag was on while the last node was read.
    static inline int tags_flag_seen = -1;
    CNodeOp* make_op(int) override { return nullptr; }
    // True means failure here, as in QORScene::attach. A true from this method is expected to
    // travel through bind_to_scene and attach to load, which then deletes the scene and answers
    // null. A node without a graph or scene, or a scene without level asset 0, goes straight to
    // the base class.
    bool bind_to_owner() override {
        if (auto* scene = graph() ? dynamic_cast<QORScene*>(graph()->scene()) : nullptr)
            if (BaseSceneAsset* level = scene->assets()->asset_for(0, kLevelAssets))
                if (level->check()) return true;
        return DWNode::bind_to_owner();
    }
};
CNODE_DEFINE_CLASS_COMMON(SceneTestNode, "DWNode", -1, "Scene Test", 3, false, 0, 0, 0, nullptr)

namespace {

// Takes the place of the alert display during a test and keeps the message and title texts as
// copies, so they can be compared after the messages are gone. A null message or title is recorded
// as empty text.
class AlertRecorder : public AlertHandler {
public:
    int show(const QORMessage* message, const QORMessage* title, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        shown.push_back({message ? message->text.c_str() : "", title ? title->text.c_str() : ""});
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

// Watchers stay registered for the life of the process: one records while a test wants it.
class RecordingWatcher : public SceneWatcher {
public:
    void scene_constructing(QORScene*) override { note("constructing"); }
    void scene_constructed(QORScene*) override { note("constructed"); }
    void scene_destroying(QORScene*) override { note("destroying"); }
    void scene_destroyed(QORScene*) override { note("destroyed"); }
    void scene_loading(QORScene*, XSheetStoreController*) override { note("loading"); }
    // The locator is noted at this point because load removes it before returning; afterwards a
    // test could not tell which one was used while the sections were read.
    void scene_loaded(QORScene*, XSheetStoreController*) override {
        note("loaded");
        locator_while_loading = current_file_locator();
    }
    void scene_attached(QORScene*, XSheetStoreController*) override { note("attached"); }
    void scene_saving(QORScene*, XSheetStoreController*) override { note("saving"); }
    void scene_saved(QORScene*, XSheetStoreController*) override { note("saved"); }
    // is_modified of a scene asks the watchers after its own parts, so true from here makes an
    // otherwise unchanged scene count as modified.
    bool is_scene_modified(QORScene*) override { return holds_changes; }

    // Events are dropped unless a test has switched recording on, since the watcher is also told
    // about the scenes of every later test.
    void note(const char* what) {
        if (recording) events.emplace_back(what);
    }
    bool recording = false;
    bool holds_changes = false;
    FileLocator* locator_while_loading = nullptr;
    std::vector<std::string> events;

    // The static makes sure the watcher is added once. A second registration would put each event
    // into the list twice, and deleting it would leave a dangling entry, as the scene class offers
    // no way to take a watcher out.
    static RecordingWatcher& instance() {
        static RecordingWatcher* w = [] {
            auto* made = new RecordingWatcher;
            QORScene::add_watcher(made);
            return made;
        }();
        return *w;
    }
};

// The names store writes, in its writing order. FuzzSeeds also derives its selector byte from the
// position, so a change of order changes the meaning of the seeds.
const char* const kSectionFiles[] = {"XSheet", "CoverSheet", "Graph", "kvd"};

class SceneTest : public ::testing::Test {
protected:
    // The working folder is remembered so that TearDown can return to it, whatever folder a test
    // left the process in. The level file must exist before a sample scene is loaded:
    // SceneTestNode checks it while binding and would otherwise refuse the scene.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd_ = cwd;
        controller().clear_failed();
        RecordingWatcher::instance().events.clear();
        std::ofstream(level_) << "level";
    }
    // Undoes what a test may leave in the process-wide objects, also when it stopped early at a
    // failed ASSERT. A controller left in the failed state would make read_section give up at
    // once.
    void TearDown() override {
        RecordingWatcher::instance().recording = false;
        RecordingWatcher::instance().holds_changes = false;
        controller().clear_failed();
        controller().set_mode(XSheetStoreController::kTrackChanges);
        ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
    }
    static XSheetStoreController& controller() { return XSheetStoreController::instance(); }

    // A scene with one node whose column has a track of three keys, and assets.
    std::unique_ptr<QORScene> sample_scene() const { return sample_scene(level_); }
    // The keys lie at frames 1, 5 and 9, so last_key_frame is 9; the save tests add a key at 20
    // and tell the old scene from the new by this number. The image and sound paths need not
    // exist, because the test node checks nothing but level asset 0.
    static std::unique_ptr<QORScene> sample_scene(const std::string& level_path) {
        auto scene = std::make_unique<QORScene>();
        auto* node = new SceneTestNode();
        node->create_channels();
        auto* track = new SubColumn();
        track->make_header_cells();
        for (int f : {1, 5, 9}) track->insert_key_cell(track->new_key(), f);
        node->add_sub_column(0, track, "Size");
        node->add_to_graph(scene->graph());
        node->set_drawing_window_tag(5.0);
        scene->assets()->add(level_path.c_str(), kLevelAssets);
        scene->assets()->add("/shows/ep1/bg.tif", kImageAssets);
        scene->assets()->add("/shows/ep1/voice.wav", kSoundAssets);
        return scene;
    }
    std::string folder(const char* name) const { return tmp_.file(name); }
    // Covers the four sections alone; other entries of the folder go unnoticed here, which is why
    // some tests count the folder's entries as well.
    static std::map<std::string, std::string> section_bytes(const std::string& dir) {
        std::map<std::string, std::string> bytes;
        for (const char* s : kSectionFiles) bytes[s] = TempFolder::contents(dir + "/" + s);
        return bytes;
    }
    // Answers the first node of the graph, or null when there is none or it is of another class;
    // it does not check that no second node follows.
    static SceneTestNode* only_node(const QORScene& scene) {
        ListWalker w(scene.graph()->nodes());
        return w.next() ? dynamic_cast<SceneTestNode*>(w.current()) : nullptr;
    }

    // The order of the members matters: level_ is initialised from tmp_, and scoped_ holds a
    // pointer to alerts_, so each must be declared after the one it uses and is destroyed before
    // it.
    TempFolder tmp_;
    // The level file of the sample scenes, outside their folders.
    std::string level_ = tmp_.file("a.drw");
    std::string saved_cwd_;
    AlertRecorder alerts_;
    ScopedAlertHandler scoped_{&alerts_};
};

TEST_F(SceneTest, SaveReloadSaveGivesTheSameSectionsInBothCodecs) {
    // Each codec gets folder names of its own, so the binary pass cannot pass by reading files
    // left by the text pass.
    for (QORScene::Codec codec : {QORScene::kText, QORScene::kBinary}) {
        const std::string first = folder(codec == QORScene::kText ? "t1.scene" : "b1.scene");
        const std::string second = folder(codec == QORScene::kText ? "t2.scene" : "b2.scene");
        ASSERT_TRUE(sample_scene()->store(first.c_str(), codec));
        // load takes over the LostFileCheck, so it is not deleted here. The scene is the caller's,
        // hence the unique_ptr.
        std::unique_ptr<QORScene> back(QORScene::load(false, first.c_str(), new LostFileCheck, 1));
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->name().c_str(), first.c_str());

        // The node found its column again through the scene's sheet.
        SceneTestNode* node = only_node(*back);
        ASSERT_NE(node, nullptr);
        // The column is not written with the node. write_sections has each node remember its
        // column's id, and the link is made again from that id when the scene is attached, so a
        // column here shows both halves worked.
        ASSERT_NE(node->column(), nullptr);
        EXPECT_EQ(node->column()->parent(), back->xsheet());
        ASSERT_NE(node->first_sub_column(), nullptr);
        EXPECT_EQ(node->first_sub_column()->last_key_frame(), 9);
        EXPECT_EQ(node->drawing_window_tag(), 5.0);
        ASSERT_NE(back->assets()->asset_for(0, kLevelAssets), nullptr);
        EXPECT_STREQ(back->assets()->asset_for(0, kLevelAssets)->file().local_path().c_str(), level_.c_str());
        EXPECT_NE(dynamic_cast<SoundAsset*>(back->assets()->asset_for(0, kSoundAssets)), nullptr);
        // Reading and attaching must not count as a change while no file had to be replaced, or
        // each freshly opened scene would ask to be saved.
        EXPECT_FALSE(back->is_modified());

        // The second folder is written from the loaded scene, not from the sample. Equal bytes
        // therefore show that reading lost nothing the writer puts out, and that the folder's own
        // path does not get into the sections.
        ASSERT_TRUE(back->store(second.c_str(), codec));
        const auto a = section_bytes(first);
        const auto b = section_bytes(second);
        for (const char* s : kSectionFiles) {
            EXPECT_FALSE(a.at(s).empty()) << s;
            EXPECT_EQ(a.at(s), b.at(s)) << s << " codec " << codec;
        }
        // rfind with start position 0 can match nowhere but at the beginning, so this tests that
        // the section starts with the mark of its codec.
        EXPECT_EQ(a.at("XSheet").rfind(codec == QORScene::kText ? "@QOR-ASCII:" : "@QOR-BIN:", 0), 0u);
        for (const char* key : {"Images", "Levels", "Sounds", "Models", "Worlds"})
            EXPECT_NE(a.at("kvd").find(key), std::string::npos) << key;
        // Saved over its own folder, nothing changes either; no file is left beside.
        ASSERT_TRUE(back->store(first.c_str(), codec));
        EXPECT_EQ(section_bytes(first), a);
        // The iterator also lists names that begin with a dot, so four entries means that no
        // .saving or .previous file is left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(first), {}), 4);
    }
    EXPECT_TRUE(alerts_.shown.empty());
}

TEST_F(SceneTest, AMissingSectionGivesOneAlertNamingIt) {
    const std::string dir = folder("a.scene");
    ASSERT_TRUE(sample_scene()->store(dir.c_str()));
    // Sections are read in the order XSheet, CoverSheet, Graph. Once one is missing the controller
    // is failed and read_section returns before opening the next, which keeps it to a single
    // alert: without XSheet, for example, CoverSheet and Graph are not tried.
    for (const char* missing : {"Graph", "CoverSheet", "XSheet"}) {
        const std::string kept = TempFolder::contents(dir + "/" + missing);
        ASSERT_EQ(::unlink((dir + "/" + missing).c_str()), 0);
        alerts_.shown.clear();
        EXPECT_EQ(QORScene::load(false, dir.c_str(), nullptr, 1), nullptr) << missing;
        ASSERT_EQ(alerts_.shown.size(), 1u) << missing;
        EXPECT_EQ(alerts_.shown[0].first, QORMessage("xsheetsc/CantOpenFile", MessageText(missing)).text.c_str());
        EXPECT_EQ(alerts_.shown[0].second, QORMessage("xsheetsc/FileOpFailed").text.c_str());
        // load clears the failed state on its way out. If it stayed set, a caller that asks the
        // controller next would see a failure that was already reported.
        EXPECT_FALSE(controller().is_failed());
        // Put back, the next load succeeds.
        std::ofstream(dir + "/" + missing, std::ios::binary) << kept;
        std::unique_ptr<QORScene> back(QORScene::load(false, dir.c_str(), nullptr, 1));
        EXPECT_NE(back, nullptr) << missing;
    }
    alerts_.shown.clear();
    // load does not look at the result of enter_folder; it goes on to build the scene and relies
    // on the controller's failed state, so a missing folder must also end in null with one alert.
    EXPECT_EQ(QORScene::load(false, folder("none.scene").c_str(), nullptr, 1), nullptr);
    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].first,
              QORMessage("xsheetsc/FolderNotFound", MessageText(folder("none.scene").c_str())).text.c_str());
}

TEST_F(SceneTest, DamagedSectionsGiveTheirErrorAndNoScene) {
    // Each entry turns the good bytes of a section into damaged ones. The good bytes are read once
    // per section and written back after the last damage, so no two damages add up and one section
    // is damaged at a time.
    struct Damage {
        const char* what;
        std::string (*apply)(const std::string&);
    } damages[] = {
        {"cut in half", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        {"cut after the header", [](const std::string& b) { return b.substr(0, 24); }},
        {"garbled in the middle",
         [](const std::string& b) {
             std::string g = b;
             // Overwrites up to 16 bytes from one third of the length on: in a section of 300
             // bytes these are bytes 100 to 115. The second limit keeps the loop inside a shorter
             // section.
             for (size_t i = g.size() / 3; i < g.size() / 3 + 16 && i < g.size(); ++i) g[i] = static_cast<char>(0xA5);
             return g;
         }},
        {"empty", [](const std::string&) { return std::string(); }},
    };
    for (QORScene::Codec codec : {QORScene::kText, QORScene::kBinary}) {
        const std::string dir = folder(codec == QORScene::kText ? "t.scene" : "b.scene");
        ASSERT_TRUE(sample_scene()->store(dir.c_str(), codec));
        for (const char* section : {"XSheet", "CoverSheet", "Graph", "kvd"}) {
            const std::string path = dir + "/" + section;
            const std::string good = TempFolder::contents(path);
            for (const Damage& d : damages) {
                std::ofstream(path, std::ios::binary | std::ios::trunc) << d.apply(good);
                alerts_.shown.clear();
                // Output is captured during the load so that what it prints about the damaged data
                // does not clutter the test log; the captured text is not examined.
                testing::internal::CaptureStderr();
                testing::internal::CaptureStdout();
                std::unique_ptr<QORScene> scene(QORScene::load(false, dir.c_str(), nullptr, 1));
                testing::internal::GetCapturedStdout();
                testing::internal::GetCapturedStderr();
                EXPECT_EQ(scene, nullptr) << section << " " << d.what;
                // A garbled path in the side data is only a lost file, which the
                // sample's level node gives up without an alert.
                if (std::string(section) == "kvd")
                    EXPECT_LE(alerts_.shown.size(), 1u) << d.what;
                else
                    EXPECT_EQ(alerts_.shown.size(), 1u) << section << " " << d.what;
                EXPECT_FALSE(controller().is_failed());
            }
            std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
        }
        // A section holding another class is refused too.
        {
            // The stream itself is well formed, so nothing but the class of its root can be
            // refused. read_section asks for a CoverSheet, and an object of another class must end
            // in null with one alert.
            QOROFileStream out((dir + "/CoverSheet").c_str(), 1, 161);
            QORString other("not a cover sheet");
            out << static_cast<const QORObject*>(&other);
            out.close();
        }
        alerts_.shown.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(QORScene::load(false, dir.c_str(), nullptr, 1), nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(alerts_.shown.size(), 1u);
    }
}

TEST_F(SceneTest, AReadOnlyLoadMarksEveryPartAndIsNotSavedOver) {
    const std::string dir = folder("a.scene");
    ASSERT_TRUE(sample_scene()->store(dir.c_str()));
    const auto before = section_bytes(dir);
    std::unique_ptr<QORScene> scene(QORScene::load(true, dir.c_str(), nullptr, 1));
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->read_only());
    EXPECT_TRUE(scene->xsheet()->read_only());
    EXPECT_TRUE(scene->graph()->read_only());
    EXPECT_TRUE(scene->cover_sheet()->read_only());
    // store decides by the read-only flag and the folder, not by whether there are changes; the
    // mark gives the scene something to save when it is refused.
    scene->mark_modified();
    EXPECT_FALSE(scene->store(dir.c_str()));
    // The single alert is checked before the second attempt, as that refusal reports again. The
    // spelling with a trailing dot differs as text, so same_folder has to recognise it by device
    // and inode.
    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].first, QORMessage("xsheetsc/SceneReadOnly", MessageText(dir.c_str())).text.c_str());
    EXPECT_EQ(section_bytes(dir), before);
    // Nor under another spelling of its folder.
    EXPECT_FALSE(scene->store((dir + "/.").c_str()));
    EXPECT_EQ(section_bytes(dir), before);
    // Saved elsewhere, it is written like any other.
    EXPECT_TRUE(scene->store(folder("copy.scene").c_str()));
    EXPECT_EQ(section_bytes(folder("copy.scene")), before);
}

TEST_F(SceneTest, AFailedSaveLeavesThePreviousSceneLoadable) {
    const std::string dir = folder("a.scene");
    ASSERT_TRUE(sample_scene()->store(dir.c_str()));
    const auto before = section_bytes(dir);
    std::unique_ptr<QORScene> scene(QORScene::load(false, dir.c_str(), nullptr, 1));
    ASSERT_NE(scene, nullptr);
    // Both changes leave a trace that can be read back: a second level asset at index 1 and a last
    // key at 20 in place of 9. After a failed save neither may be found in the folder.
    scene->assets()->add("/shows/ep1/b.drw", kLevelAssets);
    SubColumn* track = only_node(*scene)->first_sub_column();
    track->insert_key_cell(track->new_key(), 20);

    // A folder where a new file must go (root cannot write through it either).
    struct Blocker {
        const char* name;
        const char* message_key;
        const char* named;
    } blockers[] = {
        {".Graph.saving", "xsheetsc/CantWriteFile", "Graph"},
        {".kvd.saving", "xsheetsc/CantWriteFile", "kvd"},
        {".XSheet.saving", "xsheetsc/CantWriteFile", "XSheet"},
    };
    for (const Blocker& b : blockers) {
        // write_sections accepts a plain file or nothing under the .saving name, so the folder
        // stops the save at that section. With .Graph.saving blocked, the new XSheet and
        // CoverSheet files have already been written and must be removed again, which the count of
        // five entries below confirms: four sections and the blocker.
        ASSERT_EQ(::mkdir((dir + "/" + b.name).c_str(), 0755), 0);
        alerts_.shown.clear();
        EXPECT_FALSE(scene->store(dir.c_str())) << b.name;
        ASSERT_EQ(alerts_.shown.size(), 1u) << b.name;
        EXPECT_EQ(alerts_.shown[0].first, QORMessage(b.message_key, MessageText(b.named)).text.c_str());
        EXPECT_EQ(section_bytes(dir), before) << b.name;
        // Only the blocker is left beside the sections.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 5) << b.name;
        ASSERT_EQ(::rmdir((dir + "/" + b.name).c_str()), 0);
        // The bytes are known to be equal by now; loading shows in addition that the failed save
        // left nothing in the controller that disturbs the next load.
        std::unique_ptr<QORScene> old(QORScene::load(false, dir.c_str(), nullptr, 1));
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(only_node(*old)->first_sub_column()->last_key_frame(), 9);
        EXPECT_EQ(old->assets()->asset_for(1, kLevelAssets), nullptr);
    }
    // Links under the new files' or the sections' names are never written through.
    const std::string elsewhere = tmp_.write("elsewhere", "kept");
    for (const char* link : {".CoverSheet.saving", "CoverSheet"}) {
        const std::string at = dir + "/" + link;
        // symlink fails when the name exists, so the real section has to go first; it is written
        // back at the end of the pass from the bytes saved before.
        if (std::string(link) == "CoverSheet") ::unlink(at.c_str());
        ASSERT_EQ(::symlink(elsewhere.c_str(), at.c_str()), 0);
        alerts_.shown.clear();
        // The two links are caught by different checks, one on the staged name and one on the
        // section itself. Both use lstat, which looks at the link and not at its target; stat
        // would see a regular file and let the save go on.
        EXPECT_FALSE(scene->store(dir.c_str())) << link;
        EXPECT_EQ(alerts_.shown.size(), 1u) << link;
        EXPECT_EQ(TempFolder::contents(elsewhere), "kept") << link;
        EXPECT_EQ(TempFolder::contents(dir + "/XSheet"), before.at("XSheet")) << link;
        ASSERT_EQ(::unlink(at.c_str()), 0);
        if (std::string(link) == "CoverSheet") std::ofstream(at, std::ios::binary) << before.at("CoverSheet");
    }
    // A section name taken by a folder is never replaced.
    ASSERT_EQ(::unlink((dir + "/Graph").c_str()), 0);
    // Graph is the third section, so XSheet and CoverSheet are already staged when the folder is
    // found. XSheet must still be the old one, because no file is moved into place until all four
    // are written.
    ASSERT_EQ(::mkdir((dir + "/Graph").c_str(), 0755), 0);
    alerts_.shown.clear();
    EXPECT_FALSE(scene->store(dir.c_str()));
    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].first, QORMessage("xsheetsc/CantRenameNonFile", MessageText("Graph")).text.c_str());
    EXPECT_EQ(TempFolder::contents(dir + "/XSheet"), before.at("XSheet"));
    EXPECT_TRUE(is_directory((dir + "/Graph").c_str()));
    // Once it is free, the save goes through and clears the modified state.
    ASSERT_EQ(::rmdir((dir + "/Graph").c_str()), 0);
    // Graph has no old file at this point. replace_sections then skips the step that keeps one
    // aside and moves the new file straight into place.
    EXPECT_TRUE(scene->store(dir.c_str()));
    EXPECT_FALSE(scene->is_modified());
    std::unique_ptr<QORScene> now(QORScene::load(false, dir.c_str(), nullptr, 1));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(only_node(*now)->first_sub_column()->last_key_frame(), 20);
    EXPECT_NE(now->assets()->asset_for(1, kLevelAssets), nullptr);
}

// File operations of a save that fail at one chosen call, counting from 0.
struct FailingFileOps {
    static inline int calls = 0;
    static inline int fail_at = -1;
    static inline bool failed = false;
    // Just one call fails, and the calls after it work again, so the undo that follows a failure
    // can do its job. With fail_at 2, calls 0 and 1 go through, the third answers EIO, and the
    // fourth goes through.
    static int step(int result) {
        if (calls++ != fail_at) return result;
        failed = true;
        return EIO;
    }
    // The failing call answers EIO without touching the disk, so the folder is left as it was
    // before that step.
    static int rename(const QORString& from, const QORString& to) {
        return step(0) != 0 ? EIO : file_rename(from, to);
    }
    static int remove(const QORString& path) { return step(0) != 0 ? EIO : remove_file(path); }
    static int sync_folder(const QORString& folder) { return step(0) != 0 ? EIO : sync_directory(folder); }
    static constexpr SceneFileOps ops{&rename, &remove, &sync_folder};

    // Installing the table answers the one in use before, which the destructor puts back. The
    // object must therefore live no longer than the save it is meant for. The counters are static
    // because the table holds plain function pointers.
    explicit FailingFileOps(int at) : previous_(set_scene_file_ops(&ops)) {
        calls = 0;
        fail_at = at;
        failed = false;
    }
    ~FailingFileOps() { set_scene_file_ops(previous_); }
    FailingFileOps(const FailingFileOps&) = delete;
    FailingFileOps& operator=(const FailingFileOps&) = delete;

private:
    const SceneFileOps* previous_;
};

// Every entry of a folder, sub-folders included, with the bytes of its files.
std::map<std::string, std::string> folder_entries(const std::string& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = e.path().string().substr(dir.size() + 1);
        entries[name] = e.is_regular_file() ? TempFolder::contents(e.path().string()) : "<folder>";
    }
    return entries;
}

TEST_F(SceneTest, ASaveFailingAtAnyStepLeavesTheOldSceneOrTheNew) {
    // The new scene: the sample with a key more and an asset more.
    std::unique_ptr<QORScene> scene = sample_scene();
    SubColumn* track = only_node(*scene)->first_sub_column();
    track->insert_key_cell(track->new_key(), 20);
    scene->assets()->add("/shows/ep1/b.drw", kLevelAssets);
    // Saved with the real operations, this folder supplies the bytes that a successful save must
    // produce in the loop below.
    ASSERT_TRUE(scene->store(folder("expected.scene").c_str()));
    const auto new_sections = section_bytes(folder("expected.scene"));

    struct Start {
        const char* what;
        bool old_scene;  // else only the user's files
    } starts[] = {{"over a scene", true}, {"into a folder of other files", false}};
    for (const Start& start : starts) {
        const std::string dir = folder(start.old_scene ? "old.scene" : "other.scene");
        if (start.old_scene) {
            ASSERT_TRUE(sample_scene()->store(dir.c_str()));
        } else {
            ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        }
        // The folder holds more than the sections: none of it may go.
        std::filesystem::create_directories(dir + "/levels");
        std::ofstream(dir + "/levels/a.lvl") << "level";
        std::ofstream(dir + "/notes.txt") << "the user's";
        const auto before = folder_entries(dir);
        // Holds the number of operations of the latest pass; after the loop that is the pass in
        // which nothing failed. Over a scene these are 4 renames aside, 4 into place, 1 flush and
        // 4 removals, 13 in all; without old sections 4 renames and the flush, 5 in all.
        int steps = 0;
        // Each pass fails one call later than the last, until a save finishes before reaching that
        // call. Over a scene, step 3 is the placing of CoverSheet: XSheet is already replaced and
        // the old CoverSheet is kept aside, so both old files must come back and the staged ones
        // must go.
        for (int at = 0;; ++at) {
            SCOPED_TRACE(testing::Message() << start.what << ", failing at step " << at);
            alerts_.shown.clear();
            bool saved = false;
            bool injected = false;
            {
                // The block ends before the folder is examined, so the real operations are
                // installed again by then. The results are copied out because the next pass resets
                // the static counters.
                FailingFileOps failing(at);
                saved = scene->store(dir.c_str());
                injected = FailingFileOps::failed;
                steps = FailingFileOps::calls;
            }
            const auto now = folder_entries(dir);
            // A save may succeed in spite of the failed call: steps 9 to 12 over a scene remove
            // the kept files, when the new scene is already in place and flushed. From step 0 to 8
            // the failure has to undo everything.
            if (saved) {
                EXPECT_TRUE(alerts_.shown.empty());
                auto expected = before;
                for (const char* s : kSectionFiles) expected[s] = new_sections.at(s);
                // Only an old section kept aside that could not be removed may be left beside.
                auto seen = now;
                // Leftover .previous files are forgiven in a pass with a failed call alone; an
                // undisturbed save must leave none.
                std::erase_if(seen, [&](const auto& e) { return injected && e.first.ends_with(".previous"); });
                EXPECT_EQ(seen, expected);
            } else {
                EXPECT_TRUE(injected);
                EXPECT_EQ(alerts_.shown.size(), 1u);
                // Compares the whole folder, so a forgotten .saving file, a missing note of the
                // user or a changed section would each show up.
                EXPECT_EQ(now, before);
            }
            EXPECT_FALSE(controller().is_failed());
            // The folder reads as the scene that the result names.
            testing::internal::CaptureStdout();
            std::unique_ptr<QORScene> back(QORScene::load(false, dir.c_str(), nullptr, 1));
            testing::internal::GetCapturedStdout();
            if (saved || start.old_scene) {
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(only_node(*back)->first_sub_column()->last_key_frame(), saved ? 20 : 9);
            } else {
                EXPECT_EQ(back, nullptr);
            }
            if (!injected) break;
            // Back to the start for the next step.
            if (saved) {
                // Takes out what the save added and writes the old bytes back. The entry for the
                // levels folder does no harm here: opening a folder as an output file fails and
                // leaves it as it is. The comparison after this makes sure the next pass starts
                // from the same state.
                for (const auto& [name, bytes] : now)
                    if (before.count(name) == 0) std::filesystem::remove(dir + "/" + name);
                for (const auto& [name, bytes] : before) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
            }
            ASSERT_EQ(folder_entries(dir), before);
        }
        // Each section is put in place (and an old one kept aside), the folder
        // flushed, and what was kept removed.
        EXPECT_EQ(steps, start.old_scene ? 13 : 5) << start.what;
    }
}

TEST_F(SceneTest, WatchersSeeEveryStepInOrder) {
    RecordingWatcher& w = RecordingWatcher::instance();
    const std::string dir = folder("a.scene");
    // Switched on after the watcher exists and before the first scene is built, so that the list
    // begins with the constructing event.
    w.recording = true;
    {
        std::unique_ptr<QORScene> scene = sample_scene();
        ASSERT_TRUE(scene->store(dir.c_str()));
        EXPECT_FALSE(scene->is_modified());
        // The scene was just saved and has no changes of its own, so the answer can change through
        // the watcher alone.
        w.holds_changes = true;
        EXPECT_TRUE(scene->is_modified());
        w.holds_changes = false;
    }
    auto* handler = new LostFileCheck;
    std::unique_ptr<QORScene> back(QORScene::load(false, dir.c_str(), handler, 1));
    ASSERT_NE(back, nullptr);
    back.reset();
    // A scene that is loaded reports loading and loaded where a new one reports constructing and
    // constructed; attached comes from load, after all sections are read. The first scene is
    // deleted at the end of its block, before the load begins.
    const std::vector<std::string> expected = {"constructing", "constructed", "saving", "saved",
                                               "destroying",   "destroyed",   "loading", "loaded",
                                               "attached",     "destroying",  "destroyed"};
    EXPECT_EQ(w.events, expected);
    // The handler was the locator while the sections were read, and is gone after.
    EXPECT_EQ(w.locator_while_loading, handler);
    // Nothing but the address is compared: load took the handler over, so it must not be used
    // through this pointer after the load.
    EXPECT_NE(current_file_locator(), handler);
}

// The lost-file check asked for by the tests: moves files found under old to new.
class MovedFolderCheck : public LostFileCheck {
public:
    MovedFolderCheck(std::string answer) : answer_(std::move(answer)) {}
    // Called for a file that was not found. A stored answer is recorded as a substitution and
    // returned as the new path; without one the path's folder is marked as skipped and an empty
    // path is returned, which leaves the asset's path unchanged.
    QORString ask_user(const QORString& path, const QORString&) override {
        ++asked;
        if (answer_.empty()) {
            add_skipped_folder(path);
            return QORString("");
        }
        add_substitution(path, answer_.c_str());
        return QORString(answer_.c_str());
    }
    int asked = 0;

private:
    std::string answer_;
};

TEST_F(SceneTest, LostFilesAreRepairedOrGiveTheLoadUp) {
    // Turned on for the two loads in which the check answers for the user, and off again before
    // the load that must give the file up.
    set_interactive(true);
    const std::string outside = folder("outside");
    std::filesystem::create_directories(outside + "/moved");
    std::ofstream(outside + "/moved/a.drw") << "level";
    const std::string dir = folder("a.scene");
    // The stored path points to a folder that was never made, so each load below finds level asset
    // 0 missing; storing does not need the file to exist.
    ASSERT_TRUE(sample_scene(outside + "/old/a.drw")->store(dir.c_str()));

    {
        // The user points at the moved file: the scene loads with the new path
        // and holds a change to save.
        std::unique_ptr<QORScene> scene(
            QORScene::load(false, dir.c_str(), new MovedFolderCheck(outside + "/moved/a.drw"), 1));
        ASSERT_NE(scene, nullptr);
        BaseSceneAsset* level = scene->assets()->asset_for(0, kLevelAssets);
        EXPECT_STREQ(level->file().local_path().c_str(), (outside + "/moved/a.drw").c_str());
        // A replaced file is also what makes load refresh the exposure sheet before it returns the
        // scene.
        EXPECT_TRUE(level->replaced());
        // The repaired path is a change of the scene to save.
        EXPECT_TRUE(scene->is_modified());
    }
    {
        // Not answered, the file keeps its path and the scene still loads.
        auto* check = new MovedFolderCheck("");
        std::unique_ptr<QORScene> scene(QORScene::load(false, dir.c_str(), check, 1));
        ASSERT_NE(scene, nullptr);
        EXPECT_STREQ(scene->assets()->asset_for(0, kLevelAssets)->file().local_path().c_str(),
                     (outside + "/old/a.drw").c_str());
    }
    set_interactive(false);
    // Given up (the default locator gives every lost file up), the node
    // refuses the scene and the load fails.
    testing::internal::CaptureStdout();
    // Here the sections are all read without trouble and the load fails later: the test node's
    // check reports the file as given up, attach answers true, and load deletes the finished
    // scene.
    EXPECT_EQ(QORScene::load(false, dir.c_str(), nullptr, 1), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("*** MISSING FILE : " + outside + "/old/a.drw"),
              std::string::npos);

    // Neither load nor save wrote anything outside the scene folder.
    std::vector<std::string> outside_files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(outside))
        outside_files.push_back(e.path().string());
    // The two entries are the moved folder and the a.drw in it; the old folder must not have been
    // created.
    EXPECT_EQ(outside_files.size(), 2u);
    EXPECT_EQ(TempFolder::contents(outside + "/moved/a.drw"), "level");
}

TEST_F(SceneTest, OldGraphStreamsReadTagsOnlyWithTheMarker) {
    const std::string dir = folder("a.scene");
    ASSERT_TRUE(sample_scene()->store(dir.c_str()));
    for (bool marker : {true, false}) {
        // An empty file is enough, as read_sections asks whether the marker exists and does not
        // read it.
        if (marker) std::ofstream(dir + "/drawing_window_tags");
        // Reset to a value that the reading constructor never stores, so a result left over from
        // the previous pass cannot be taken for a new one.
        SceneTestNode::tags_flag_seen = -1;
        std::unique_ptr<QORScene> scene(QORScene::load(false, dir.c_str(), nullptr, 1));
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(SceneTestNode::tags_flag_seen, marker ? 1 : 0);
        // Current streams carry the tags whatever the folder holds.
        EXPECT_EQ(only_node(*scene)->drawing_window_tag(), 5.0);
        if (marker) {
            ASSERT_EQ(::unlink((dir + "/drawing_window_tags").c_str()), 0);
        }
    }
    // Outside a load the tags are always read.
    EXPECT_TRUE(drawing_window_tags_present());
}

TEST_F(SceneTest, ANewSceneHasEveryPartAndNoFile) {
    QORScene scene;
    EXPECT_NE(scene.xsheet(), nullptr);
    // The sheet is made first and handed to the graph and the cover sheet, so the graph of a new
    // scene belongs to its sheet without any call of attach.
    EXPECT_EQ(scene.graph()->owner(), scene.xsheet());
    EXPECT_NE(scene.cover_sheet(), nullptr);
    EXPECT_NE(scene.camera(), nullptr);
    EXPECT_NE(scene.field_chart(), nullptr);
    EXPECT_EQ(scene.frame_count(), scene.xsheet()->frame_count());
    EXPECT_FALSE(scene.read_only());
    // Brings the scene into a known state first, so that the change seen further down can come
    // from set_name alone.
    scene.clear_modified();
    EXPECT_FALSE(scene.is_modified());
    scene.set_name("/shows/x.scene");
    EXPECT_STREQ(scene.name().c_str(), "/shows/x.scene");
    EXPECT_TRUE(scene.is_modified());
    scene.clear_modified();
    EXPECT_FALSE(scene.is_modified());
}

TEST_F(SceneTest, TheRegisteredReadFunctionReadsTheCurrentFolder) {
    const std::string dir = folder("a.scene");
    ASSERT_TRUE(sample_scene()->store(dir.c_str()));
    // storer of a scene writes none of its parts, so these bytes merely name the class. Whatever
    // parts the objects read below have must come from the folder the controller has entered.
    const std::string bytes = roundtrip::write_object(false, sample_scene().get());
    // Has to come before the read: the stream constructor takes the current folder as it finds it
    // and does not enter one itself.
    ASSERT_TRUE(controller().enter_folder(dir.c_str(), 0, 1));
    {
        roundtrip::Reading r(bytes);
        std::unique_ptr<QORObject> ob(r.in.read_object(QORScene::descriptor()));
        auto* scene = dynamic_cast<QORScene*>(ob.get());
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(r.in.error(), 0);
        // This way of reading does not attach the scene, so the test looks for the node and the
        // asset but not for the node's column.
        EXPECT_NE(only_node(*scene), nullptr);
        EXPECT_NE(scene->assets()->asset_for(0, kLevelAssets), nullptr);
    }
    // A folder missing a part leaves the stream in error and gives nothing.
    ASSERT_EQ(::unlink((dir + "/Graph").c_str()), 0);
    // The controller is still in the same folder, now without its Graph. The constructor cannot
    // answer null, so it puts an error on the stream, and read_object is expected to give nothing
    // because of it.
    roundtrip::Reading r(bytes);
    std::unique_ptr<QORObject> ob(r.in.read_object(QORScene::descriptor()));
    EXPECT_EQ(ob, nullptr);
    EXPECT_NE(r.in.error(), 0);
    EXPECT_EQ(alerts_.shown.size(), 1u);
}

// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes the seeds of the
// scene-folder fuzz target: a selector byte naming the file, then its bytes.
TEST_F(SceneTest, FuzzSeeds) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    // Skips the test in ordinary runs, since its purpose is to write files outside the temporary
    // folder.
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string out = std::string(root) + "/scene_folder";
    std::filesystem::create_directories(out);
    for (QORScene::Codec codec : {QORScene::kText, QORScene::kBinary}) {
        // Classes the fuzz target knows: a plain column, no test nodes.
        QORScene scene;
        auto* column = new Column();
        column->make_header_cells();
        auto* track = new SubColumn();
        track->make_header_cells();
        for (int f : {1, 4}) track->insert_key_cell(track->new_key(), f);
        column->add_sub_column(track, nullptr);
        scene.xsheet()->add_column(column, nullptr);
        scene.assets()->add("/shows/a.drw", kLevelAssets);
        const std::string dir = folder(codec == QORScene::kText ? "t.scene" : "b.scene");
        ASSERT_TRUE(scene.store(dir.c_str(), codec));
        char selector = 0;
        // The selector starts at 0 for each codec: 0 is XSheet, 1 CoverSheet, 2 Graph and 3 kvd. A
        // text section and its binary twin thus share a number. Passing over kvd without counting
        // changes nothing, as it comes last; the result is 4 text seeds and 3 binary ones.
        for (const char* s : kSectionFiles) {
            // The side data is always text; one seed of it is enough.
            if (codec == QORScene::kBinary && std::string(s) == "kvd") continue;
            std::ofstream(out + "/" + s + (codec == QORScene::kText ? "_text" : "_binary"), std::ios::binary)
                << selector << TempFolder::contents(dir + "/" + s);
            ++selector;
        }
    }
}

}  // namespace
