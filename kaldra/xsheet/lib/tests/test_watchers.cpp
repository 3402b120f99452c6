/*
 * Checks how a change in a track reaches its watchers, and how display settings are saved for a
 * node type and given back to its tracks. A change goes from the track to its SubColumnWatcher and
 * on to the parent ColumnWatcher where there is one. The recorders keep each range they hear, so
 * tests can count and compare notices. Watchers are attached by plain pointer, and the tests
 * detach them before they go out of scope, except where the track is destroyed first. The settings
 * test runs with XDG_CONFIG_HOME set to a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CNodeDescriptor.h"
#include "CellData.h"
#include "ClassManager.h"
#include "Column.h"
#include "FileUtils.h"
#include "IntBuffer.h"
#include "KeyCell.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SubColPrefs.h"
#include "SubColumnWatcher.h"
#include "XSNode.h"
#include "XSheet.h"
#include "XSheetTestSupport.h"

// Preferences of the tests: a precision per track.
class PrecisionPrefs : public SubColPrefs {
    QOR_DECLARE_CLASS(PrecisionPrefs)
public:
    explicit PrecisionPrefs(int p = 0) : precision(p) {}
    // Reads the base part first and then the precision, the order in which storer writes them. A
    // change to one needs the same change in the other.
    explicit PrecisionPrefs(QORIStream& in) : SubColPrefs(in) { in >> precision; }
    void storer(QOROStream& out) const override {
        SubColPrefs::storer(out);
        out << precision;
    }
    int precision;
};
QOR_DEFINE_CLASS(PrecisionPrefs, "SubColPrefs", -1)

class PrefsTrack : public SubColumn {
public:
    // Makes a new object on each call, which the caller must delete or pass on.
    SubColPrefs* make_prefs() const override { return new PrecisionPrefs(precision); }
    void apply_prefs(const SubColPrefs& p) override {
        // Settings of another class leave the track as it is.
        if (auto* pp = dynamic_cast<const PrecisionPrefs*>(&p)) precision = pp->precision;
    }
    int precision = 0;
};

class PrefsNode : public XSNode {
    CNODE_DECLARE_CLASS(PrefsNode)
public:
    PrefsNode() = default;
    explicit PrefsNode(QORIStream& in) : XSNode(in) {}
    // The tests use the node only for its tracks and settings, so it needs no op.
    CNodeOp* make_op(int) override { return nullptr; }
};
// The "Col Corr" given here turns up in the settings file name as Col_Corr, which the path check
// below relies on.
CNODE_DEFINE_CLASS_COMMON(PrefsNode, "XSNode", -1, "Col Corr", 1, false, 0, 0, 0, nullptr)

namespace {

using xstest::add_keys;

// Keeps each range it is told, both ends included, in the order heard, and notes when its track
// goes away.
class Recorder : public SubColumnWatcher {
public:
    using SubColumnWatcher::SubColumnWatcher;
    void frames_changed(int a, int b) override { heard.emplace_back(a, b); }
    void subcolumn_destroyed() override { destroyed = true; }
    std::vector<std::pair<int, int>> heard;
    bool destroyed = false;
};

class ColumnRecorder : public ColumnWatcher {
public:
    using ColumnWatcher::ColumnWatcher;
    void frames_changed(int a, int b) override { heard.emplace_back(a, b); }
    std::vector<std::pair<int, int>> heard;
};

TEST(Watchers, IdsCountFromOne) {
    // The tests compare with the first id they get, not with 1, because other tests in the same
    // process may have taken ids already.
    const int first = next_column_watcher_id();
    EXPECT_GE(first, 1);
    EXPECT_EQ(next_column_watcher_id(), first + 1);
    EXPECT_EQ(next_column_watcher_id(), first + 2);
}

TEST(Watchers, ChangesReachTheTrackAndColumnWatchers) {
    XSheet sheet;
    auto* column = new Column();
    sheet.add_column(column, nullptr);
    auto* track = new SubColumn();
    column->add_sub_column(track, nullptr);

    const int id = next_column_watcher_id();
    ColumnRecorder cw(column, id, nullptr);
    // Not attached yet: nothing is made.
    EXPECT_EQ(cw.attach(track), nullptr);
    EXPECT_EQ(track->find_watcher(id), nullptr);
    column->add_watcher(&cw);
    // Makes a child watcher on each track of the column. Asking again for a track that has one
    // returns the same child, as the next checks show.
    cw.attach_all();
    SubColumnWatcher* child = track->find_watcher(id);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(cw.attach(track), child);
    EXPECT_EQ(child->parent(), &cw);
    EXPECT_EQ(child->id(), id);
    // An id of 0 takes the parent's id instead.
    SubColumnWatcher orphan(track, 0, &cw);
    EXPECT_EQ(orphan.id(), id);
    // Takes the local watcher off the parent's list, which must hold only the child on the first
    // track when it is counted at the end.
    cw.remove_child(&orphan);

    // The change is made on the track alone. It must pass through the child to reach the column
    // watcher.
    track->changed_at(12);
    EXPECT_TRUE(child->changed_frames().contains(12));
    EXPECT_TRUE(cw.changed_frames().contains(12));
    ASSERT_FALSE(cw.heard.empty());
    EXPECT_EQ(cw.heard.back(), std::make_pair(12, 12));

    // Adding and removing a track reports all frames.
    cw.heard.clear();
    auto* second = new SubColumn();
    column->add_sub_column(second, nullptr);
    EXPECT_NE(second->find_watcher(id), nullptr);
    ASSERT_FALSE(cw.heard.empty());
    EXPECT_EQ(cw.heard.back(), std::make_pair(1, 100));
    cw.heard.clear();
    // The column hands the removed track to the caller. The child watcher on it is gone, while the
    // column watcher still hears of the change.
    std::unique_ptr<SubColumn> gone(column->remove_sub_column(second));
    EXPECT_EQ(gone->find_watcher(id), nullptr);
    ASSERT_FALSE(cw.heard.empty());
    EXPECT_EQ(cw.heard.back(), std::make_pair(1, 100));
    EXPECT_EQ(cw.children().count(), 1);
    // The column outlives the watcher, which is declared later and so destroyed first. Detaching
    // it keeps the column from calling a dead object.
    column->remove_watcher(&cw);
}

TEST(Watchers, AWatcherOutlivingItsTrackIsTold) {
    const int id = next_column_watcher_id();
    auto* track = new xstest::TestTrack(20);
    Recorder w(track, id, nullptr);
    track->add_watcher(&w);
    add_keys(*track, {4});
    EXPECT_FALSE(w.heard.empty());
    EXPECT_TRUE(w.changed_frames().contains(4));
    // The track goes first on purpose. It must tell the watcher and clear the watcher's pointer to
    // it, so that nothing later reaches a deleted track.
    delete track;
    EXPECT_TRUE(w.destroyed);
    EXPECT_EQ(w.subcolumn(), nullptr);
    // With no track to give a frame count, "all frames" shrinks to the range 1 to 1.
    w.all_changed();
    EXPECT_EQ(w.heard.back(), std::make_pair(1, 1));
}

// The preferences folder moved to a temporary one for the test.
class ColumnPrefs : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into saved_ because setenv may overwrite the text that getenv points
        // to. had_ tells a variable that was unset from one that was empty, so TearDown can
        // restore either.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        if (had_) saved_ = old;
        std::string pattern = std::string(temp_directory()) + "/colprefs.XXXXXX";
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and pattern then
        // holds the real name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (had_) setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    std::string dir_, saved_;
    bool had_ = false;
};

TEST_F(ColumnPrefs, StoredPerNodeTypeAndAppliedByTrackId) {
    PrefsNode node;
    EXPECT_EQ(std::string(node.column_prefs_path(false).c_str()), dir_ + "/kaldra/Kaldra/Col_Corr_col.prefs");
    auto* a = new PrefsTrack();
    auto* b = new PrefsTrack();
    auto* c = new PrefsTrack();
    node.add_sub_column(1, a, "A");
    node.add_sub_column(2, b, "B");
    node.add_sub_column(3, c, "C");
    // A missing file changes nothing.
    c->precision = 7;
    node.load_column_prefs();
    EXPECT_EQ(c->precision, 7);

    a->precision = 1;
    b->precision = 2;
    c->precision = 3;
    ASSERT_TRUE(node.save_column_prefs());
    EXPECT_TRUE(file_exists(node.column_prefs_path(false)));

    // The second node has tracks 1 and 3 only. Its second track must get 3, the value stored for
    // id 3, and not the 2 stored second, which shows that settings go by id and not by position.
    PrefsNode other;
    auto* x = new PrefsTrack();
    auto* z = new PrefsTrack();
    other.add_sub_column(1, x, "X");
    other.add_sub_column(3, z, "Z");
    other.load_column_prefs();
    EXPECT_EQ(x->precision, 1);
    EXPECT_EQ(z->precision, 3);

    // A damaged file is ignored.
    { FILE* f = fopen(node.column_prefs_path(false).c_str(), "w"); fputs("@QOR-ASCII:161\n0 #Nonsense{", f); fclose(f); }
    // 9 differs from the 3 loaded before, so a load that touched the track would show.
    z->precision = 9;
    other.load_column_prefs();
    EXPECT_EQ(z->precision, 9);
}

}  // namespace

TEST(Watchers, ABatchTellsItsFramesOncePerRunAtItsOutermostEnd) {
    auto track = std::make_unique<xstest::TestTrack>(40);
    add_keys(*track, {2, 10});
    Recorder w(track.get(), next_column_watcher_id(), nullptr);
    track->add_watcher(&w);
    // Adding the keys marked the track as modified. The flag must start clear to show when the
    // batch sets it.
    track->clear_modified();
    ASSERT_FALSE(track->is_modified());

    track->begin_batch();
    track->begin_batch();
    add_keys(*track, {4, 5});
    track->changed_range(30, 32);
    track->changed_at(6);
    track->end_batch();
    EXPECT_TRUE(w.heard.empty()) << "an inner end tells nothing";
    EXPECT_FALSE(track->is_modified()) << "nor refreshes";
    track->end_batch();
    EXPECT_FALSE(track->in_batch());
    // Frames 4 to 6 (the new keys, frame 4's hold shortening the key at 2) and 30 to 32.
    ASSERT_FALSE(w.heard.empty());
    // Ranges must come in rising order with at least one untold frame between them, so touching
    // runs have to be joined: after one ending on 6 the next may start on 8 but not on 7.
    for (std::size_t i = 1; i < w.heard.size(); ++i)
        EXPECT_GT(w.heard[i].first, w.heard[i - 1].second + 1) << "runs are told apart, once each";
    for (int f : {4, 5, 6, 30, 32}) EXPECT_TRUE(w.changed_frames().contains(f)) << f;
    EXPECT_FALSE(w.changed_frames().contains(20));
    EXPECT_TRUE(track->is_modified());

    // Out of the batch, notices come at once again; an extra end is harmless.
    track->end_batch();
    w.heard.clear();
    track->changed_at(12);
    ASSERT_EQ(w.heard.size(), 1u);
    EXPECT_EQ(w.heard.back(), std::make_pair(12, 12));
    track->remove_watcher(&w);
}

// Retiming keys that keep their order moves them in place: the watcher hears
// one run from the first key to the end of the last one's exposure, before
// and after, not a notice per key.
TEST(Watchers, KeysMovedInPlaceAreToldAsOneRun) {
    auto track = std::make_unique<xstest::TestTrack>(40);
    add_keys(*track, {2, 3, 4, 5, 6});
    Recorder w(track.get(), next_column_watcher_id(), nullptr);
    track->add_watcher(&w);
    // The two lists pair up by position and both rise, so no key passes another. That is the
    // condition for a move in place.
    IntBuffer from, to;
    for (int f : {2, 3, 4, 5, 6}) from.append(f);
    for (int f : {2, 4, 6, 8, 10}) to.append(f);
    track->move_keys(from, to);
    ASSERT_EQ(w.heard.size(), 1u);
    EXPECT_EQ(w.heard[0].first, 2);
    EXPECT_GE(w.heard[0].second, 11) << "the last key's hold now runs past frame 10";
    for (int f : {2, 4, 6, 8, 10}) EXPECT_NE(track->find_key(f), nullptr) << f;
    EXPECT_EQ(track->find_key(3)->frame(), 2) << "frame 3 is key 2's hold";
    track->remove_watcher(&w);
}

// A watcher told of a change may let another watcher go and take a new one
// on: the one gone is not told, nor the newcomer until the next change. Few
// and many watchers alike, and for each kind of notice.
TEST(Watchers, WatchersJoiningOrLeavingDuringANoticeAreNotTold) {
    struct Case {
        const char* notice;
        void (*tell)(SubColumn&);
    };
    const Case cases[] = {
        {"one frame", [](SubColumn& s) { s.changed_at(5); }},
        {"a range", [](SubColumn& s) { s.changed_range(3, 7); }},
        {"all frames", [](SubColumn& s) { s.invalidate_all(); }},
    };
    // On its first notice it takes one watcher off the track and puts another on, while the track
    // is still going through its watchers. Clearing leaving makes the swap happen once, so the
    // second notice finds the list settled.
    class Swapper : public Recorder {
    public:
        using Recorder::Recorder;
        void frames_changed(int a, int b) override {
            Recorder::frames_changed(a, b);
            if (leaving == nullptr) return;
            subcolumn()->remove_watcher(leaving);
            subcolumn()->add_watcher(joining);
            leaving = nullptr;
        }
        SubColumnWatcher* leaving = nullptr;
        SubColumnWatcher* joining = nullptr;
    };
    for (const Case& c : cases) {
        for (int count : {3, 20}) {
            SCOPED_TRACE(std::string(c.notice) + ", watchers: " + std::to_string(count));
            xstest::TestTrack track(40);
            Swapper first(&track, next_column_watcher_id(), nullptr);
            // Added before the others and so told first, while the watcher it lets go is still
            // waiting for its turn.
            track.add_watcher(&first);
            std::vector<std::unique_ptr<Recorder>> others;
            for (int i = 1; i < count; ++i) {
                others.push_back(std::make_unique<Recorder>(&track, next_column_watcher_id(), nullptr));
                track.add_watcher(others.back().get());
            }
            Recorder newcomer(&track, next_column_watcher_id(), nullptr);
            first.leaving = others.back().get();
            first.joining = &newcomer;
            c.tell(track);
            EXPECT_EQ(first.heard.size(), 1u);
            // Stops short of the last entry, the one let go. With 3 watchers others holds 2, and
            // only the first of them is checked here.
            for (int i = 0; i + 1 < count - 1; ++i) EXPECT_EQ(others[i]->heard.size(), 1u) << i;
            EXPECT_TRUE(others.back()->heard.empty()) << "the one let go is not told";
            EXPECT_TRUE(newcomer.heard.empty()) << "the newcomer waits for the next change";
            c.tell(track);
            EXPECT_EQ(newcomer.heard.size(), 1u);
            EXPECT_EQ(first.heard.size(), 2u);
            // The watcher let go earlier is in this list too, so removing one that is no longer
            // attached must do no harm.
            for (auto& o : others) track.remove_watcher(o.get());
            track.remove_watcher(&first);
            track.remove_watcher(&newcomer);
        }
    }
}
