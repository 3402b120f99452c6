/*
 * Tests a two-key table that owns its objects, its variant for ints, a 256-entry byte map, and the
 * product and quotient tables for bytes. For the two-key table much of the proof lies in
 * deletions: the objects report their end to a counter or vector that is declared before the table
 * and so outlives it. The second key names the row, and the results of find and remove tell
 * whether that row exists, not whether the entry does. The byte map is also read from streams,
 * with right and wrong lengths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "ByteTables.h"
#include "LookupTable2d.h"
#include "UCharLookUpTable.h"
#include "fake_streams.h"
#include "support/StreamRoundTrip.h"

namespace {

// Counts its deletions.
class Tracked : public QORObject {
public:
    explicit Tracked(int* deleted) : deleted_(deleted) {}
    ~Tracked() override { ++*deleted_; }

private:
    int* deleted_;
};

}  // namespace

// ---------------------------------------------------------------- LookupTable2d

TEST(LookupTable2d, AddingTwiceReplacesAndDeletesTheFirstObject) {
    int deleted = 0;
    LookupTable2d table(16, 16);
    auto* first = new Tracked(&deleted);
    auto* second = new Tracked(&deleted);
    // add_at() returns true for a new entry and false when it replaced one.
    EXPECT_TRUE(table.add_at(3, 7, first));
    EXPECT_FALSE(table.add_at(3, 7, second));
    EXPECT_EQ(deleted, 1);
    QORObject* found = nullptr;
    EXPECT_TRUE(table.find(3, 7, found));
    EXPECT_EQ(found, second);
    // Replacing an object with itself must not delete it, or the table would hold a dead pointer;
    // the count stays at 1.
    EXPECT_FALSE(table.add_at(3, 7, second)) << "the same object again";
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(table.find(3, 7, found));
    EXPECT_EQ(found, second);
}

TEST(LookupTable2d, FindSaysWhetherTheRowExists) {
    int deleted = 0;
    LookupTable2d table(4, 4);
    table.add_at(1, 7, new Tracked(&deleted));
    // A non-null start value shows that find() itself writes null when there is no entry. The
    // pointer leads to no real object and is only compared.
    QORObject* found = reinterpret_cast<QORObject*>(&deleted);
    EXPECT_TRUE(table.find(5, 7, found));
    EXPECT_EQ(found, nullptr);
    found = reinterpret_cast<QORObject*>(&deleted);
    // There is no row 8, so the result is false; the pointer is cleared here too.
    EXPECT_FALSE(table.find(1, 8, found));
    EXPECT_EQ(found, nullptr);
}

TEST(LookupTable2d, RemovingEntriesAndRowsDeletesTheirObjects) {
    int deleted = 0;
    {
        LookupTable2d table(4, 4);
        for (int i = 0; i < 3; ++i) table.add_at(i, 1, new Tracked(&deleted));
        table.add_at(0, 2, new Tracked(&deleted));
        table.add_at(0, 3, new Tracked(&deleted));
        EXPECT_TRUE(table.remove(1, 1));
        EXPECT_EQ(deleted, 1);
        EXPECT_TRUE(table.remove(9, 1)) << "row exists, entry does not";
        EXPECT_FALSE(table.remove(0, 9));
        EXPECT_EQ(deleted, 1);
        QORObject* found = nullptr;
        EXPECT_TRUE(table.find(1, 1, found));
        EXPECT_EQ(found, nullptr);

        // Takes the two objects left in row 1, which makes three with the one removed before.
        EXPECT_TRUE(table.remove_row(1));
        EXPECT_EQ(deleted, 3);
        EXPECT_FALSE(table.find(0, 1, found));
        EXPECT_FALSE(table.remove_row(1));
        EXPECT_TRUE(table.add_at(0, 1, new Tracked(&deleted))) << "a row can be made again";
    }
    // Three so far, plus those of rows 2 and 3 and the one in the new row 1.
    EXPECT_EQ(deleted, 6) << "the table deletes what it still holds";
}

// Records the order of deletions.
class Numbered : public QORObject {
public:
    // The objects of one table share the vector, so it ends up in the order of their destructors.
    Numbered(int n, std::vector<int>* deaths) : n_(n), deaths_(deaths) {}
    ~Numbered() override { deaths_->push_back(n_); }

private:
    int n_;
    std::vector<int>* deaths_;
};

TEST(LookupTable2d, GrowsFarPastItsStartingSizes) {
    struct Case {
        const char* name;
        int rows;
        int per_row;
    };
    // From starting sizes of 1 and 1, the cases grow the entries of a row, the number of rows, and
    // both together.
    const Case cases[] = {{"one long row", 1, 5000}, {"many one-entry rows", 5000, 1}, {"square", 70, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> deaths;
        std::vector<int> expected_deaths;
        {
            LookupTable2d table(1, 1);
            // Numbers the entries row by row: with 70 per row, entry 3 of row 2 is 143. Objects
            // put back later get -number - 1, which is negative even for entry 0, so they cannot
            // be confused with the first ones.
            auto number = [&](int i, int j) { return j * c.per_row + i; };
            for (int j = 0; j < c.rows; ++j)
                for (int i = 0; i < c.per_row; ++i) ASSERT_TRUE(table.add_at(i, j, new Numbered(number(i, j), &deaths)));
            // Every other entry removed, then every fourth put back under a new object.
            for (int j = 0; j < c.rows; ++j)
                for (int i = 0; i < c.per_row; i += 2) EXPECT_TRUE(table.remove(i, j));
            for (int j = 0; j < c.rows; ++j)
                for (int i = 0; i < c.per_row; i += 4) table.add_at(i, j, new Numbered(-number(i, j) - 1, &deaths));
            // Half of each row, rounded up because the removed indexes begin at 0. The division
            // has to come before the multiplication: 71 / 2 * 70 is 2450, while 71 * 70 / 2 would
            // give 2485.
            EXPECT_EQ(deaths.size(), size_t((c.per_row + 1) / 2 * c.rows));
            bool all_found = true;
            for (int j = 0; j < c.rows && all_found; ++j) {
                for (int i = 0; i < c.per_row; ++i) {
                    QORObject* found = nullptr;
                    all_found = table.find(i, j, found) && all_found;
                    auto* n = static_cast<Numbered*>(found);
                    // Odd entries were never removed and multiples of 4 were put back; 2, 6, 10
                    // and so on stay missing.
                    const bool want = i % 2 == 1 || i % 4 == 0;
                    if ((n != nullptr) != want) all_found = false;
                }
            }
            EXPECT_TRUE(all_found);
            // Rows go in the order they were made, each row's objects in the order they came.
            deaths.clear();
            for (int j = 0; j < c.rows; ++j) {
                // An entry put back counts as new and goes to the end of its row: row 0 of the
                // square ends as 1, 3, up to 69, then -1, -5, -9 and so on.
                for (int i = 1; i < c.per_row; i += 2) expected_deaths.push_back(number(i, j));
                for (int i = 0; i < c.per_row; i += 4) expected_deaths.push_back(-number(i, j) - 1);
            }
        }
        // Compared after the block, because it is the table's destructor that fills deaths.
        EXPECT_EQ(deaths, expected_deaths);
    }
}

TEST(LookupTable2d, LargestKeysCompareWithoutSign) {
    int deleted = 0;
    LookupTable2d table(4, 4);
    EXPECT_EQ(table.largest_first_key(), 0u);
    table.add_at(5, 2, new Tracked(&deleted));
    EXPECT_EQ(table.largest_first_key(), 5u);
    EXPECT_EQ(table.largest_second_key(), 2u);
    // As an unsigned 32-bit key -1 is 4294967295 and beats 5; the -3 below becomes 4294967293 in
    // the same way.
    table.add_at(-1, 1, new Tracked(&deleted));
    EXPECT_EQ(table.largest_first_key(), 4294967295u);
    EXPECT_EQ(table.largest_second_key(), 2u) << "row 1 is below row 2";
    table.add_at(0, -3, new Tracked(&deleted));
    EXPECT_EQ(table.largest_second_key(), 4294967293u);
}

TEST(IntLookupTable2d, IntsByTwoKeys) {
    IntLookupTable2d table(4, 4);
    int v = 99;
    // The result tells of the row, as with find(), and v is set to 0 when there is no entry. True
    // with 0 can therefore mean a stored 0 or a missing entry.
    EXPECT_FALSE(table.get_int(0, 0, v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(table.add_int_at(2, 3, 42));
    EXPECT_TRUE(table.get_int(2, 3, v));
    EXPECT_EQ(v, 42);
    v = 99;
    EXPECT_TRUE(table.get_int(5, 3, v)) << "row exists";
    EXPECT_EQ(v, 0) << "a missing entry reads 0";
    EXPECT_FALSE(table.add_int_at(2, 3, -7));
    EXPECT_TRUE(table.get_int(2, 3, v));
    EXPECT_EQ(v, -7);
}

// ---------------------------------------------------------------- UCharLookUpTable

TEST(UCharLookUpTable, Ramps) {
    struct Probe {
        int k, v;
    };
    // Entries up to low give 0, those from high on 255, and between them (k - low) * 255 / (high -
    // low) is rounded: for 64 to 192, 65 gives 1.99 and so 2, 128 gives 127.5 and so 128. Where
    // high is not above low, the ramp becomes a step just after low; with low at 255 the step lies
    // between 254 and 255, so that 255 still maps to 255.
    struct Case {
        int low, high;
        std::vector<Probe> probes;
    } cases[] = {
            {64, 192, {{0, 0}, {63, 0}, {64, 0}, {65, 2}, {128, 128}, {191, 253}, {192, 255}, {255, 255}}},
            {100, 100, {{0, 0}, {100, 0}, {101, 255}, {255, 255}}},
            {255, 0, {{0, 0}, {253, 0}, {254, 0}, {255, 255}}},
            {200, 100, {{199, 0}, {200, 0}, {201, 255}}},
            {0, 255, {{0, 0}, {1, 1}, {127, 127}, {128, 128}, {254, 254}, {255, 255}}},
    };
    for (const Case& c : cases) {
        UCharLookUpTable t(static_cast<unsigned char>(c.low), static_cast<unsigned char>(c.high));
        for (const Probe& p : c.probes) EXPECT_EQ(t[p.k], p.v) << c.low << "," << c.high << " at " << p.k;
        for (int k = 1; k < 256; ++k) EXPECT_GE(t[k], t[k - 1]) << "ramps never fall";
    }
}

TEST(UCharLookUpTable, IdentityInvertCopyAndAssignment) {
    UCharLookUpTable t;
    for (int k = 0; k < 256; ++k) EXPECT_EQ(t[k], k);
    // Each value v becomes 255 - v, so on the identity 100 gives 155.
    t.invert();
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[255], 0);
    EXPECT_EQ(t[100], 155);
    UCharLookUpTable copy(t);
    EXPECT_EQ(copy[0], 255);
    UCharLookUpTable other;
    other = t;
    EXPECT_EQ(other[1], 254);
    other = other;
    EXPECT_EQ(other[1], 254);
}

TEST(UCharLookUpTable, StreamRoundTripKeepsAllEntries) {
    UCharLookUpTable ramp(30, 90);
    // An inverted ramp differs from the identity of a default table, so a read that left the table
    // at its default would fail here.
    ramp.invert();
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<UCharLookUpTable>(binary, &ramp);
        EXPECT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        for (int k = 0; k < 256; ++k) EXPECT_EQ((*back.object)[k], ramp[k]) << k;
    }
}

TEST(UCharLookUpTable, ABlockOfTheWrongLengthIsBadData) {
    // A table has 256 entries; these lengths are empty, one short, one over and far too long.
    for (int length : {0, 255, 257, 1000}) {
        for (bool binary : {false, true}) {
            // The table's body is one byte block.
            std::string bytes = roundtrip::write(binary, [&](QOROStream& o) {
                // Passes for a table by returning the table's descriptor but writes a block of n
                // bytes, so the reader sets out to make a table and meets the wrong length there.
                struct Shaped : QORObject {
                    int n;
                    explicit Shaped(int n) : n(n) {}
                    ClassDescriptor* class_descriptor() const override { return UCharLookUpTable::descriptor(); }
                    void storer(QOROStream& out) const override {
                        std::vector<unsigned char> block(static_cast<size_t>(n), 7);
                        out << ByteBuffer(block.data(), n);
                    }
                } shaped(length);
                o << &shaped;
            });
            auto back = roundtrip::read_object<UCharLookUpTable>(bytes);
            EXPECT_NE(back.error, 0) << length << " " << binary;
            EXPECT_EQ(back.object, nullptr) << length;
        }
    }
}

// ---------------------------------------------------------------- byte tables

TEST(ByteTables, ProductAndQuotientValues) {
    const unsigned char* p = byte_product_table();
    const unsigned char* q = byte_quotient_table();
    // Both tables are flat, with 256 entries for each a: the pair 128, 128 is at 128 * 256 + 128.
    auto at = [](const unsigned char* t, int a, int b) { return static_cast<int>(t[a * 256 + b]); };
    EXPECT_EQ(at(p, 255, 255), 255);
    EXPECT_EQ(at(p, 255, 127), 127);
    // Bytes count as fractions of 255: 128 * 128 / 255 is 64.25, stored as 64.
    EXPECT_EQ(at(p, 128, 128), 64);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(at(p, 0, b), 0) << b;
    EXPECT_EQ(at(q, 200, 100), 255) << "510 limited to 255";
    // 100 * 255 / 200 is 127.5 and is cut to 127, where the ramps above would round up.
    EXPECT_EQ(at(q, 100, 200), 127);
    EXPECT_EQ(at(q, 255, 255), 255);
    // A divisor of 0 gives 0 for each a, not the limit of 255.
    for (int a = 0; a < 256; ++a) EXPECT_EQ(at(q, a, 0), 0) << a;
    EXPECT_EQ(byte_product_table(), p) << "built once";
}
