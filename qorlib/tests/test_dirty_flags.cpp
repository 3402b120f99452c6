/*
 * Checks the "changed" flag that objects pass on to their dependants. Setting it through set_dirty
 * marks the object and everything reachable through its dependants, while clearing it affects the
 * object alone. dirty_changed is called when set_dirty really changes the flag; set_flag, storing
 * and copying change it silently. The dependants are not owned, may form cycles and may leave the
 * list while it is being walked.
 */
#include "DirtyableOb.h"

#include <gtest/gtest.h>

#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "fake_streams.h"

namespace {

// Counts the flag changes it is told of.
class Watched : public DirtyableOb {
public:
    using DirtyableOb::DirtyableOb;
    void dirty_changed(bool dirty) override { changes.push_back(dirty); }
    std::vector<bool> changes;
};

TEST(DirtyFlags, MarkingDirtyReachesDependantsEveryTime) {
    Watched doc;
    Watched window;
    Watched frame;
    // The second constructor argument is the first dependant, so doc is linked here without
    // add_dependant.
    Watched model(false, &doc);
    model.add_dependant(&window);
    doc.add_dependant(&frame);  // dependants of dependants too

    model.set_dirty(true);
    EXPECT_EQ(model.changes, std::vector<bool>{true});
    EXPECT_TRUE(doc.is_dirty());
    EXPECT_TRUE(window.is_dirty());
    EXPECT_TRUE(frame.is_dirty());

    // Already dirty: no second dirty_changed, but the dependants are marked again.
    doc.set_flag(false);
    // set_flag resets the objects without notifying anyone, so the marks found below must come
    // from the next call.
    window.set_flag(false);
    frame.set_flag(false);
    model.set_dirty(true);
    EXPECT_EQ(model.changes, std::vector<bool>{true});
    EXPECT_TRUE(doc.is_dirty());
    EXPECT_TRUE(window.is_dirty());
    EXPECT_TRUE(frame.is_dirty());

    // Clearing never touches the dependants.
    model.set_dirty(false);
    EXPECT_EQ(model.changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(model.is_dirty());
    EXPECT_TRUE(doc.is_dirty());
    // Clearing an object that is already clean reports no change.
    model.set_dirty(false);
    EXPECT_EQ(model.changes.size(), 2u);

    // set_flag is the flag alone.
    model.set_flag(true);
    EXPECT_EQ(model.changes.size(), 2u);
}

TEST(DirtyFlags, StoringMakesCleanWithoutTellingAndWritesNothing) {
    Watched ob(true);
    // The object depends on itself, so if storing went through the dependants, the call would show
    // up in changes.
    ob.add_dependant(&ob);
    fake::OStream out;
    ob.storer(out);
    EXPECT_FALSE(ob.is_dirty());
    EXPECT_TRUE(ob.changes.empty());
    EXPECT_TRUE(out.tokens.empty());
    EXPECT_EQ(ob.dependants().count(), 1);
}

TEST(DirtyFlags, DependantList) {
    DirtyableOb a;
    DirtyableOb b;
    DirtyableOb ob(false, &a);
    // The constructor has already added a, so adding or setting it again must not make a second
    // entry, and adding null does nothing.
    ob.add_dependant(&a);
    ob.set_dependant(&a);
    ob.add_dependant(nullptr);
    EXPECT_EQ(ob.dependants().count(), 1);
    // Despite its name, set_dependant adds to the list when given an object. Only null, further
    // down, empties it.
    ob.set_dependant(&b);
    EXPECT_EQ(ob.dependants().count(), 2);
    ob.remove_dependant(nullptr);
    ob.remove_dependant(&a);
    EXPECT_EQ(ob.dependants().count(), 1);
    EXPECT_EQ(ob.dependants().at(0), &b);
    ob.set_dependant(nullptr);
    EXPECT_TRUE(ob.dependants().is_empty());
    ob.set_dirty(true);
    EXPECT_FALSE(b.is_dirty());
}

TEST(DirtyFlags, CopiesShareDependantsAndStartClean) {
    Watched shown;
    Watched original(true, &shown);

    // The original is dirty and the copy is not, but both now refer to the same dependant.
    Watched copy(original);
    EXPECT_FALSE(copy.is_dirty());
    ASSERT_EQ(copy.dependants().count(), 1);
    EXPECT_EQ(copy.dependants().at(0), &shown);
    copy.set_dirty(true);
    EXPECT_TRUE(shown.is_dirty());

    Watched other(true);
    DirtyableOb elsewhere;
    other.add_dependant(&elsewhere);
    // Assignment replaces the list, so elsewhere is dropped and shown remains.
    other = original;
    EXPECT_FALSE(other.is_dirty());
    ASSERT_EQ(other.dependants().count(), 1);
    EXPECT_EQ(other.dependants().at(0), &shown);
    // Several lists may hold the same dependant, so a list that owned its items would delete them
    // more than once.
    EXPECT_FALSE(original.dependants().owns());

    // Emptying the list before copying from the source would lose the dependant when both are the
    // same object.
    other = other;
    EXPECT_EQ(other.dependants().count(), 1);
}

// A cycle would otherwise recurse without end.
TEST(DirtyFlags, CyclesOfDependantsEnd) {
    Watched a;
    Watched b;
    Watched c;
    a.add_dependant(&b);
    b.add_dependant(&c);
    c.add_dependant(&a);
    a.set_dirty(true);
    EXPECT_TRUE(b.is_dirty());
    EXPECT_TRUE(c.is_dirty());
    EXPECT_EQ(a.changes, std::vector<bool>{true});

    b.set_flag(false);
    c.set_flag(false);
    // a passes the mark on although it is already dirty, so stopping at the first dirty object is
    // not enough to end the cycle: b and c would stay unmarked.
    a.set_dirty(true);  // and again, while already dirty
    EXPECT_TRUE(b.is_dirty());
    EXPECT_TRUE(c.is_dirty());

    Watched self;
    self.add_dependant(&self);
    self.set_dirty(true);
    EXPECT_TRUE(self.is_dirty());
}

// A dependant may leave the list while it is being marked.
class Leaver : public DirtyableOb {
public:
    explicit Leaver(DirtyableOb& from) : from_(from) {}
    // Runs while the model is still walking its dependants, and shortens that very list.
    void dirty_changed(bool) override { from_.remove_dependant(this); }

private:
    DirtyableOb& from_;
};

TEST(DirtyFlags, DependantLeavingDuringMarking) {
    DirtyableOb model;
    Leaver first(model);
    DirtyableOb second;
    model.add_dependant(&first);
    model.add_dependant(&second);
    model.set_dirty(true);
    EXPECT_TRUE(first.is_dirty());
    // When first leaves, second moves to index 0. A walk by index over the live list would go on
    // to index 1 and skip it.
    EXPECT_TRUE(second.is_dirty());
    EXPECT_EQ(model.dependants().count(), 1);
}

TEST(DirtyFlags, RegisteredWithoutReadFunctions) {
    const char* classes[][2] = {{"VDirtyableOb", "QORObject"}, {"DirtyableOb", "VDirtyableOb"}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c[0]);
        // The registry is asked by name, so this also checks that both classes were registered
        // before the test ran.
        ClassDescriptor* d = ClassManager::instance()->inq_descriptor(c[0]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->base_name(), c[1]);
        EXPECT_EQ(d->read_fn(), nullptr);  // never read by itself
        EXPECT_EQ(d->version(), 55);
    }
    DirtyableOb ob;
    EXPECT_TRUE(ob.is_a("VDirtyableOb"));
    EXPECT_TRUE(ob.is_a("QORObject"));
}

}  // namespace
