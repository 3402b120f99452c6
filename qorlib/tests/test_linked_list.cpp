/*
 * Checks a doubly linked list, its links and its two walkers: the order they keep, who deletes the
 * objects, and what they write to and read from a stream. Ownership is followed through Counted,
 * whose live count the fixture zeroes before a test and checks once the test's locals are gone.
 * values() reads a chain from both ends, so a check of the order is a check of the links too. The
 * stream tests either feed hand-made tokens through the fakes, which can pose as an older version
 * or carry bad data, or write real bytes and read them back with an observer listening.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QORLinkedList.h"
#include "QORStream.h"
#include "QORString.h"
#include "ReadObjectTracker.h"
#include "fake_streams.h"
#include "support/StreamRoundTrip.h"

namespace {

// Counts live instances, so ownership mistakes show as a wrong count (and
// double deletes under the sanitizers).
class Counted : public QORObject {
public:
    explicit Counted(int v = 0) : value(v) { ++live; }
    // Copies count too: copy() goes through this constructor and the copy's destructor lowers
    // live, so without the increment a deep copy of three objects would end at -3.
    Counted(const Counted& o) : QORObject(o), value(o.value) { ++live; }
    ~Counted() override { --live; }
    QORObject* copy() const override { return new Counted(*this); }
    int value;
    static int live;
};
int Counted::live = 0;

class LinkedList : public testing::Test {
protected:
    void SetUp() override { Counted::live = 0; }
    // Runs after the test body has returned, so Counted objects on its stack are gone by now. A
    // positive count means a leak, a negative one a second deletion.
    void TearDown() override { EXPECT_EQ(Counted::live, 0) << "objects leaked or deleted twice"; }
};

// Values in chain order, checked both ways so prev links are verified too.
std::vector<int> values(const QORLinkedList& list) {
    std::vector<int> forward;
    // A link without an object reads as -1, so a null element still takes its place in the result.
    // The casts are unchecked: use this only on lists whose objects are Counted.
    for (QORLinkOb* l = list.head(); l != nullptr; l = l->next())
        forward.push_back(l->object() ? static_cast<Counted*>(l->object())->value : -1);
    std::vector<int> backward;
    // Walking from the tail and inserting at the front restores head-to-tail order, so the two
    // vectors can be compared directly.
    for (QORLinkOb* l = list.tail(); l != nullptr; l = l->prev())
        backward.insert(backward.begin(), l->object() ? static_cast<Counted*>(l->object())->value : -1);
    EXPECT_EQ(forward, backward) << "next and prev links disagree";
    return forward;
}

TEST_F(LinkedList, EmptyList) {
    QORLinkedList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.is_empty());
    EXPECT_EQ(list.nth(0), nullptr);
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.remove_last(), nullptr);
    EXPECT_EQ(list.index_of(nullptr), -1);
    EXPECT_EQ(list.find_link(nullptr), nullptr);
    EXPECT_EQ(list.move_link_toward_tail(nullptr), nullptr);
    list.remove(nullptr);
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.tail(), nullptr);
}

TEST_F(LinkedList, InsertAt) {
    // Each row inserts 9 into a fresh {1, 2, 3}. Index 1 puts it before the 2, index 3 equals the
    // count and so appends, and an index outside the list, -1 or 50, appends as well instead of
    // failing.
    const struct {
        int index;
        std::vector<int> expected;
    } rows[] = {{0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}}, {2, {1, 2, 9, 3}},
                {3, {1, 2, 3, 9}}, {-1, {1, 2, 3, 9}}, {50, {1, 2, 3, 9}}};
    for (const auto& r : rows) {
        QORLinkedList list(true);
        for (int v : {1, 2, 3}) list.append(new Counted(v));
        QORLinkOb* link = list.insert_at(r.index, new Counted(9));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(values(list), r.expected) << "index " << r.index;
        EXPECT_EQ(list.count(), 4);
    }
    // With no link to insert before, the new one must become head and tail at once; values() looks
    // at both ends.
    QORLinkedList empty(true);
    empty.insert_at(0, new Counted(5));
    EXPECT_EQ(values(empty), (std::vector<int>{5}));
}

TEST_F(LinkedList, InsertNextToAnObject) {
    QORLinkedList list(true);
    auto* a = new Counted(1);
    auto* b = new Counted(2);
    list.append(a);
    list.append(b);
    // From {1, 2} the three calls give {1, 2, 3}, then {0, 1, 2, 3}, then {0, 1, 7, 2, 3}.
    EXPECT_NE(list.insert_after(b, new Counted(3)), nullptr);  // new tail
    EXPECT_NE(list.insert_before(a, new Counted(0)), nullptr);  // new head
    EXPECT_NE(list.insert_after(a, new Counted(7)), nullptr);
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 7, 2, 3}));

    // The list owns its objects and this one is on the stack. A refused insert must keep no link
    // to it, or the list's destructor would delete it; the unchanged count of 5 confirms that.
    Counted absent(4);
    EXPECT_EQ(list.insert_after(&absent, &absent), nullptr);
    EXPECT_EQ(list.insert_before(&absent, &absent), nullptr);
    EXPECT_EQ(list.count(), 5);

    list.prepend(new Counted(-5));
    EXPECT_EQ(values(list).front(), -5);
}

TEST_F(LinkedList, ObjectHeldTwice) {
    QORLinkedList list;
    Counted a(1);
    Counted b(2);
    list.append(&a);
    list.append(&b);
    list.append(&a);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.index_of(&a), 0);
    EXPECT_EQ(list.find_link(&a), list.head());
    list.remove(&a);  // the first link only
    EXPECT_EQ(values(list), (std::vector<int>{2, 1}));
    // The chain was 1, 2, 1. Searches start at the head, so what is left of a is its second link,
    // now at index 1.
    EXPECT_EQ(list.index_of(&a), 1);
    Counted absent;
    list.remove(&absent);
    EXPECT_EQ(list.count(), 2);
}

// Four links hold two distinct objects and a null. Deleting link by link would delete shared
// twice, so the destructor has to treat repeated pointers as one and pass over the null.
TEST_F(LinkedList, OwningListDeletesEachObjectOnce) {
    {
        QORLinkedList list(true);
        auto* shared = new Counted(1);
        list.append(shared);
        list.append(new Counted(2));
        list.append(shared);
        list.append(nullptr);
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(LinkedList, NonOwningListLeavesObjects) {
    Counted a(1);
    Counted b(2);
    { QORLinkedList list(false);
      list.append(&a);
      list.append(&b); }
    // Both outlive the list. Being on the stack, they end with the test body, before TearDown
    // looks at the count.
    EXPECT_EQ(Counted::live, 2);
}

TEST_F(LinkedList, CopiesNeverShareOwnership) {
    // Held by pointer so that the owner can be destroyed at a chosen point and the count read
    // right after it.
    auto owner = std::make_unique<QORLinkedList>(true);
    for (int v : {1, 2, 3}) owner->append(new Counted(v));

    // The copy shares the objects and does not own them.
    {
        // If the copy owned what it shares, the end of this block would delete the three objects
        // under the owner and the count after it would be 0.
        QORLinkedList shared(*owner);
        EXPECT_FALSE(shared.owns());
        EXPECT_EQ(values(shared), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(shared.head()->object(), owner->head()->object());
    }
    EXPECT_EQ(Counted::live, 3);

    // Assigning an owning list to an owning list drops the old links without
    // deleting their objects, and leaves a single owner of the new ones.
    Counted kept(9);
    {
        QORLinkedList other(true);
        other.append(&kept);
        // kept is on the stack, so the assignment must not delete it although other owns at this
        // moment. Afterwards other does not own, because the source does and two owners would
        // delete the same objects twice.
        other = *owner;
        EXPECT_FALSE(other.owns());
        EXPECT_EQ(values(other), (std::vector<int>{1, 2, 3}));
        // Self-assignment: dropping the old links before reading the source would leave the list
        // empty.
        other = other;
        EXPECT_EQ(other.count(), 3);
    }
    // Three objects of the owner plus kept.
    EXPECT_EQ(Counted::live, 4);

    // A non-owning source keeps the target's own flag.
    QORLinkedList view;
    view.append(owner->head()->object());
    QORLinkedList owning_target(true);
    owning_target = view;
    EXPECT_TRUE(owning_target.owns());
    // The owner and owning_target both hold this object with the owning flag set, so the link has
    // to go before either list ends, or both would delete it. clear() leaves the object alive, as
    // the count of 7 below shows.
    owning_target.clear();

    // copy() makes an owning list of copies.
    std::unique_ptr<QORObject> copied(owner->copy());
    auto* deep = static_cast<QORLinkedList*>(copied.get());
    EXPECT_TRUE(deep->owns());
    EXPECT_EQ(values(*deep), (std::vector<int>{1, 2, 3}));
    EXPECT_NE(deep->head()->object(), owner->head()->object());
    // Three originals, three copies and kept.
    EXPECT_EQ(Counted::live, 7);
    copied.reset();
    owner.reset();
    EXPECT_EQ(Counted::live, 1);  // only `kept`
}

TEST_F(LinkedList, LinkOperations) {
    QORLinkedList list(true);
    std::vector<QORLinkOb*> links;
    // links[i] keeps pointing at the link made for value i + 1 wherever that link moves, so the
    // checks below can compare the links themselves and not just their values.
    for (int v : {1, 2, 3, 4}) links.push_back(list.append(new Counted(v)));

    // Second-to-last becomes the tail; the former tail is returned.
    EXPECT_EQ(list.move_link_toward_tail(links[2]), links[3]);
    EXPECT_EQ(list.tail(), links[2]);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(list.move_link_toward_tail(links[2]), nullptr);  // already the tail
    // Moving the head: in {1, 2, 4, 3} the link of 1 changes places with the link of 2, which
    // becomes the head and is returned as the one passed.
    EXPECT_EQ(list.move_link_toward_tail(links[0]), links[1]);
    EXPECT_EQ(list.head(), links[1]);
    EXPECT_EQ(values(list), (std::vector<int>{2, 1, 4, 3}));

    // unlink() takes the link out of the chain without deleting it. Both its pointers come back
    // null, and the caller has to put it back or delete it.
    QORLinkOb* out = list.unlink(links[1]);
    EXPECT_EQ(out, links[1]);
    EXPECT_EQ(out->next(), nullptr);
    EXPECT_EQ(out->prev(), nullptr);
    EXPECT_EQ(list.head(), links[0]);
    list.append_link(out);
    EXPECT_EQ(values(list), (std::vector<int>{1, 4, 3, 2}));
    // The language does not fix which argument is evaluated first. With two or more links it makes
    // no difference, since unlinking the tail leaves the head as it was: {1, 4, 3, 2} becomes {2,
    // 1, 4, 3}.
    list.insert_link_before(list.head(), list.unlink(list.tail()));
    EXPECT_EQ(values(list), (std::vector<int>{2, 1, 4, 3}));
    list.insert_link_after(list.tail(), list.unlink(list.head()));
    EXPECT_EQ(values(list), (std::vector<int>{1, 4, 3, 2}));

    // The object passes to the caller although the list owns its objects, so it is deleted here.
    // The list is now {1, 4, 3}, which makes 2 the last valid index.
    QORObject* last = list.remove_last();
    EXPECT_EQ(static_cast<Counted*>(last)->value, 2);
    delete last;
    EXPECT_EQ(static_cast<Counted*>(list.nth(2))->value, 3);
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(list.nth(-1), nullptr);

    Counted other(5);
    QORObject* previous = list.head()->set_object(&other);
    EXPECT_EQ(static_cast<Counted*>(previous)->value, 1);
    EXPECT_EQ(list.head()->object(), &other);
    // Puts the 1 back. set_object() deletes nothing, so without this the owning list would delete
    // other, a stack object, and the 1 would leak.
    list.head()->set_object(previous);
}

TEST_F(LinkedList, IteratorRemovesEverySecondLink) {
    // Removing at steps 0, 2, 4 and 6 takes out the four odd values in both directions, the first
    // and last link among them.
    for (bool forward : {true, false}) {
        QORLinkedList list(true);
        for (int v = 1; v <= 7; ++v) list.append(new Counted(v));
        ListIterator it(list);
        std::vector<int> visited;
        int step = 0;
        while (QORLinkOb* l = forward ? it.next() : it.prev()) {
            visited.push_back(static_cast<Counted*>(l->object())->value);
            // The object is handed over for deletion and its link is gone, yet the iterator must
            // still reach the next neighbour, so that no value is skipped or seen twice.
            if (step++ % 2 == 0) delete it.remove_current_object();
        }
        if (forward) {
            EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
            EXPECT_EQ(values(list), (std::vector<int>{2, 4, 6}));
        } else {
            EXPECT_EQ(visited, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
            EXPECT_EQ(values(list), (std::vector<int>{2, 4, 6}));
        }
    }
}

TEST_F(LinkedList, IteratorStepsAndResets) {
    QORLinkedList list(true);
    for (int v : {1, 2, 3}) list.append(new Counted(v));
    ListWalker w(list);
    // A fresh walker stands on no link. The postfix operators return the link they move to, not
    // the one they leave, so the first step gives the head.
    EXPECT_EQ(w.current(), nullptr);
    EXPECT_EQ(w++, list.head());
    EXPECT_TRUE(w.forward());
    w++;
    EXPECT_EQ(static_cast<Counted*>(w.current())->value, 2);
    EXPECT_EQ(w.steps(), 2);
    w++;
    EXPECT_EQ(w++, nullptr);  // past the end
    EXPECT_EQ(w.current(), nullptr);
    w.reset();
    // A reset walker can set off either way; a step back starts from the tail.
    EXPECT_EQ(w--, list.tail());
    EXPECT_FALSE(w.forward());

    // Removing the head while walking forward resets: the next step is the new head.
    ListIterator it(list);
    it.next();
    // Returns the detached link with its object still in it; both are the caller's to delete.
    QORLinkOb* removed = it.remove_current();
    EXPECT_EQ(it.steps(), 0);
    EXPECT_EQ(it.current_link(), nullptr);
    EXPECT_EQ(it.next(), list.head());
    EXPECT_EQ(static_cast<Counted*>(list.head()->object())->value, 2);
    // The object is reached through the link, so it has to go first.
    delete removed->object();
    delete removed;
    ListIterator idle(list);
    EXPECT_EQ(idle.remove_current(), nullptr);
    EXPECT_EQ(idle.remove_current_object(), nullptr);
}

TEST_F(LinkedList, StreamForm) {
    Counted a(1);
    Counted c(3);
    QORLinkedList list(false);
    list.append(&a);
    list.append(nullptr);
    list.append(&c);
    fake::OStream out;
    list.storer(out);
    // The owning flag, 0 here, then the number of links, then one reference for each object. A
    // null object keeps its place, and the links themselves are not written.
    EXPECT_EQ(out.tokens, (std::vector<fake::Token>{0, 3, fake::Ref{&a}, fake::Ref{nullptr}, fake::Ref{&c}}));

    fake::IStream in(out.tokens, 105);
    QORLinkedList back(in);
    EXPECT_FALSE(back.owns());
    EXPECT_EQ(back.count(), 3);
    EXPECT_EQ(back.nth(0), &a);
    EXPECT_EQ(back.nth(1), nullptr);
    EXPECT_EQ(back.nth(2), &c);
    EXPECT_EQ(in.error(), 0);

    // A negative count must end in an error and an empty list.
    fake::IStream negative({1, -4}, 161);
    QORLinkedList none(negative);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(negative.error(), STREAM_BAD_READ_QOROBJECT_ERROR);

    QORLinkOb link(&a);
    fake::OStream link_out;
    link.storer(link_out);
    // A link on its own writes next, prev and object in that order; the first two are null because
    // it is in no chain.
    EXPECT_EQ(link_out.tokens, (std::vector<fake::Token>{fake::Ref{nullptr}, fake::Ref{nullptr}, fake::Ref{&a}}));
}

TEST_F(LinkedList, HeadAndTailForm) {
    // Old streams hold the head and tail links; the links bring their chain.
    for (int version : {90, 60}) {
        Counted a(1);
        Counted b(2);
        Counted c(3);
        auto* l1 = new QORLinkOb(&a);
        // link_after() returns the link it was given, so the calls chain to 1, 2, 3 and l3 is the
        // last.
        QORLinkOb* l3 = l1->link_after(new QORLinkOb(&b))->link_after(new QORLinkOb(&c));
        std::vector<fake::Token> tokens;
        // Version 90 has an owning flag before the two links, and 1 means owning. Version 60 has
        // no flag, and the list then does not own.
        if (version >= 77) tokens.emplace_back(1);
        tokens.emplace_back(fake::Ref{l1});
        tokens.emplace_back(fake::Ref{l3});
        fake::IStream in(tokens, version);
        QORLinkedList list(in);
        EXPECT_EQ(in.error(), 0) << version;
        EXPECT_EQ(list.owns(), version >= 77);
        EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(list.tail(), l3);
        list.set_owns(false);  // the objects live on the stack here
    }

    // A link's own stream form: next, prev and object references.
    Counted x(7);
    fake::IStream in({fake::Ref{nullptr}, fake::Ref{nullptr}, fake::Ref{&x}});
    QORLinkOb link(in);
    EXPECT_EQ(link.object(), &x);
    EXPECT_EQ(in.registered, 1);
}

TEST_F(LinkedList, HeadAndTailFormWithALoop) {
    Counted x(1);
    // l1 -> l2 -> l1 ...: a chain that never ends must not hang the list.
    QORLinkOb* l1 = new QORLinkOb(&x);
    fake::IStream link_in({fake::Ref{l1}, fake::Ref{nullptr}, fake::Ref{&x}});
    QORLinkOb* l2 = new QORLinkOb(link_in);  // next: l1
    l2->link_before(l1);                      // l1 -> l2, closing the loop
    // The flag 0 keeps the list from deleting x, a stack object held by both links. Following next
    // from l1 never meets null, so the reader has to notice the loop by other means.
    fake::IStream in({0, fake::Ref{l1}, fake::Ref{l2}}, 90);
    QORLinkedList list(in);
    EXPECT_EQ(in.error(), STREAM_BAD_READ_QOROBJECT_ERROR);
    // Both links are kept and the loop is cut at each end, so later walks over the list come to a
    // stop.
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.tail()->next(), nullptr);
    EXPECT_EQ(list.head()->prev(), nullptr);
}

}  // namespace

namespace {
// Keeps the addresses it is told of and looks at nothing behind them, since a dropped list may be
// gone when the test reads the record.
struct RecordingObserver : QORListReadObserver {
    void element_read(const QORObject* holder, QORObject* ob, bool back_reference) override {
        reads.push_back({holder, ob, back_reference});
    }
    void list_dropped(const QORLinkedList& list) override { dropped.push_back(&list); }
    struct Read {
        const QORObject* holder;
        QORObject* ob;
        bool back_reference;
    };
    std::vector<Read> reads;
    std::vector<const QORLinkedList*> dropped;
};
}  // namespace

TEST_F(LinkedList, ReadObserverHearsEachElementAndEveryDroppedList) {
    QORString shared("shared");
    QORLinkedList list(false);
    list.append(&shared);
    // The same object twice, so that its second reading comes as a back reference to the first.
    list.append(&shared);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &list);
        RecordingObserver observer;
        // The setter returns the observer it replaces. That one has to go back before this one
        // leaves scope, or later lists would report to a dead object.
        QORListReadObserver* previous = set_list_read_observer(&observer);
        auto back = roundtrip::read_object<QORLinkedList>(bytes);
        ASSERT_NE(back.object, nullptr);
        ASSERT_EQ(observer.reads.size(), 2u);
        EXPECT_EQ(observer.reads[0].holder, back.object.get());
        EXPECT_FALSE(observer.reads[0].back_reference);
        EXPECT_TRUE(observer.reads[1].back_reference);
        EXPECT_EQ(observer.reads[0].ob, observer.reads[1].ob);
        // The list does not own the string it read, so the pointer is saved before the list goes
        // and the string is deleted by hand, once for its two links.
        QORObject* element = back.object->nth(0);
        back.object.reset();
        EXPECT_EQ(observer.dropped.size(), 1u);
        delete element;
        EXPECT_EQ(set_list_read_observer(previous), &observer);
        QORLinkedList quiet(false);  // no observer: nothing told
    }
}

namespace {
struct DroppedLinks : QORListReadObserver {
    void element_read(const QORObject*, QORObject*, bool) override {}
    void link_dropped(const QORLinkOb& link) override { dropped.push_back(&link); }
    std::vector<const QORLinkOb*> dropped;
};
}  // namespace

// A link stored where an object belongs is refused. One read anew has no other
// holder and goes with the failed read, even under a reader that keeps what
// it read; one reached by back reference is left to its holder.
TEST_F(LinkedList, ALinkReadAsAnElementIsRefusedAndFreedOnce) {
    QORLinkOb inner;
    QORLinkOb holds_a_link(&inner);
    QORLinkOb holds_itself;
    // The object is the link itself, so the stream refers back to something that is still being
    // read.
    holds_itself.set_object(&holds_itself);
    QORLinkedList counted(false);
    counted.append(&inner);
    // In the first case the outer and the inner link are both new, hence 2. In the second the
    // refused object is the very link being read, which must go once, not twice. In the third the
    // refused element is the one new link.
    struct Case {
        const char* what;
        const QORObject* written;
        ClassDescriptor* read_as;
        size_t links_dropped;  // the links the failed read made, each once
    } cases[] = {
        {"old form, a new link as the object", &holds_a_link, QORLinkOb::descriptor(), 2},
        {"old form, itself as the object", &holds_itself, QORLinkOb::descriptor(), 1},
        {"counted form, a new link as an element", &counted, QORLinkedList::descriptor(), 1},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            for (bool held : {false, true}) {
                const std::string bytes = roundtrip::write_object(binary, c.written);
                DroppedLinks observer;
                QORListReadObserver* previous = set_list_read_observer(&observer);
                roundtrip::Reading r(bytes);
                std::unique_ptr<QORObject> ob;
                {
                    // The hold ends with this block, while the observer is still set, so links
                    // freed at its end are counted as well.
                    std::unique_ptr<ReadObjectTracker::Hold> hold(held ? new ReadObjectTracker::Hold : nullptr);
                    ob.reset(r.in.read_object(c.read_as));
                }
                set_list_read_observer(previous);
                EXPECT_EQ(ob, nullptr) << c.what;
                EXPECT_EQ(r.in.error(), STREAM_BAD_READ_QOROBJECT_ERROR) << c.what;
                // Too low a number means a link was leaked, too high a one that it was freed
                // twice.
                EXPECT_EQ(observer.dropped.size(), c.links_dropped) << c.what << " binary " << binary << " held " << held;
            }
        }
    }
}
