/*
 * Checks a family of hash tables keyed by int, text, unsigned number or object, which share a base
 * that holds the buckets and the count. A key's hash is turned into a bucket index, and each
 * bucket holds a list of entries in the order they were added. Inserting a key that is present is
 * refused, and values stay with the caller unless the table is told to delete them. The stream
 * tests check the stored layout and feed in damaged data, which must give error 9998 and leave a
 * table that can still be used.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Dictionary.h"
#include "QORLinkedList.h"
#include "QORString.h"
#include "fake_streams.h"

namespace {
// Counts live instances, to see which objects a dictionary deletes.
struct Counted : QORObject {
    static int live;
    Counted() { ++live; }
    ~Counted() override { --live; }
};
int Counted::live = 0;
}  // namespace

// The request is rounded up to a power of two and then doubled: 100 becomes 128 and then 256,
// while 256 is already a power and becomes 512. A request of 0 gives a single bucket. The bits are
// the base-2 logarithm of the bucket count.
TEST(DictionaryBase, BucketCountIsTwiceTheNextPowerOfTwo) {
    struct Row {
        unsigned request, buckets;
        int bits;
    } rows[] = {{0, 1, 0},     {1, 2, 1},     {3, 8, 3},      {100, 256, 8},
                {200, 512, 9}, {256, 512, 9}, {257, 1024, 10}, {64, 128, 7}};
    for (const Row& r : rows) {
        DictionaryBase d(r.request);
        EXPECT_EQ(d.bucket_count(), r.buckets) << r.request;
        EXPECT_EQ(d.bits(), r.bits) << r.request;
        // A new table has no lists at all, so code that walks the buckets has to expect null.
        for (unsigned i = 0; i < d.bucket_count(); ++i) EXPECT_EQ(d.bucket(i), nullptr);
    }
}

TEST(DictionaryBase, GoldenRatioIndex) {
    DictionaryBase one(0);
    // With one bucket there are 0 bits, and shifting a 32-bit value by 32 is undefined in C++, so
    // this case needs its own path to index 0.
    EXPECT_EQ(one.bucket_index(0xFFFFFFFFu), 0u);
    DictionaryBase d(200);  // 9 bits
    struct Row {
        // The index is the top 9 bits of the 32-bit product, hence the shift by 32 - 9 = 23.
        // Multiplying 0x80000000 by an odd number leaves 0x80000000 after wrapping, and that
        // shifted by 23 is 256.
        unsigned hash, index;
    } rows[] = {{0, 0}, {1, 2654435769u >> 23}, {2, (2u * 2654435769u) >> 23}, {0x80000000u, 256}};
    for (const Row& r : rows) EXPECT_EQ(d.bucket_index(r.hash), r.index) << r.hash;
}

TEST(IntDictionary, OppositeKeysShareABucketButStayDistinct) {
    IntDictionary d(16);
    QORString five("five"), minus("minus");
    EXPECT_TRUE(d.insert(5, &five));
    EXPECT_TRUE(d.insert(-5, &minus));
    // The hash ignores the sign, so 5 and -5 land in one list and only comparing the keys tells
    // them apart.
    EXPECT_EQ(d.bucket_index(IntDictionary::key_hash(5)), d.bucket_index(IntDictionary::key_hash(-5)));
    QORObject* v = nullptr;
    ASSERT_TRUE(d.find(5, v));
    EXPECT_EQ(v, &five);
    ASSERT_TRUE(d.find(-5, v));
    EXPECT_EQ(v, &minus);
    EXPECT_FALSE(d.find(6, v));
    // A failed search sets the result to null, so a value from an earlier search cannot be
    // mistaken for a hit.
    EXPECT_EQ(v, nullptr);

    EXPECT_TRUE(d.insert(INT_MIN, &five));  // its magnitude is taken without overflow
    EXPECT_TRUE(d.find(INT_MIN, v));
    d.remove(5);
    EXPECT_FALSE(d.find(5, v));
    // Removing 5 must take out the entry with that key and leave its neighbour in the same list.
    EXPECT_TRUE(d.find(-5, v));
}

TEST(QORStringDictionary, InsertNeverReplacesAndAnagramsShareABucket) {
    QORStringDictionary d(8);
    QORString a("A"), b("B");
    EXPECT_TRUE(d.insert("abc", &a));
    EXPECT_FALSE(d.insert("abc", &b));
    QORObject* v = nullptr;
    ASSERT_TRUE(d.find("abc", v));
    // The refused insert left the first value in place.
    EXPECT_EQ(v, &a);

    // The order of the characters does not affect the hash, so these two keys are certain to
    // collide.
    EXPECT_EQ(QORStringDictionary::key_hash("abc"), QORStringDictionary::key_hash("cab"));
    EXPECT_TRUE(d.insert("cab", &b));
    ASSERT_TRUE(d.find("cab", v));
    EXPECT_EQ(v, &b);
    EXPECT_EQ(d.count(), 2);
    // The byte 0xE9 counts as the signed value -23, which is 0xFFFFFFE9 as a 32-bit unsigned
    // number. Treating characters as unsigned would move such keys to other buckets.
    EXPECT_EQ(QORStringDictionary::key_hash(QORString("\xE9")), 0xFFFFFFE9u);
}

TEST(NameKeyDictionary, NumbersAsKeys) {
    NameKeyDictionary d(4);
    QORString x("x");
    // The largest number is an ordinary key, not a marker for "none".
    EXPECT_TRUE(d.insert(0xFFFFFFFFu, &x));
    EXPECT_FALSE(d.insert(0xFFFFFFFFu, nullptr));
    NameKeyAssocEntry* e = nullptr;
    ASSERT_TRUE(d.find_entry(0xFFFFFFFFu, e));
    EXPECT_EQ(e->value, &x);
    d.remove(0xFFFFFFFFu);
    EXPECT_FALSE(d.find_entry(0xFFFFFFFFu, e));
    EXPECT_EQ(e, nullptr);
}

TEST(Dictionary, ObjectKeysCompareByValue) {
    Dictionary d(8);
    QORString key("name"), same("name"), value("v");
    EXPECT_TRUE(d.insert(&key, &value));
    QORObject* v = nullptr;
    ASSERT_TRUE(d.find(&same, v));  // another object, equal text
    EXPECT_EQ(v, &value);
    // The key is compared by its text, so an equal key in another object is a duplicate, even with
    // a null value.
    EXPECT_FALSE(d.insert(&same, nullptr));
    // A null key is never found and cannot be inserted.
    EXPECT_FALSE(d.find(nullptr, v));
    EXPECT_FALSE(d.insert(nullptr, &value));
}

TEST(DictionaryBase, RemoveAndClearLeaveValuesUnlessAskedTo) {
    Counted::live = 0;
    {
        IntDictionary d(4);
        auto* kept = new Counted;
        d.insert(1, kept);
        d.insert(2, new Counted);
        d.insert(3, new Counted);
        d.remove(1);
        // Removing an entry does not delete its value, so all three objects are still alive and
        // the test deletes this one itself.
        EXPECT_EQ(Counted::live, 3);
        delete kept;
        d.clear_and_delete_values();
        EXPECT_EQ(Counted::live, 0);
        EXPECT_EQ(d.count(), 0);
        EXPECT_TRUE(d.insert(2, nullptr));  // emptied lists are reused
    }
    {
        auto* v = new Counted;
        {
            IntDictionary d(4);
            d.insert(7, v);
        }
        EXPECT_EQ(Counted::live, 1);  // destroying the table leaves the value
        delete v;
    }
}

TEST(DictionaryIterator, BucketOrderThenInsertionOrder) {
    IntDictionary empty(16);
    DictionaryIterator none(empty);
    // An iterator starts before the first entry: next must return true before current has anything
    // to give. On an empty table current stays null.
    EXPECT_FALSE(none.next());
    EXPECT_EQ(none.current(), nullptr);

    IntDictionary d(0);  // one bucket: pure insertion order
    for (int k : {4, 1, 3}) d.insert(k, nullptr);
    std::vector<int> keys;
    DictionaryIterator it(d);
    while (it.next()) keys.push_back(static_cast<IntAssocEntry*>(it.current())->key);
    EXPECT_EQ(keys, (std::vector<int>{4, 1, 3}));
    EXPECT_FALSE(it.next());

    IntDictionary wide(64);
    for (int k = 0; k < 50; ++k) wide.insert(k, nullptr);
    // Fifty keys spread over 128 buckets. The bucket index may repeat but must not fall from one
    // entry to the next, and the count at the end shows that no entry was missed.
    unsigned last = 0;
    int n = 0;
    DictionaryIterator w(wide);
    while (w.next()) {
        const unsigned b = wide.bucket_index(IntDictionary::key_hash(static_cast<IntAssocEntry*>(w.current())->key));
        EXPECT_GE(b, last);
        last = b;
        ++n;
    }
    EXPECT_EQ(n, 50);
}

// ---------------------------------------------------------------- stream forms

using fake::Ref;
using fake::Token;

// The stored form is the bucket count, the number of bits, and then for each bucket a 1 followed
// by its list or a 0 when it has none.
TEST(DictionaryStreams, WritesShapeAndFlaggedBuckets) {
    IntDictionary d(1);  // 2 buckets
    d.insert(0, nullptr);
    fake::OStream out;
    d.storer(out);
    ASSERT_EQ(out.tokens.size(), 5u);
    EXPECT_EQ(out.tokens[0], Token{2});
    EXPECT_EQ(out.tokens[1], Token{1});
    EXPECT_EQ(out.tokens[2], Token{1});  // hash 0 lands in bucket 0
    EXPECT_EQ(out.tokens[3], Token{Ref{d.bucket(0)}});
    EXPECT_EQ(out.tokens[4], Token{0});

    IntAssocEntry e(-3, nullptr);
    fake::OStream eout;
    e.storer(eout);
    // A null value is written as 0 and comes ahead of the key.
    EXPECT_EQ(eout.tokens, (std::vector<Token>{0, -3}));
}

TEST(DictionaryStreams, BadShapesAreBadData) {
    struct Row {
        // The count has to equal 2 to the power of the bits: 3 with 2 bits fails because 4 is
        // expected. 1 << 30 with 30 bits does match but is refused for its size. Bits of -1 or 40
        // would make the shift itself undefined, so the range has to be checked before shifting.
        int count, bits;
    } rows[] = {{0, 0}, {3, 2}, {4, 3}, {-1, 0}, {1 << 30, 30}, {1, -1}, {1, 40}};
    for (const Row& r : rows) {
        fake::IStream in({r.count, r.bits, 0, 0, 0, 0});
        IntDictionary d(in);
        EXPECT_EQ(in.error(), 9998) << r.count << " " << r.bits;
        // After bad data the table falls back to one empty bucket and still accepts entries.
        EXPECT_EQ(d.bucket_count(), 1u);
        EXPECT_TRUE(d.insert(1, nullptr));
    }
}

TEST(DictionaryStreams, BucketsThatAreNotEntryListsAreRefused) {
    QORString stray("not a list");
    fake::IStream in({2, 1, 1, Ref{&stray}, 0});
    IntDictionary d(in);
    EXPECT_EQ(in.error(), 9998);

    // A list holding something other than an int entry: dropped, not deleted.
    auto* list = new QORLinkedList(false);
    auto* good = new IntAssocEntry(1, nullptr);
    list->append(good);
    // stray lives on the stack, so a table that deleted the foreign object would corrupt memory.
    // The good entry beside it is kept.
    list->append(&stray);
    fake::IStream in2({1, 0, 1, Ref{list}});
    IntDictionary d2(in2);
    EXPECT_EQ(in2.error(), 9998);
    EXPECT_EQ(d2.count(), 1);
    QORObject* v = nullptr;
    EXPECT_TRUE(d2.find(1, v));
    EXPECT_EQ(stray, "not a list");

    // One list referenced by two buckets would be deleted twice.
    auto* shared = new QORLinkedList(false);
    fake::IStream in3({2, 1, 1, Ref{shared}, 1, Ref{shared}});
    IntDictionary d3(in3);
    EXPECT_EQ(in3.error(), 9998);
}

TEST(DictionaryStreams, ObjectKeyedTableIsPlacedAgainAfterReading) {
    // Stored placement follows the writer's key addresses; the keys read back are
    // new objects, so every entry must be placed by its new hash.
    struct AddressKey : QORObject {};
    auto* key = new AddressKey;
    QORString value("v");
    // Built with 4 buckets, the same shape as the stored table below, so an index from here is
    // valid there.
    Dictionary probe(2);
    const unsigned home = probe.bucket_index(key->hash());
    // The next bucket, wrapping from 3 to 0, so the entry is stored where a search for its key
    // does not look.
    const unsigned wrong = (home + 1) % 4;

    auto* list = new QORLinkedList(false);
    list->append(new AssocTableEntry(key, &value));
    std::vector<Token> tokens{4, 2};
    for (unsigned i = 0; i < 4; ++i) {
        if (i == wrong) {
            tokens.push_back(1);
            tokens.push_back(Ref{list});
        } else {
            tokens.push_back(0);
        }
    }
    fake::IStream in(tokens);
    Dictionary d(in);
    EXPECT_EQ(in.error(), 0);
    QORObject* v = nullptr;
    ASSERT_TRUE(d.find(key, v));
    EXPECT_EQ(v, &value);
    EXPECT_EQ(d.count(), 1);
    // d is still alive here and is destroyed after the key, so its destructor must not touch the
    // key.
    delete key;
}

TEST(DictionaryStreams, EntriesRoundTrip) {
    QORString val("v");
    QORStringAssocEntry s("key", &val);
    fake::OStream out;
    s.storer(out);
    fake::IStream in(out.tokens);
    QORStringAssocEntry back(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(back.key, "key");
    EXPECT_EQ(back.value, &val);

    NameKeyAssocEntry n(0xFFFFFFFEu, nullptr);
    fake::OStream nout;
    n.storer(nout);
    // The key is written as the positive number 4294967294 and not as -2, which takes a long wider
    // than 32 bits.
    EXPECT_EQ(nout.tokens, (std::vector<Token>{0, static_cast<long>(0xFFFFFFFEu)}));
    fake::IStream nin(nout.tokens);
    NameKeyAssocEntry nback(nin);
    EXPECT_EQ(nback.key, 0xFFFFFFFEu);
}
