#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "DoubleArray.h"
#include "IntBuffer.h"
#include "IntList.h"
#include "NumberedList.h"
#include "QORClass.h"
#include "QORString.h"
#include "SlotList.h"
#include "fake_streams.h"
#include "support/StreamRoundTrip.h"

namespace {

// The error expected when a stored record is readable but breaks a rule of its class, such as a
// negative count or ranges out of order.
constexpr int kBadRecord = 9998;

// "1..3 10..10": the ranges of a list, checking the links both ways on the way.
std::string ranges(const SlotList& list) {
    std::string s;
    // Trails r by one node, so each backward link is checked against the node really passed. A
    // fault comes back as text in place of the ranges, which makes the caller's comparison fail
    // and print where the chain broke.
    const SlotOb* prev = nullptr;
    for (const SlotOb* r = list.head(); r != nullptr; prev = r, r = r->next) {
        if (r->prev != prev) return "broken prev link at " + std::to_string(r->low);
        if (!s.empty()) s += ' ';
        s += std::to_string(r->low) + ".." + std::to_string(r->high);
    }
    // After the loop prev is the last node, or null if there was none, so this also checks that an
    // empty list has a null tail.
    if (list.tail() != prev) return "broken tail";
    return s;
}

// Collects the numbers from the iterator's present position to the end in one direction. It does
// not reset the iterator, so a second walk needs a reset() first.
std::vector<int> walk(SlotListIterator& it, bool forward) {
    std::vector<int> got;
    while (forward ? it.next() : it.prev()) {
        got.push_back(it.number());
        // Ends a walk that never finishes, so a looping iterator fails the comparison instead of
        // hanging the test.
        if (got.size() > 100) break;
    }
    return got;
}

std::vector<int> values(const IntList& list) {
    std::vector<int> got;
    // Follows next, the order of addition, and not chain, which links values of the same hash.
    for (const IntListNode* n = list.first(); n != nullptr; n = n->next) got.push_back(n->value);
    return got;
}

// Number and text of each entry of a numbered list whose objects are strings.
std::vector<std::pair<int, std::string>> entries(const NumberedList& list) {
    std::vector<std::pair<int, std::string>> got;
    for (const QORLinkOb* l = list.list().head(); l != nullptr; l = l->next()) {
        // A null object also makes the cast give null, so it shows up as the placeholder text
        // rather than being dereferenced. The cast to NumLinkOb below is unchecked and relies on
        // the list holding numbered links only.
        auto* s = dynamic_cast<const QORString*>(l->object());
        got.emplace_back(static_cast<const NumLinkOb*>(l)->number, s != nullptr ? s->c_str() : "<not a string>");
    }
    return got;
}

// The objects a read numbered list filed; it never owns them.
void delete_objects(NumberedList& list) {
    // Frees the objects but not the links, so next() stays valid here while each link is left with
    // a dangling object pointer. Call it once, after the last look at the entries, and only for
    // lists whose objects were made by reading: those filed from a test's local strings must not
    // be deleted.
    for (const QORLinkOb* l = list.list().head(); l != nullptr; l = l->next()) delete l->object();
}

}  // namespace

// ---------------------------------------------------------------- IntBuffer

TEST(IntBuffer, GrowsByDoublingAndKeepsValues) {
    IntBuffer b;
    EXPECT_EQ(b.capacity, 8u);
    EXPECT_EQ(b.length, 0u);
    for (int i = 0; i < 8; ++i) b.append(i * 10);
    EXPECT_EQ(b.capacity, 8u);
    // The ninth value finds all 8 slots taken, so the capacity doubles to 16 and slots 9 to 15
    // must read as zero.
    b.append(80);
    EXPECT_EQ(b.capacity, 16u);
    ASSERT_EQ(b.length, 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b.at(i), i * 10) << i;
    for (unsigned i = b.length; i < b.capacity; ++i) EXPECT_EQ(b.data[i], 0) << "slot " << i;
}

TEST(IntBuffer, CopyIsExactlyAsLargeAsTheContents) {
    IntBuffer empty;
    IntBuffer copy(empty);
    EXPECT_EQ(copy.capacity, 0u);
    // Doubling a capacity of 0 would leave it at 0, so the first append to an empty copy has to
    // start from 8.
    copy.append(7);
    EXPECT_EQ(copy.capacity, 8u);
    EXPECT_EQ(copy.at(0), 7);

    IntBuffer three;
    for (int v : {4, 5, 6}) three.append(v);
    IntBuffer c3(three);
    EXPECT_EQ(c3.capacity, 3u);
    EXPECT_EQ(c3.length, 3u);
    c3.append(7);  // full: grows to 6
    EXPECT_EQ(c3.capacity, 6u);
    EXPECT_EQ(c3.at(3), 7);
    EXPECT_EQ(three.length, 3u) << "the copy shares nothing";
}

TEST(IntBuffer, AtOutsideTheLengthIsZero) {
    IntBuffer b;
    b.append(5);
    EXPECT_EQ(b.at(-1), 0);
    EXPECT_EQ(b.at(1), 0);
    // The lowest int catches an index check that negates or subtracts before comparing.
    EXPECT_EQ(b.at(INT_MIN), 0);
    EXPECT_EQ(b.at(0), 5);
}

// ---------------------------------------------------------------- DoubleArray

TEST(DoubleArray, ShrinkThenGrowKeepsTheBlockAndValues) {
    DoubleArray a(4);
    for (int i = 0; i < 4; ++i) a[i] = i + 0.5;
    const double* block = a.data();
    a.resize(2);
    EXPECT_EQ(a.count(), 2);
    a.resize(4);
    EXPECT_EQ(a.count(), 4);
    EXPECT_EQ(a.data(), block) << "growing within the block must not reallocate";
    // Shrinking to 2 only lowers the count: 2.5 and 3.5 stay in the block and are visible again
    // after growing back to 4. The halves are exact in binary, so comparing with equality is
    // sound.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], i + 0.5) << i;
    a.resize(4);
    EXPECT_EQ(a.data(), block);
    EXPECT_EQ(a.count(), 4);
}

TEST(DoubleArray, GrowingPastTheBlockCopiesTheValuesInUse) {
    DoubleArray a(2);
    a[0] = 1.5;
    a[1] = -2.0;
    a.resize(5);
    EXPECT_EQ(a.count(), 5);
    EXPECT_EQ(a[0], 1.5);
    EXPECT_EQ(a[1], -2.0);
    a[4] = 9.0;  // the new block really holds five (ASan checks)
    // A negative size gives an empty array, which must still be able to grow.
    DoubleArray none(-3);
    EXPECT_EQ(none.count(), 0);
    none.resize(1);
    none[0] = 1.0;
    EXPECT_EQ(none.count(), 1);
}

// ---------------------------------------------------------------- SlotList

TEST(SlotList, InsertionsKeepRangesSortedAndSeparated) {
    struct Range {
        int low, high;
    };
    // Ranges merge when they overlap or touch, and stay apart when at least one number is missing
    // between them. Adding 10..20 to 5..7, 12..14 and 30..30 swallows 12..14 but leaves 5..7,
    // since 8 and 9 are absent. The extremes matter because testing for a neighbour with high + 1
    // or low - 1 would overflow there.
    struct Case {
        const char* what;
        std::vector<Range> adds;
        const char* expected;
    } cases[] = {
            {"consecutive slots", {{1, 1}, {2, 2}, {3, 3}}, "1..3"},
            {"filling a gap from above", {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {4, 4}}, "1..5"},
            {"range over two ranges", {{1, 3}, {5, 7}, {12, 14}, {30, 30}, {10, 20}}, "1..3 5..7 10..20 30..30"},
            {"range joining three", {{1, 3}, {5, 7}, {9, 9}, {2, 8}}, "1..9"},
            {"touching from above", {{1, 3}, {4, 6}}, "1..6"},
            {"touching from below", {{5, 7}, {1, 4}}, "1..7"},
            {"one missing number keeps two ranges", {{5, 7}, {1, 3}}, "1..3 5..7"},
            {"inside an existing range", {{1, 10}, {3, 4}}, "1..10"},
            {"new head", {{10, 12}, {20, 20}, {1, 2}}, "1..2 10..12 20..20"},
            {"same low, longer", {{5, 6}, {5, 9}, {11, 11}}, "5..9 11..11"},
            {"reversed ends are swapped", {{9, 5}}, "5..9"},
            {"extremes", {{INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX - 1}, {INT_MIN, INT_MIN}},
             "-2147483648..-2147483648 2147483646..2147483647"},
    };
    for (const Case& c : cases) {
        SlotList list;
        for (const Range& r : c.adds) list.add_range(r.low, r.high);
        EXPECT_EQ(ranges(list), c.expected) << c.what;
    }
}

TEST(SlotList, CountContainsAndEmpty) {
    SlotList list;
    EXPECT_TRUE(list.is_empty());
    EXPECT_FALSE(list.contains(0));
    EXPECT_EQ(list.count(), 0);
    list.add_range(1, 3);
    list.add_slot(10);
    EXPECT_FALSE(list.is_empty());
    // Counts numbers, not ranges: three from 1..3 and one from 10..10.
    EXPECT_EQ(list.count(), 4);
    for (int n : {1, 2, 3, 10}) EXPECT_TRUE(list.contains(n)) << n;
    for (int n : {0, 4, 9, 11}) EXPECT_FALSE(list.contains(n)) << n;
    list.clear();
    EXPECT_TRUE(list.is_empty());
    EXPECT_EQ(list.tail(), nullptr);
}

TEST(SlotList, IteratorWalksNumbersBothWaysAndRanges) {
    SlotList list;
    list.add_range(1, 3);
    list.add_slot(10);
    SlotListIterator it(list);
    EXPECT_EQ(walk(it, true), (std::vector<int>{1, 2, 3, 10}));
    EXPECT_EQ(it.current(), nullptr);
    EXPECT_FALSE(it.next()) << "stays past the end";
    // After a reset the first step decides the end to start from: next() enters at the lowest
    // number, prev() at the highest.
    it.reset();
    EXPECT_EQ(walk(it, false), (std::vector<int>{10, 3, 2, 1}));

    it.reset();
    std::vector<int> lows;
    while (it.next_range()) lows.push_back(it.number());
    // Stepping by range leaves number() at the low end of each range, so 2 and 3 are passed over.
    EXPECT_EQ(lows, (std::vector<int>{1, 10}));

    it.reset();
    EXPECT_TRUE(it++);
    EXPECT_TRUE(it++);
    // The operator reports whether the step found a number, as next() does; two steps from a reset
    // pass 1 and land on 2.
    EXPECT_EQ(it.number(), 2);

    SlotList empty;
    SlotListIterator none(empty);
    EXPECT_FALSE(none.next());
    EXPECT_FALSE(none.prev());
}

TEST(SlotList, IteratorAtTheEndsOfInt) {
    SlotList list;
    // The upper range is added first, so the walk also shows the sorting. Stepping beyond INT_MAX
    // or below INT_MIN would overflow, so the iterator has to notice the end of a range before it
    // moves the number.
    list.add_range(INT_MAX - 1, INT_MAX);
    list.add_range(INT_MIN, INT_MIN + 1);
    SlotListIterator it(list);
    EXPECT_EQ(walk(it, true), (std::vector<int>{INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX}));
    it.reset();
    EXPECT_EQ(walk(it, false), (std::vector<int>{INT_MAX, INT_MAX - 1, INT_MIN + 1, INT_MIN}));
    EXPECT_EQ(list.count(), 4);
}

TEST(SlotList, CopyFromReplacesTheContents) {
    SlotList a, b;
    a.add_range(1, 3);
    a.add_range(7, 8);
    b.add_range(100, 200);
    b.copy_from(a);
    EXPECT_EQ(ranges(b), "1..3 7..8");
    a.clear();
    EXPECT_EQ(ranges(b), "1..3 7..8") << "copies, not shared ranges";
    // Copying a list onto itself must not clear the source before it is read.
    b.copy_from(b);
    EXPECT_EQ(ranges(b), "1..3 7..8");
}

TEST(SlotList, StreamRoundTripInBothCodecs) {
    SlotList list;
    list.add_range(1, 3);
    list.add_slot(10);
    list.add_range(20, 25);
    SlotList empty;
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<SlotList>(binary, &list);
        EXPECT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr) << binary;
        // The comparison goes through ranges(), so it also proves that the links and the tail were
        // rebuilt.
        EXPECT_EQ(ranges(*back.object), "1..3 10..10 20..25") << binary;

        auto none = roundtrip::round_trip<SlotList>(binary, &empty);
        ASSERT_NE(none.object, nullptr) << binary;
        EXPECT_TRUE(none.object->is_empty());
    }
}

TEST(SlotList, StoredRangesThatBreakTheInvariantAreBadData) {
    struct Case {
        const char* what;
        // Writes straight into the nodes, since add_range would merge or swap the ends. Starting
        // from 1..3 and 10..12, the cases store 1..11 before 10..12, 1..9 before 10..12, a second
        // range of 10..5, and 50..60 before 10..12. Touching ranges are refused too, although
        // their numbers are unambiguous, because a list keeps them merged.
        void (*spoil)(SlotList&);
    } cases[] = {
            {"overlapping", [](SlotList& l) { l.head()->high = 11; }},
            {"touching", [](SlotList& l) { l.head()->high = 9; }},
            {"reversed", [](SlotList& l) { l.tail()->high = 5; }},
            {"descending", [](SlotList& l) {
                 l.head()->low = 50;
                 l.head()->high = 60;
             }},
    };
    for (const Case& c : cases) {
        SlotList list;
        list.add_range(1, 3);
        list.add_range(10, 12);
        c.spoil(list);
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<SlotList>(binary, &list);
            EXPECT_EQ(back.error, kBadRecord) << c.what << " " << binary;
            EXPECT_EQ(back.object, nullptr) << c.what;
        }
    }
}

TEST(SlotList, ReadRelinksPrevFromTheChainAndRefusesSharedRanges) {
    SlotList list;
    list.add_range(1, 2);
    list.add_range(5, 6);
    list.add_range(9, 9);
    SlotOb* middle = list.head()->next;
    middle->prev = nullptr;  // a wrong backward link is not trusted
    const std::string unlinked = roundtrip::write_object(true, &list);
    // The link is mended as soon as the bytes are taken, so that only the stored form carries the
    // damage.
    middle->prev = list.head();
    // A chain that loops back to its head names a range it already holds.
    list.tail()->next = list.head();
    const std::string looped = roundtrip::write_object(false, &list);
    // Opens the loop again before the list goes out of scope; following next around it would never
    // end.
    list.tail()->next = nullptr;

    auto relinked = roundtrip::read_object<SlotList>(unlinked);
    EXPECT_EQ(relinked.error, 0);
    ASSERT_NE(relinked.object, nullptr);
    EXPECT_EQ(ranges(*relinked.object), "1..2 5..6 9..9");

    auto loop = roundtrip::read_object<SlotList>(looped);
    EXPECT_EQ(loop.error, kBadRecord);
    EXPECT_EQ(loop.object, nullptr);
}

// ---------------------------------------------------------------- IntList

TEST(IntList, KeepsDistinctValuesInOrderOfAddition) {
    IntList list;
    IntListNode* seven = list.add(7);
    IntListNode* minus = list.add(-7);
    EXPECT_EQ(list.add(7), seven) << "a present value gives its node";
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(values(list), (std::vector<int>{7, -7}));
    // The chain depends on the size of the value without its sign, modulo 200, so 7, -7 and 207
    // meet in chain 7 and a lookup must compare the values themselves.
    EXPECT_EQ(IntList::chain_of(7), IntList::chain_of(-7));
    EXPECT_EQ(list.chain_head(IntList::chain_of(7)), minus) << "newest at the head of its chain";
    EXPECT_EQ(minus->chain, seven);
    EXPECT_EQ(list.find(-7), minus);
    EXPECT_EQ(list.find(207), nullptr) << "same chain, other value";
    EXPECT_EQ(list.last(), minus);
    EXPECT_EQ(minus->prev, seven);
}

TEST(IntList, ChainsOfExtremeValues) {
    IntList list;
    for (int v : {INT_MIN, INT_MAX, 0, -200, 200}) list.add(v);
    EXPECT_EQ(list.count(), 5);
    for (int v : {INT_MIN, INT_MAX, 0, -200, 200}) EXPECT_NE(list.find(v), nullptr) << v;
    // The size of INT_MIN does not fit an int, so it has to be taken as unsigned: 2147483648 % 200
    // is 48. A signed remainder could give a negative chain index.
    EXPECT_EQ(IntList::chain_of(INT_MIN), static_cast<int>(2147483648u % 200u));
}

TEST(IntList, StreamRoundTripAndStoredRepeats) {
    IntList list;
    for (int v : {5, -3, 400, 0}) list.add(v);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<IntList>(binary, &list);
        EXPECT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(values(*back.object), (std::vector<int>{5, -3, 400, 0})) << binary;
    }
    // The leading 3 is the stored count. The second 9 is consumed but adds no node, so the list
    // ends with two values and no error.
    fake::IStream repeats({3L, 9, 9, 4});
    IntList read(repeats);
    EXPECT_EQ(repeats.error(), 0);
    EXPECT_EQ(values(read), (std::vector<int>{9, 4}));
}

TEST(IntList, BadStoredCounts) {
    fake::IStream negative({-1L});
    IntList a(negative);
    EXPECT_EQ(negative.error(), kBadRecord);
    EXPECT_EQ(a.count(), 0);

    // A count no data backs ends at the end of the data, without allocating for it.
    fake::IStream short_data({2000000000L, 1, 2});
    IntList b(short_data);
    EXPECT_NE(short_data.error(), 0);
    // Only two values follow the count, so no more than two can have been added when the stream
    // fails.
    EXPECT_LE(b.count(), 2);
}

// ---------------------------------------------------------------- NumberedList

TEST(NumberedList, KeepsAscendingNumbersAndInsertionOrderOfEqualOnes) {
    // The strings are locals declared before the list, so they outlive it, and the list must not
    // delete them.
    QORString first("first"), one("one"), second("second"), zero("zero");
    NumberedList list;
    list.add(&first, 5);
    list.add(&one, 1);
    list.add(&second, 5);
    list.add(&zero, 0);
    EXPECT_EQ(entries(list), (std::vector<std::pair<int, std::string>>{{0, "zero"}, {1, "one"}, {5, "first"}, {5, "second"}}));
    // Of two objects filed under 5, the lookup gives the earlier one. The misses cover a number in
    // a gap, 3, and one past the last entry, 99.
    EXPECT_EQ(list.find(5), &first);
    EXPECT_EQ(list.find_link(5)->object(), &first);
    EXPECT_EQ(list.find(3), nullptr);
    EXPECT_EQ(list.find(99), nullptr);
    EXPECT_EQ(list.count(), 4);
}

TEST(NumberedList, StreamRoundTripKeepsNumbersObjectsAndOrder) {
    QORString a("a"), b("b"), c("c");
    NumberedList list;
    list.add(&a, 5);
    list.add(&b, 1);
    list.add(&c, 5);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<NumberedList>(binary, &list);
        EXPECT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(entries(*back.object), (std::vector<std::pair<int, std::string>>{{1, "b"}, {5, "a"}, {5, "c"}}))
                << binary;
        // Reading made new strings that belong to no one, so each pass frees its own; the written
        // ones are locals.
        delete_objects(*back.object);
    }
}

TEST(NumberedList, StoredPairsOutOfOrderAreFiledAsAddWouldFileThem) {
    QORString a("a"), b("b"), c("c");
    // A count of 3, then a number and an object reference for each pair. The 1 arrives after a 5
    // and is moved ahead of it, while the two fives keep their stored order. The references lead
    // to local strings, so nothing is deleted afterwards.
    fake::IStream in({3, 5, fake::Ref{&a}, 1, fake::Ref{&b}, 5, fake::Ref{&c}});
    NumberedList list(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(entries(list), (std::vector<std::pair<int, std::string>>{{1, "b"}, {5, "a"}, {5, "c"}}));

    fake::IStream negative({-2});
    NumberedList none(negative);
    EXPECT_EQ(negative.error(), kBadRecord);
    EXPECT_EQ(none.count(), 0);
}

namespace {

// Writes a list as streams before version 105 held it: the ownership flag and
// references to the head and tail links, the links restoring their own chain.
class OldFormList : public QORObject {
public:
    explicit OldFormList(std::vector<std::pair<int, QORObject*>> items) {
        // Links the items in the order given, without sorting, which lets a test store a chain
        // that add() would never build.
        for (auto& [n, ob] : items) {
            auto* link = new NumLinkOb(ob, n);
            if (tail_ != nullptr) tail_->link_after(link);
            if (head_ == nullptr) head_ = link;
            tail_ = link;
        }
    }
    ~OldFormList() override {
        for (QORLinkOb* l = head_; l != nullptr;) {
            // The following link must be fetched before this one is deleted.
            QORLinkOb* next = l->next();
            delete l;
            l = next;
        }
    }
    // Naming the real list's descriptor makes the stored record carry that class, so the reader
    // builds a real list from this body.
    ClassDescriptor* class_descriptor() const override { return QORLinkedList::descriptor(); }
    void storer(QOROStream& out) const override {
        out << 0;
        out << static_cast<const QORObject*>(head_) << static_cast<const QORObject*>(tail_);
    }

private:
    QORLinkOb* head_ = nullptr;
    QORLinkOb* tail_ = nullptr;
};

// A numbered list of the older forms: its body is one list reference.
class OldFormNumberedList : public QORObject {
public:
    // Borrows the list, which must stay alive until the record has been written.
    explicit OldFormNumberedList(const QORObject* list) : list_(list) {}
    ClassDescriptor* class_descriptor() const override { return NumberedList::descriptor(); }
    void storer(QOROStream& out) const override { out << list_; }

private:
    const QORObject* list_;
};

}  // namespace

TEST(NumberedList, ReadsTheOlderListForms) {
    QORString a("a"), b("b"), c("c");
    for (bool binary : {false, true}) {
        // Before version 105: numbered links stored as objects.
        OldFormList links({{1, &b}, {5, &a}, {5, &c}});
        OldFormNumberedList old(&links);
        // The last argument is the stream version to write under, and it selects the old reading
        // path. The numbers come from the links themselves, so the entries keep 1, 5, 5.
        auto back = roundtrip::read_object<NumberedList>(roundtrip::write_object(binary, &old, 100));
        EXPECT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr) << binary;
        EXPECT_EQ(entries(*back.object), (std::vector<std::pair<int, std::string>>{{1, "b"}, {5, "a"}, {5, "c"}}));
        delete_objects(*back.object);

        // Versions 105 to 107: a list of objects without numbers keeps its order.
        QORLinkedList plain(false);
        plain.append(&a);
        plain.append(&b);
        OldFormNumberedList newer(&plain);
        auto back2 = roundtrip::read_object<NumberedList>(roundtrip::write_object(binary, &newer, 106));
        EXPECT_EQ(back2.error, 0) << binary;
        ASSERT_NE(back2.object, nullptr);
        // The stored objects carry no numbers, so each gets its position, counted from 0.
        EXPECT_EQ(entries(*back2.object), (std::vector<std::pair<int, std::string>>{{0, "a"}, {1, "b"}}));
        delete_objects(*back2.object);
    }
}

TEST(NumberedList, OlderFormWithStoredLinksOutOfOrderIsBadData) {
    // No objects: a record that fails leaves what it read to no one.
    OldFormList links({{5, nullptr}, {1, nullptr}});
    OldFormNumberedList old(&links);
    for (bool binary : {false, true}) {
        auto back = roundtrip::read_object<NumberedList>(roundtrip::write_object(binary, &old, 100));
        // Unlike pairs in the present form, which are sorted as they are filed, old links come
        // with their chain already made, so a 5 ahead of a 1 is refused.
        EXPECT_EQ(back.error, kBadRecord) << binary;
        EXPECT_EQ(back.object, nullptr);
    }
}
