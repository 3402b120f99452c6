/*
 * Checks grouped undo and redo by letting recorders edit one shared text. A change makes its edit
 * when built and is then handed to a recorder; the manager gathers the changes of its recorders
 * into an open group, commit closes it, and undo and redo call revert and apply. The text shows
 * the order of those calls, and a counter of live changes shows when one is deleted. Positions
 * taken from the manager serve as checkpoints for asking what changed since. Short scripts drive
 * many cases; others cover notifications, changed areas, dirty flags, clearing and a recorder that
 * outlives its manager.
 */
#include "ChangeManager.h"
#include "ChangeRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DirtyableOb.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// One text that the changes of every recorder edit. A change appends its
// letter; reverting checks that the letter is the last one, so a change
// reverted out of order shows up as a fault instead of passing unseen.
struct Doc {
    std::string text;
    std::vector<std::string> faults;
    int live = 0;  // changes not yet deleted
};

class Append : public Change {
public:
    // Building the change already performs the edit, so a recorder takes over something done and
    // apply runs only on redo.
    Append(Doc& doc, char c) : doc_(doc), c_(c) {
        doc_.text.push_back(c);
        ++doc_.live;
    }
    // Leaves the text alone: dropping a change from the history must not undo its edit.
    ~Append() override { --doc_.live; }
    void apply() override { doc_.text.push_back(c_); }
    void revert() override {
        // On a mismatch the text stays as it is, so the first fault names the step where the order
        // went wrong.
        if (doc_.text.empty() || doc_.text.back() != c_) doc_.faults.push_back(std::string("revert ") + c_ + " of " + doc_.text);
        else doc_.text.pop_back();
    }

private:
    Doc& doc_;
    char c_;
};

QORMessage named(const std::string& text) {
    QORMessage m(nullptr);
    m.text = text.c_str();
    return m;
}

// A manager with recorders a and b, driven by scripts of space-separated steps:
// "a:x" (recorder a appends x), "commit:Name" (through a), "unnamed", "undo",
// "redo", "rollback", "~b" (recorder b goes away).
struct World {
    explicit World(int depth)
        : manager(depth), a(std::make_unique<ChangeRecorder>(manager)), b(std::make_unique<ChangeRecorder>(manager)) {}

    void run(const std::string& script) {
        std::istringstream in(script);
        std::string step;
        while (in >> step) {
            if (step.size() == 3 && step[1] == ':' && (step[0] == 'a' || step[0] == 'b')) {
                ChangeRecorder* r = step[0] == 'a' ? a.get() : b.get();
                ASSERT_NE(r, nullptr) << step;
                r->add_change(new Append(doc, step[2]));
            } else if (step.rfind("commit:", 0) == 0) {
                // Skips the 7 characters of "commit:" and closes the group through a, even if b
                // made the changes in it.
                a->commit(named(step.substr(7)));
            } else if (step == "unnamed") {
                a->commit_unnamed();
            } else if (step == "undo") {
                manager.undo();
            } else if (step == "redo") {
                manager.redo();
            } else if (step == "rollback") {
                manager.rollback();
            } else if (step == "~b") {
                b.reset();
            } else {
                FAIL() << "bad step " << step;
            }
        }
    }

    // The name can_undo (can_redo) gives, or "-" when it says no.
    std::string undo_name() const {
        // %0 is replaced by the group's name, so "Undo %0" becomes "Undo G" and the first 5
        // characters are cut off. An unnamed group therefore gives an empty string, which differs
        // from the dash for nothing to undo.
        QORMessage m = named("Undo %0");
        const bool can = manager.can_undo(&m);
        if (!can) {
            EXPECT_STREQ(m.text.c_str(), "Undo ");
        }
        return can ? std::string(m.text.c_str()).substr(5) : "-";
    }
    std::string redo_name() const {
        QORMessage m = named("Redo %0");
        const bool can = manager.can_redo(&m);
        if (!can) {
            EXPECT_STREQ(m.text.c_str(), "Redo ");
        }
        return can ? std::string(m.text.c_str()).substr(5) : "-";
    }

    Doc doc;  // outlives the recorders that own its changes
    ChangeManager manager;
    std::unique_ptr<ChangeRecorder> a;
    std::unique_ptr<ChangeRecorder> b;
};

TEST(Undo, Scenarios) {
    struct Case {
        const char* what;
        // At depth 1 two groups are kept, and values below 1 act as 1. After three commits, three
        // undos revert z and y, the third finds nothing to revert, and the text is x. The change
        // for x has been deleted, while its edit stays.
        int depth;
        const char* script;
        const char* text;
        const char* can_undo;  // the group's name, or "-"
        const char* can_redo;
        // A new manager stands at 1, a commit moves on and an undo moves back. Numbers of dropped
        // groups are not used again: after three commits (position 4), two undos (2) and a new
        // commit, the position is 5. A rolled-back group was never committed, so its number is
        // reused.
        unsigned position;
        int groups;
        // Changes the recorders still hold; undone groups count too, since redo needs them.
        int live;
    } cases[] = {
        {"undo reverts both recorders newest first", 40, "a:x b:y a:z commit:G undo", "", "-", "G", 1, 1, 3},
        {"redo applies them oldest first", 40, "a:x b:y a:z commit:G undo redo", "xyz", "G", "-", 2, 1, 3},
        {"interleaved groups, all undone and redone", 40, "a:x b:y commit:A b:z a:w commit:B undo undo redo redo",
         "xyzw", "B", "-", 3, 2, 4},
        {"one group at a time", 40, "a:x commit:G1 b:y a:z commit:G2 undo", "x", "G1", "G2", 2, 2, 3},
        {"redo in the middle", 40, "a:1 commit:A b:2 commit:B a:3 commit:C undo undo redo", "12", "B", "C", 3, 3, 3},
        {"depth 1 keeps the last two groups", 1, "a:x commit:1 a:y commit:2 a:z commit:3 undo undo undo", "x", "-",
         "2", 2, 2, 2},
        {"depth 0 behaves as depth 1", 0, "a:x commit:1 a:y commit:2 a:z commit:3 undo undo undo", "x", "-", "2", 2,
         2, 2},
        {"depth -5 behaves as depth 1", -5, "a:x commit:1 a:y commit:2 a:z commit:3", "xyz", "3", "-", 4, 2, 2},
        {"a change after undo drops every recorder's redo branch", 40,
         "a:x commit:1 b:y commit:2 a:w commit:3 undo undo a:z commit:4", "xz", "4", "-", 5, 2, 2},
        {"the dropped branch stays dropped", 40, "a:x commit:1 b:y commit:2 undo a:z commit:3 undo undo redo redo",
         "xz", "3", "-", 4, 2, 2},
        {"rollback reverts the open group newest first", 40, "a:x commit:1 a:p b:q a:r rollback", "x", "1", "-", 2, 1,
         1},
        {"the rolled-back number is reused", 40, "a:x commit:1 a:p rollback b:s commit:2", "xs", "2", "-", 3, 2, 2},
        {"rollback with no open group", 40, "a:x commit:1 rollback", "x", "1", "-", 2, 1, 1},
        {"no undo or redo while a group is open", 40, "a:x commit:1 undo b:y undo redo", "y", "-", "-", 1, 0, 1},
        {"commit with no open group", 40, "commit:1 a:x commit:2 commit:3", "x", "2", "-", 2, 1, 1},
        {"an unnamed group", 40, "a:x unnamed", "x", "", "-", 2, 1, 1},
        {"a recorder with only undone changes goes", 40, "a:x commit:1 b:y commit:2 b:z commit:3 undo undo ~b", "x",
         "1", "-", 2, 1, 1},
        {"a recorder with only changes in place goes", 40, "b:y commit:1 a:x commit:2 ~b", "yx", "2", "-", 3, 1, 1},
        {"... and the earlier state cannot be undone into", 40, "b:y commit:1 a:x commit:2 ~b undo", "y", "-", "2", 2,
         1, 1},
        {"a recorder whose change is in the current group goes", 40, "a:x commit:1 b:y commit:2 ~b", "xy", "-", "-",
         3, 0, 0},
        {"a recorder with changes both sides of the present goes", 40,
         "b:y commit:1 a:x commit:2 b:z commit:3 undo ~b", "yx", "-", "-", 4, 0, 0},
        {"a recorder with changes in the open group goes", 40, "a:x commit:1 b:y ~b a:z commit:2 undo", "xy", "1",
         "2", 2, 2, 2},
        {"a recorder with only uncommitted changes goes: the group closes", 40, "a:x commit:1 b:y ~b", "xy", "1",
         "-", 2, 1, 1},
        {"a recorder with committed and uncommitted changes goes", 40, "b:y commit:1 a:x commit:2 b:z ~b", "yxz",
         "2", "-", 3, 1, 1},
        {"another recorder's uncommitted changes keep the group open", 40, "a:x commit:1 a:p b:y ~b", "xpy", "-", "-",
         2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w(c.depth);
        w.run(c.script);
        EXPECT_EQ(w.doc.text, c.text);
        // gtest evaluates the streamed part only on failure, so front() is never called on an
        // empty list.
        EXPECT_TRUE(w.doc.faults.empty()) << w.doc.faults.front();
        EXPECT_EQ(w.undo_name(), c.can_undo);
        EXPECT_EQ(w.redo_name(), c.can_redo);
        EXPECT_EQ(w.manager.position(), c.position);
        EXPECT_EQ(w.manager.count(), c.groups);
        EXPECT_EQ(w.doc.live, c.live);
    }
}

TEST(Undo, RecordingState) {
    World w(40);
    EXPECT_FALSE(w.manager.is_recording());
    EXPECT_FALSE(w.manager.record(named("nothing")));
    EXPECT_FALSE(w.manager.rollback());
    w.run("a:x");
    EXPECT_TRUE(w.manager.is_recording());
    EXPECT_TRUE(w.manager.rollback());
    EXPECT_FALSE(w.manager.is_recording());
    // A null change opens no group.
    w.a->add_change(nullptr);
    EXPECT_FALSE(w.manager.is_recording());
}

// Discarded changes are deleted with their edits kept; the recorder's committed
// changes and the other recorder's pending ones stay undoable.
TEST(Undo, DiscardPendingDropsOnlyThisRecordersOpenChanges) {
    World w(40);
    w.run("a:x commit:X a:y a:w b:z");
    const int live = w.doc.live;
    // Four changes are alive: x, y, w and z. Discarding deletes y and w, a's part of the open
    // group, but their letters stay in the text.
    w.a->discard_pending();
    EXPECT_EQ(w.doc.live, live - 2);
    EXPECT_EQ(w.doc.text, "xywz");
    EXPECT_TRUE(w.manager.is_recording());
    w.run("commit:Z undo");
    EXPECT_EQ(w.doc.text, "xyw");  // only b's z was left in the group
    // X is offered for undo, but undoing it here would log a fault, because y and w now follow x
    // in the text.
    EXPECT_EQ(w.undo_name(), "X");
    EXPECT_TRUE(w.doc.faults.empty());
    w.a->discard_pending();  // nothing open: nothing happens
    EXPECT_EQ(w.undo_name(), "X");
}

// Says which notifications reached which recorder, in order.
class LoggingRecorder : public ChangeRecorder {
public:
    LoggingRecorder(ChangeManager& m, std::string name, std::vector<std::string>& log)
        : ChangeRecorder(m), name_(std::move(name)), log_(log) {}
    void group_started(unsigned g) override { log_.push_back(name_ + " started " + std::to_string(g)); }
    void group_committing(unsigned g) override { log_.push_back(name_ + " committing " + std::to_string(g)); }
    void group_cancelled(unsigned g) override { log_.push_back(name_ + " cancelled " + std::to_string(g)); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class LoggingListener : public ChangeListener {
public:
    // deleted, if given, is set by the destructor; it shows when a recorder gets rid of the
    // listener it was handed.
    LoggingListener(std::string name, std::vector<std::string>& log, bool* deleted = nullptr)
        : name_(std::move(name)), log_(log), deleted_(deleted) {}
    ~LoggingListener() override {
        if (deleted_ != nullptr) *deleted_ = true;
    }
    void changes_applied(unsigned g, ChangeRecorder&) override {
        log_.push_back(name_ + " told " + std::to_string(g));
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool* deleted_;
};

TEST(Undo, GroupNotificationsReachEveryRecorder) {
    Doc doc;
    std::vector<std::string> log;
    ChangeManager m(40);
    LoggingRecorder a(m, "a", log);
    LoggingRecorder b(m, "b", log);  // attached last, told first
    // This change opens group 2 and sends "started"; y joins the same group and sends nothing. The
    // group opened after the commit is 3.
    a.add_change(new Append(doc, 'x'));
    a.add_change(new Append(doc, 'y'));
    a.commit(named("G"));
    b.add_change(new Append(doc, 'z'));
    m.rollback();
    EXPECT_EQ(log, (std::vector<std::string>{"b started 2", "a started 2", "b committing 2", "a committing 2",
                                             "b started 3", "a started 3", "b cancelled 3", "a cancelled 3"}));
}

TEST(Undo, ListenersHearOfTheirOwnRecordersChanges) {
    std::vector<std::string> log;
    World w(40);
    w.a->set_listener(new LoggingListener("a", log));
    w.b->set_listener(new LoggingListener("b", log));
    struct Step {
        const char* script;
        // The number told is the position being left: the first commit goes from 1 to 2 and tells
        // 1, the undo of the second goes from 3 to 2 and tells 3. A rollback tells nobody.
        std::vector<std::string> told;
    } steps[] = {
        {"a:x commit:1", {"a told 1"}},
        {"b:y commit:2", {"b told 2"}},
        {"undo", {"b told 3"}},
        {"undo", {"a told 2"}},
        {"redo", {"a told 1"}},
        {"a:z b:q rollback", {}},
        {"b:w commit:3", {"b told 2"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.script);
        log.clear();
        w.run(s.script);
        EXPECT_EQ(log, s.told);
    }

    bool first_deleted = false;
    bool second_deleted = false;
    w.a->set_listener(new LoggingListener("a1", log, &first_deleted));
    LoggingListener* second = new LoggingListener("a2", log, &second_deleted);
    w.a->set_listener(second);
    EXPECT_TRUE(first_deleted);
    w.a->set_listener(second);  // the same one again is kept
    EXPECT_FALSE(second_deleted);
    w.a.reset();
    EXPECT_TRUE(second_deleted);
}

TEST(Undo, ChangedSince) {
    World w(40);
    const unsigned start = w.manager.position();
    unsigned now = 99;
    EXPECT_FALSE(w.a->changed_since(start, &now));
    EXPECT_EQ(now, start);

    w.run("a:x commit:1");
    EXPECT_TRUE(w.a->changed_since(start, &now));
    EXPECT_EQ(now, w.manager.position());
    EXPECT_FALSE(w.b->changed_since(start));  // another recorder's changes do not count
    w.run("undo");
    // Undo brought back the state of start, so the answer depends on the changes in place, not on
    // what happened in between.
    EXPECT_FALSE(w.a->changed_since(start));
    w.run("redo");
    EXPECT_TRUE(w.a->changed_since(start));

    const unsigned after_x = w.manager.position();
    w.run("b:y commit:2");
    EXPECT_FALSE(w.a->changed_since(after_x));
    EXPECT_TRUE(w.b->changed_since(after_x));
    w.run("undo undo");
    EXPECT_TRUE(w.a->changed_since(after_x));  // its change in place then is undone now
    EXPECT_FALSE(w.b->changed_since(after_x));

    // A branch that was dropped, and a group older than the history.
    w.run("redo redo");
    const unsigned after_y = w.manager.position();
    // The new change drops the undone y, and with it the state that after_y stood for. That
    // position can no longer be compared, so the answer is that b changed.
    w.run("undo a:z commit:3");
    EXPECT_FALSE(w.manager.is_checkpoint(after_y));
    EXPECT_TRUE(w.b->changed_since(after_y));

    // Depth 1 and three commits push out the oldest state. b has recorded nothing, yet it says
    // changed: a checkpoint no longer held counts as changed.
    World shallow(1);
    const unsigned oldest = shallow.manager.position();
    shallow.run("a:x commit:1 a:y commit:2 a:z commit:3");
    EXPECT_FALSE(shallow.manager.is_checkpoint(oldest));
    EXPECT_TRUE(shallow.a->changed_since(oldest));
    EXPECT_TRUE(shallow.b->changed_since(oldest));
}

class Painted : public Append {
public:
    // The union carries the area this change touched, which changes_since collects.
    Painted(Doc& doc, char c, const IntRect& area) : Append(doc, c) { set_union(new IntRectChangeUnion(area)); }
};

class Everything : public Append {
public:
    // Names no particular area: all stands for a change that may have touched anything.
    Everything(Doc& doc, char c) : Append(doc, c) {
        auto* u = new IntRectChangeUnion;
        u->set_all(true);
        set_union(u);
    }
};

IntRect square(int x, int y, int size) { return IntRect(IntVector2(x, y), size, size); }

TEST(Undo, ChangesSinceUnitesTheAreasBetween) {
    World w(40);
    const unsigned start = w.manager.position();
    w.a->add_change(new Painted(w.doc, 'p', square(0, 0, 10)));
    w.a->add_change(new Append(w.doc, 'n'));  // no union: adds nothing
    // Committed in the same group, but the probes ask a, so this area must not appear.
    w.b->add_change(new Painted(w.doc, 'q', square(100, 100, 5)));
    w.a->commit(named("1"));
    const unsigned one = w.manager.position();
    w.a->add_change(new Painted(w.doc, 'r', square(20, 20, 10)));
    w.a->commit(named("2"));
    const unsigned two = w.manager.position();

    // p covers 0 to 10 and r 20 to 30, so together they give the square from 0 to 30 with the gap
    // included. The probes share one world: the first undo steps back to the position in one, the
    // second to start, and an undone change counts as much as one put in place.
    struct Probe {
        const char* what;
        const char* before;  // steps taken first
        unsigned checkpoint;
        IntRect expect;
    } probes[] = {
        {"in place since the start", "", start, IntRect(IntVector2(0, 0), IntVector2(30, 30), 0)},
        {"in place since group 1", "", one, square(20, 20, 10)},
        {"at the checkpoint itself", "", two, IntRect()},
        {"undone since the checkpoint", "undo", two, square(20, 20, 10)},
        {"undone back to the start", "undo", two, IntRect(IntVector2(0, 0), IntVector2(30, 30), 0)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        w.run(p.before);
        IntRectChangeUnion u;
        unsigned now = 0;
        w.a->changes_since(p.checkpoint, u, &now);
        EXPECT_EQ(now, w.manager.position());
        EXPECT_FALSE(u.all());
        EXPECT_EQ(u.rect(), p.expect);
    }

    // Changes without unions leave the union as it was.
    World plain(40);
    const unsigned before = plain.manager.position();
    plain.run("a:x b:y commit:1");
    // Filled beforehand, so a union that was reset instead of left alone would show.
    IntRectChangeUnion u(square(1, 1, 1));
    plain.a->changes_since(before, u);
    EXPECT_EQ(u.rect(), square(1, 1, 1));
    EXPECT_FALSE(u.all());

    // A change that touched everything, and a checkpoint no longer held.
    World all(1);
    const unsigned gone = all.manager.position();
    all.a->add_change(new Everything(all.doc, 'e'));
    all.a->commit(named("1"));
    IntRectChangeUnion v;
    all.a->changes_since(gone, v);
    EXPECT_TRUE(v.all());
    all.run("a:x commit:2 a:y commit:3");
    IntRectChangeUnion old;
    all.b->changes_since(gone, old);
    EXPECT_TRUE(old.all());
}

class Opaque : public ChangeUnion {};

TEST(Undo, ChangeUnions) {
    const std::string report =
        "\\qorlib\\changeman\\src\\ChangeUnion(49): ChangeUnion::do_set_union (const ChangeUnion&) called\n";
    Opaque a;
    Opaque b;
    CaptureStderr();
    a.set_union(b);
    EXPECT_EQ(GetCapturedStderr(), report);

    // Kinds that cannot be united report and stay as they were.
    IntRectChangeUnion pixels(square(0, 0, 4));
    RectChangeUnion area(BoundRect(QORRectangle(Vector2(0, 0), Vector2(1, 1))));
    CaptureStderr();
    // Neither kind accepts the other; one report comes from each direction.
    pixels.set_union(area);
    area.set_union(pixels);
    EXPECT_EQ(GetCapturedStderr(), report + report);
    EXPECT_EQ(pixels.rect(), square(0, 0, 4));
    EXPECT_EQ(area.bound_rect(), BoundRect(QORRectangle(Vector2(0, 0), Vector2(1, 1))));

    RectChangeUnion more(BoundRect(QORRectangle(Vector2(2, -1), Vector2(3, 0.5))));
    area.set_union(more);
    // The smallest x and y are 0 and -1, the largest 3 and 1.
    EXPECT_EQ(area.bound_rect(), BoundRect(QORRectangle(Vector2(0, -1), Vector2(3, 1))));
    RectChangeUnion empty;
    // An empty union takes the other's rectangle as it is, without stretching it to include the
    // origin.
    empty.set_union(more);
    EXPECT_EQ(empty.bound_rect(), more.bound_rect());

    // `all` on either side wins, and nothing is reported.
    Opaque everything;
    everything.set_all(true);
    CaptureStderr();
    // all is handled without asking the kinds to unite; otherwise each of these calls would print
    // the report.
    a.set_union(everything);
    everything.set_union(b);
    pixels.set_union(everything);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(a.all());
    EXPECT_TRUE(everything.all());
    EXPECT_TRUE(pixels.all());
}

// A model that records its flag changes, as painted drawings do.
class Drawing : public DirtyableOb {
public:
    explicit Drawing(ChangeRecorder& r) : recorder_(r) {}
    // A call during undo or redo would record a new change in the middle of it, so DirtyFlagChange
    // must move the flag without coming through here.
    void dirty_changed(bool dirty) override { recorder_.add_change(new DirtyFlagChange(this, dirty)); }

private:
    ChangeRecorder& recorder_;
};

TEST(Undo, DirtyFlagChanges) {
    ChangeManager m(40);
    ChangeRecorder r(m);
    Drawing d(r);
    DirtyableOb window;
    d.add_dependant(&window);

    d.set_dirty(true);
    r.commit(named("Paint"));
    // d made its dependant dirty as well; clearing it by hand lets the check after undo show
    // whether anything reached window again.
    window.set_flag(false);
    m.undo();
    EXPECT_FALSE(d.is_dirty());
    EXPECT_FALSE(window.is_dirty());  // the flag alone moves
    m.redo();
    EXPECT_TRUE(d.is_dirty());
    EXPECT_EQ(m.count(), 1);  // undo and redo recorded nothing new

    // Saving is itself a recorded flag change, so undoing it makes the drawing dirty again.
    d.set_dirty(false);  // saved
    r.commit(named("Save"));
    m.undo();
    EXPECT_TRUE(d.is_dirty());
    m.redo();
    EXPECT_FALSE(d.is_dirty());
}

TEST(Undo, ClearForgetsTheHistory) {
    World w(40);
    w.run("a:x commit:1 b:y commit:2 undo");
    // x is in place and y undone, so clear deletes both changes while the text keeps x. Nothing in
    // the text moved, so present stays a usable checkpoint.
    const unsigned present = w.manager.position();
    w.manager.clear();
    EXPECT_EQ(w.doc.text, "x");
    EXPECT_EQ(w.doc.live, 0);
    EXPECT_EQ(w.undo_name(), "-");
    EXPECT_EQ(w.redo_name(), "-");
    EXPECT_EQ(w.manager.count(), 0);
    EXPECT_FALSE(w.a->changed_since(present));  // the data did not change
    w.run("b:z commit:3 undo");
    EXPECT_EQ(w.doc.text, "x");
    EXPECT_EQ(w.redo_name(), "3");

    // Edits of an abandoned group stay in place: the present is a new state.
    World open(40);
    open.run("a:x commit:1 a:y");
    const unsigned before = open.manager.position();
    open.manager.clear();
    EXPECT_FALSE(open.manager.is_recording());
    // y is in the text but belongs to no group any more. Keeping the old position would claim that
    // nothing changed since before, so clear has to move to a new one.
    EXPECT_NE(open.manager.position(), before);
    EXPECT_TRUE(open.a->changed_since(before));
    open.run("a:z commit:2 undo");
    EXPECT_EQ(open.doc.text, "xy");
    EXPECT_TRUE(open.doc.faults.empty());
}

// A recorder may outlive its manager: it then records nothing and its
// destructor does not reach back.
TEST(Undo, RecorderOutlivingItsManager) {
    Doc doc;
    auto m = std::make_unique<ChangeManager>(40);
    ChangeRecorder r(*m);
    r.add_change(new Append(doc, 'x'));
    r.commit(named("1"));
    // The change for x survives the manager since the recorder owns it; that is the 1 counted
    // below after y was deleted.
    m.reset();
    EXPECT_EQ(r.manager(), nullptr);
    r.add_change(new Append(doc, 'y'));
    EXPECT_EQ(doc.live, 1);  // taken and deleted at once
    EXPECT_FALSE(r.commit_unnamed());
    // Without a manager the answer is "not changed", unlike the case of a dropped checkpoint,
    // which counts as changed.
    EXPECT_FALSE(r.changed_since(1));
    IntRectChangeUnion u;
    r.changes_since(1, u);
    EXPECT_FALSE(u.all());
}

}  // namespace
