/*
 * Tests an ordering, a permutation of the indexes 0 to count-1 that says which list element is
 * shown at each position. The cases move entries, look up positions and elements, adapt an
 * ordering to a changed list of names, and store and read it in both codecs. Small helpers turn
 * orderings and buffers into vectors, so that a whole result is compared at once. Data read from a
 * stream must be a true permutation, or the read fails.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "DArray.h"
#include "IntBuffer.h"
#include "QOROrdering.h"
#include "fake_streams.h"
#include "support/StreamRoundTrip.h"

namespace {

// Reads through at() for each position, so a comparison covers both the length and the order.
std::vector<int> entries(const QOROrdering& o) {
    std::vector<int> got;
    for (int k = 0; k < o.count(); ++k) got.push_back(o.at(k));
    return got;
}

std::vector<int> contents(const IntBuffer& b) {
    return std::vector<int>(b.data, b.data + b.length);
}

QORStringDArray names(std::initializer_list<const char*> list) {
    QORStringDArray a(0);
    for (const char* n : list) a.append(QORString(n));
    return a;
}

// An ordering holding the given entries, made through moves from the identity.
QOROrdering ordering_of(const std::vector<int>& order) {
    QOROrdering o(static_cast<int>(order.size()));
    // Goes from the front, fetching each wanted entry from wherever it is now. That entry lies at
    // k or later, so the positions already filled are not disturbed. For {2, 0, 1} the first step
    // moves position 2 to 0 and the other steps change nothing. The input must be a permutation.
    for (int k = 0; k < static_cast<int>(order.size()); ++k) o.move(o.position_of(order[static_cast<size_t>(k)]), k);
    return o;
}

}  // namespace

TEST(QOROrdering, NewOrderingIsTheIdentity) {
    QOROrdering o(4);
    EXPECT_EQ(entries(o), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(QOROrdering(0).count(), 0);
    // A negative count is treated as zero.
    EXPECT_EQ(QOROrdering(-3).count(), 0);
    EXPECT_EQ(QOROrdering(0).position_of(0), -1);
}

TEST(QOROrdering, MoveTable) {
    struct Case {
        // A move takes the entry out and puts it back at the target, shifting those between: 0 to
        // 3 turns 0 1 2 3 into 1 2 3 0. The result is the entry's position afterwards, so a
        // refused move answers with the from value it was given, even one out of range.
        int from, to, result;
        std::vector<int> after;
    } cases[] = {
            {0, 3, 3, {1, 2, 3, 0}},
            {3, 0, 0, {3, 0, 1, 2}},
            {1, 2, 2, {0, 2, 1, 3}},
            {1, 1, 1, {0, 1, 2, 3}},
            {5, 0, 5, {0, 1, 2, 3}},
            {-1, 0, -1, {0, 1, 2, 3}},
            {0, -1, 0, {0, 1, 2, 3}},
            {0, 4, 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        QOROrdering o(4);
        EXPECT_EQ(o.move(c.from, c.to), c.result) << c.from << "->" << c.to;
        EXPECT_EQ(entries(o), c.after) << c.from << "->" << c.to;
    }
}

TEST(QOROrdering, PositionsAndIsBefore) {
    QOROrdering o(4);
    EXPECT_FALSE(o.is_before(3, 1));
    o.move(3, 0);
    // The order is now 3 0 1 2, so index 3 is at position 0 and index 1 at position 2.
    EXPECT_TRUE(o.is_before(3, 1));
    EXPECT_EQ(o.position_of(3), 0);
    EXPECT_EQ(o.position_of(7), -1);
    EXPECT_TRUE(o.is_before(7, 0)) << "an absent index counts as position -1";
    EXPECT_EQ(o.at(4), -1);
    EXPECT_EQ(o.at(-1), -1);
}

TEST(QOROrdering, ElementAtGoesThroughTheOrdering) {
    QORStringDArray list = names({"A", "B", "C"});
    QOROrdering o = ordering_of({2, 0, 1});
    // Position 0 holds index 2, which is C in the list; position 2 holds index 1, which is B.
    EXPECT_EQ(o.element_at(list, 0), "C");
    EXPECT_EQ(o.element_at(list, 2), "B");
    EXPECT_TRUE(o.element_at(list, 3).is_empty());
    QORStringDArray shorter = names({"A"});
    EXPECT_TRUE(o.element_at(shorter, 0).is_empty()) << "index 2 is not in a list of one";
}

TEST(QOROrdering, IndexesInOrderAndReverse) {
    QOROrdering o = ordering_of({0, 2, 1});
    EXPECT_EQ(contents(*o.indexes_in_order()), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(contents(*o.indexes_in_reverse_order()), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(QOROrdering(0).indexes_in_order()->length, 0u);
}

TEST(QOROrdering, ReorderForNewNames) {
    struct Case {
        const char* what;
        std::vector<int> shown;
        QORStringDArray old_names, new_names;
        std::vector<int> expected;
    };
    std::vector<Case> cases;
    // Shown as C, A, B. B is gone, and C and A now have indexes 2 and 1, which keeps them as 2, 1.
    // X at index 0 lies below the lowest kept index, 1, and goes to the head; Y at index 3 goes to
    // the end.
    cases.push_back({"survivors keep their order, new ones at head and end", {2, 0, 1}, names({"A", "B", "C"}),
                     names({"X", "A", "C", "Y"}), {0, 2, 1, 3}});
    cases.push_back({"nothing in common", {1, 0}, names({"A", "B"}), names({"P", "Q", "R"}), {0, 1, 2}});
    cases.push_back({"same names reversed", {2, 1, 0}, names({"A", "B", "C"}), names({"A", "B", "C"}), {2, 1, 0}});
    // B was shown before A, so index 1 comes first, followed by both places where A now stands, 0
    // and 2.
    cases.push_back({"equal new names go together", {1, 0}, names({"A", "B"}), names({"A", "B", "A"}), {1, 0, 2}});
    cases.push_back({"removed names drop out", {2, 1, 0}, names({"A", "B", "C"}), names({"A", "C"}), {1, 0}});
    cases.push_back({"to no names", {0, 1}, names({"A", "B"}), names({}), {}});
    // C, A and B keep their order as 1, 3, 0. D has index 2, which lies below A's 3 but above the
    // lowest kept index 0, so it goes last and not in between.
    cases.push_back({"a new name above the lowest kept index goes last", {2, 0, 1}, names({"A", "B", "C"}),
                     names({"B", "C", "D", "A"}), {1, 3, 0, 2}});
    cases.push_back({"a new name below every kept index goes first", {0}, names({"X"}), names({"Y", "X"}), {0, 1}});
    for (Case& c : cases) {
        QOROrdering o = ordering_of(c.shown);
        o.reorder_for(c.old_names, c.new_names);
        EXPECT_EQ(entries(o), c.expected) << c.what;
    }
}

TEST(QOROrdering, StreamRoundTripInBothCodecs) {
    QOROrdering o = ordering_of({3, 0, 2, 1});
    QOROrdering copy(o);
    // Changes the original after copying, so an array shared between the two would show up in the
    // copy.
    o.move(0, 3);
    EXPECT_EQ(entries(copy), (std::vector<int>{3, 0, 2, 1})) << "the copy has its own array";
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<QOROrdering>(binary, &copy);
        EXPECT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(entries(*back.object), (std::vector<int>{3, 0, 2, 1})) << binary;
    }
}

// Each array breaks the rule in its own way: 5 is too large for three entries, -1 is below the
// range, and 1 given twice leaves out 0.
TEST(QOROrdering, StoredArrayThatIsNoPermutationIsBadData) {
    struct Case {
        const char* what;
        std::vector<int> entries;
    } cases[] = {
            {"index out of range", {0, 5, 1}},
            {"negative index", {0, -1}},
            {"repeated index", {1, 1}},
    };
    for (const Case& c : cases) {
        intDArray array(0);
        for (int v : c.entries) array.append(v);
        for (bool binary : {false, true}) {
            // The ordering's body is one reference to its array.
            std::string bytes = roundtrip::write(binary, [&](QOROStream& o) {
                struct Shaped : QORObject {
                    const QORObject* a;
                    explicit Shaped(const QORObject* a) : a(a) {}
                    // Claims the ordering's class, so the record is written under that name and
                    // the reader builds a QOROrdering from it. This gets arrays into the stream
                    // that a real ordering would not hold.
                    ClassDescriptor* class_descriptor() const override { return QOROrdering::descriptor(); }
                    void storer(QOROStream& out) const override { out << a; }
                } shaped(&array);
                o << &shaped;
            });
            auto back = roundtrip::read_object<QOROrdering>(bytes);
            EXPECT_EQ(back.error, 9998) << c.what << " " << binary;
            EXPECT_EQ(back.object, nullptr) << c.what;
        }
    }
    // A null reference in place of the array is bad data too, and the object left behind is an
    // empty ordering that can still be asked for its count.
    fake::IStream null_array({fake::Ref{nullptr}});
    QOROrdering none(null_array);
    EXPECT_EQ(null_array.error(), 9998);
    EXPECT_EQ(none.count(), 0);
}
