/*
 * Pins down the behaviour of the generated containers: growable arrays, dictionaries made of
 * bucket lists, linked lists, and the block pools that supply memory. Many checks read fields such
 * as size, allocated, elements and bucket_count directly, so the meaning of those fields is under
 * test too. The later part writes containers to a fake stream that records tokens, compares the
 * tokens with the expected order, and builds new containers from them. Bad counts in a stream must
 * set an error and still leave a small container that works.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BlockAllocator.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "DArray.h"
#include "Dict.h"
#include "GeneratedLists.h"

// ---------------------------------------------------------------- DArray

TEST(DArray, ConstructionSizesAndCapacity) {
    // A requested size of zero or less gives size 0 but still one allocated slot, so there is a
    // capacity to grow from.
    struct Row {
        int n, allocated, size;
    } rows[] = {{0, 1, 0}, {-4, 1, 0}, {1, 1, 1}, {7, 7, 7}};
    for (const Row& r : rows) {
        intDArray a(r.n);
        EXPECT_EQ(a.allocated, r.allocated) << r.n;
        EXPECT_EQ(a.size, r.size) << r.n;
        for (int i = 0; i < a.size; ++i) EXPECT_EQ(a.elements[i], 0);
    }
}

TEST(DArray, InsertPastEndGrowsWithZeroedGap) {
    intDArray a(0);
    // Inserting at 5 in an empty array makes the size 6, and indexes 0 to 4 become a gap that must
    // read as zero.
    a.insert_at(5, 42);
    ASSERT_EQ(a.size, 6);
    EXPECT_GE(a.allocated, 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.elements[i], 0) << i;
    EXPECT_EQ(a.elements[5], 42);

    a.insert_at(-1, 9);  // ignored
    EXPECT_EQ(a.size, 6);
}

TEST(DArray, InsertInsideShiftsUpAndRemoveShiftsDown) {
    intDArray a(0);
    for (int v : {1, 2, 3, 4}) a.append(v);
    a.insert_at(1, 10);
    std::vector<int> got(a.elements, a.elements + a.size);
    EXPECT_EQ(got, (std::vector<int>{1, 10, 2, 3, 4}));

    a.remove_at(0);
    // The size is read after the first removal. The array is then 10, 2, 3, 4, so index 3 goes and
    // takes the 4 with it.
    a.remove_at(a.size - 1);
    a.remove_at(a.size);  // out of range: nothing
    a.remove_at(-1);
    got.assign(a.elements, a.elements + a.size);
    EXPECT_EQ(got, (std::vector<int>{10, 2, 3}));
}

TEST(DArray, InsertOfOwnElementSurvivesReallocation) {
    QORStringDArray a(1);
    a.elements[0] = "first";
    // The insert only has to reallocate if the single slot is already full. With spare capacity
    // this test would prove nothing.
    ASSERT_EQ(a.allocated, 1);
    a.insert_at(0, a.elements[0]);  // the array grows while holding a reference into itself
    ASSERT_EQ(a.size, 2);
    EXPECT_EQ(a.elements[0], "first");
    EXPECT_EQ(a.elements[1], "first");
}

TEST(DArray, SetSizeGrowsAtLeastDoubleAndNewSlotsAreEmpty) {
    intDArray a(3);
    a.elements[0] = 7;
    a.elements[2] = 9;
    a.set_size(4);
    // Four slots would do, but the old capacity of 3 has to at least double.
    EXPECT_GE(a.allocated, 6);
    EXPECT_EQ(a.elements[0], 7);
    EXPECT_EQ(a.elements[3], 0);

    // Shrinking and growing again within the capacity must not resurrect old values.
    a.set_size(1);
    a.set_size(3);
    EXPECT_EQ(a.elements[1], 0);
    // This slot held 9 before the shrink. It must be cleared at some point between leaving the
    // array and coming back into use.
    EXPECT_EQ(a.elements[2], 0);

    // A negative size counts as 0.
    a.set_size(-5);
    EXPECT_EQ(a.size, 0);
}

TEST(DArray, GrownPointerArrayHoldsNullsNotGarbage) {
    ClassDescriptorPtrDArray a(0);
    // Borrowed as a ready-made valid pointer; which descriptor it is makes no difference here.
    ClassDescriptor* d = intDArray::descriptor();
    a.insert_at(3, d);
    ASSERT_EQ(a.size, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.elements[i], nullptr) << i;
    EXPECT_EQ(a.elements[3], d);
    a.set_size(1);
    a.set_size(4);
    // This slot held d before the shrink to 1, and a stale pointer here would look like a real
    // element.
    EXPECT_EQ(a.elements[3], nullptr);
}

TEST(DArray, CopyAndAssignmentAreIndependent) {
    QORStringDArray a(0);
    a.append("x");
    a.append("y");
    QORStringDArray b(a);
    // Had the two arrays shared storage, this write would show up in a.
    b.elements[0] = "changed";
    EXPECT_EQ(a.elements[0], "x");
    EXPECT_EQ(b.size, 2);
    // The copy takes over the capacity as well as the size.
    EXPECT_EQ(b.allocated, a.allocated);

    QORStringDArray c(5);
    c = a;
    EXPECT_EQ(c.size, 2);
    EXPECT_EQ(c.elements[1], "y");
    c = c;  // self-assignment keeps the contents
    EXPECT_EQ(c.elements[1], "y");
}

// ---------------------------------------------------------------- Dict

TEST(Dict, NewDictionariesHaveTheirInstanceBucketCounts) {
    // The starting bucket count is fixed for each dictionary type. The test that looks for two
    // keys in one bucket relies on the 256 of QORStringintDict.
    EXPECT_EQ(QORStringQORStringDict().bucket_count, 256u);
    EXPECT_EQ(QORStringintDict().bucket_count, 256u);
    EXPECT_EQ(QORStringQORObPtrDict().bucket_count, 256u);
    EXPECT_EQ(QORStringClassDescriptorPtrDict().bucket_count, 1024u);
    EXPECT_EQ(QORStringCountedObjectPtrDict().bucket_count, 1024u);
    EXPECT_EQ(QORStringQORStringQORStringDictDict().bucket_count, 1024u);
}

TEST(Dict, SetFindRemove) {
    QORStringQORStringDict d;
    EXPECT_EQ(d.find("a"), nullptr);
    d.set("a", "1");
    d.set("b", "2");
    d.set("a", "3");  // replaces, adds no node
    EXPECT_EQ(d.count(), 2);
    ASSERT_NE(d.find("a"), nullptr);
    EXPECT_EQ(d.find("a")->value, "3");
    EXPECT_EQ(d.find("a")->key, "a");
    EXPECT_EQ(d.find("A"), nullptr);  // exact keys

    // The result tells whether the key was present, so removing it again gives false.
    EXPECT_TRUE(d.remove("a"));
    EXPECT_FALSE(d.remove("a"));
    EXPECT_EQ(d.find("a"), nullptr);
    EXPECT_EQ(d.count(), 1);
    EXPECT_EQ(d.find("b")->value, "2");
}

TEST(Dict, KeyGoesToHashModuloBucketsAndNewestFirst) {
    QORStringintDict d;
    // Find two keys sharing a bucket.
    QORString first("k0");
    QORString second;
    // Nothing is assumed about the hash itself: k1, k2 and so on are tried until one shares a
    // bucket with k0. If none did, second would stay null and the assertion below would stop the
    // test.
    for (int i = 1; i < 5000 && second.is_null(); ++i) {
        QORString k = QORString("k") + QORString(i, 1);
        if (k.hash() % 256 == first.hash() % 256) second = k;
    }
    ASSERT_FALSE(second.is_null());
    d.set(first, 1);
    d.set(second, 2);
    QORStringintAssocESList& bucket = d.buckets[first.hash() % 256];
    ASSERT_EQ(bucket.count(), 2);
    // New entries go to the front of their bucket, so the key set last is met first, and finding
    // the other one means walking past it.
    EXPECT_EQ(bucket.first()->key, second);
    EXPECT_EQ(d.find(first)->value, 1);
    EXPECT_EQ(d.find(second)->value, 2);
}

TEST(Dict, Rehash) {
    struct Row {
        // The new bucket count is the number of entries divided by the factor, and at least 1.
        // With 10 entries, 2.0 gives 5 and 0.5 gives 20, while 100.0 gives less than one and is
        // raised to 1. A factor of zero or less also gives 1.
        float factor;
        unsigned buckets;
    } rows[] = {{2.0f, 5u}, {1.0f, 10u}, {0.0f, 1u}, {-1.0f, 1u}, {0.5f, 20u}, {100.0f, 1u}};
    for (const Row& r : rows) {
        QORStringintDict d;
        for (int i = 0; i < 10; ++i) d.set(QORString(i, 1), i);
        d.rehash(r.factor);
        EXPECT_EQ(d.bucket_count, r.buckets) << r.factor;
        EXPECT_EQ(d.count(), 10);
        // Changing the bucket count changes where keys belong, so each entry has to be found again
        // in its new bucket.
        for (int i = 0; i < 10; ++i) {
            auto* e = d.find(QORString(i, 1));
            ASSERT_NE(e, nullptr) << r.factor << " " << i;
            EXPECT_EQ(e->value, i);
        }
    }
    QORStringintDict empty;
    empty.rehash(1.0f);
    EXPECT_EQ(empty.bucket_count, 1u);

    QORStringintDict tiny;
    tiny.set("x", 1);
    // One entry divided by 1e-30 is about 1e30, far more than an unsigned int can hold.
    tiny.rehash(1e-30f);  // an absurd target is capped, not undefined
    EXPECT_GE(tiny.bucket_count, 1u);
    EXPECT_EQ(tiny.find("x")->value, 1);
}

TEST(Dict, IteratorVisitsEveryEntryOnceInBucketOrder) {
    QORStringQORStringDict empty;
    QORStringQORStringDict::Iterator none(empty);
    EXPECT_FALSE(none.more());
    EXPECT_EQ(none.current(), nullptr);

    // One bucket puts all 20 entries in a single list, three buckets force sharing, and 256 leave
    // many empty buckets that the iterator has to skip.
    for (unsigned buckets : {1u, 3u, 256u}) {
        QORStringQORStringDict src;
        for (int i = 0; i < 20; ++i) src.set(QORString(i, 2), QORString(i * 2, 1));
        // This constructor copies the entries and spreads them over the given number of buckets.
        QORStringQORStringDict d(src, static_cast<int>(buckets));
        ASSERT_EQ(d.bucket_count, buckets);
        std::set<std::string> seen;
        unsigned last_bucket = 0;
        for (QORStringQORStringDict::Iterator it(d); it.more(); it.next()) {
            unsigned b = d.bucket_of(it.current()->key);
            // The bucket number may repeat but must not fall, which means a bucket is finished
            // before the next one begins.
            EXPECT_GE(b, last_bucket);
            last_bucket = b;
            // The second member is false when the key was already in the set, so a repeated visit
            // fails here.
            EXPECT_TRUE(seen.insert(it.current()->key.c_str()).second);
        }
        EXPECT_EQ(seen.size(), 20u) << buckets;
    }
}

TEST(Dict, CopyIsDeepAndRehashingConstructorHandlesBadCounts) {
    QORStringQORStringDict a;
    a.set("k", "v");
    QORStringQORStringDict b(a);
    b.set("k", "other");
    b.set("j", "w");
    EXPECT_EQ(a.find("k")->value, "v");
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 2);

    QORStringQORStringDict c;
    c = b;
    // Self-assignment must not clear the entries before they are copied.
    c = c;
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.find("k")->value, "other");

    // A dictionary needs at least one bucket, so a count of 0 or -3 becomes 1.
    QORStringQORStringDict z(a, 0);
    EXPECT_EQ(z.bucket_count, 1u);
    QORStringQORStringDict n(a, -3);
    EXPECT_EQ(n.bucket_count, 1u);
    EXPECT_EQ(n.find("k")->value, "v");
}

TEST(Dict, DictionaryValuesAndCountedRecords) {
    QORStringQORStringQORStringDictDict outer;
    QORStringQORStringDict inner;
    inner.set("key", "text");
    outer.set("file", inner);
    // set stored a copy of the inner dictionary, so this later change must not be visible through
    // outer.
    inner.set("key", "changed");
    ASSERT_NE(outer.find("file"), nullptr);
    EXPECT_EQ(outer.find("file")->value.find("key")->value, "text");

    QORStringCountedObjectPtrDict counted;
    QORString ob("shared");
    // The record holds the address of ob, not a copy of the string, and the count is kept exactly
    // as given.
    counted.set("a", CountedObjectPtr{&ob, 2});
    EXPECT_EQ(counted.find("a")->value.object, &ob);
    EXPECT_EQ(counted.find("a")->value.count, 2);
}

// ---------------------------------------------------------------- lists

TEST(AssocESList, CopyClonesNodes) {
    QORStringQORStringAssocESList src;
    src.append("a", "1");
    src.append("b", "2");
    auto* copy = new QORStringQORStringAssocESList(src);
    ASSERT_EQ(copy->count(), 2);
    EXPECT_NE(copy->first(), src.first());
    EXPECT_EQ(copy->first()->key, "a");
    EXPECT_TRUE(copy->first()->inq_equal_nodes(src.first()));
    // Deleting the copy destroys its nodes. If any were shared with src, the checks below would
    // find src damaged.
    delete copy;
    ASSERT_EQ(src.count(), 2);
    EXPECT_EQ(src.first()->value, "1");

    QORStringQORStringAssocESList other;
    other.append("z", "9");
    other = src;
    EXPECT_EQ(other.count(), 2);
    // A list that appended copies while walking itself would keep meeting the nodes it had just
    // added.
    other.list.append_copies(other.list);  // onto itself: nothing
    EXPECT_EQ(other.count(), 2);
}

TEST(AssocESList, NodeComparisons) {
    QORStringCountedObjectPtrAssocESList counted;
    counted.append("a", {});
    QORStringCountedObjectPtrAssocESList same(counted);
    EXPECT_FALSE(counted.first()->inq_equal_nodes(same.first()));  // counted records never compare equal

    QORStringintAssocESList l;
    l.append("b", 1);
    l.append("a", 1);
    // Both values are 1, so the keys decide: b sorts after a, which gives a positive result.
    EXPECT_GT(l.first()->node_ordering(l.first()->next), 0);
    EXPECT_FALSE(l.first()->inq_equal_nodes(l.first()->next));
}

TEST(EDList, AppendCopySearch) {
    QORString x("x"), y("y");
    QORObPtrEDList l;
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.first(), nullptr);
    l.append(&x);
    l.append(nullptr);
    l.append(&y);
    l.append(&x);
    EXPECT_EQ(l.count(), 4);

    QORObPtrEDList copy(l);
    // This removes the nodes of l only. The copy has nodes of its own, and x and y are local
    // objects that the list points to but must not delete.
    l.list.delete_all();
    ASSERT_EQ(copy.count(), 4);
    EXPECT_EQ(copy.first()->value, &x);

    // The search remembers its place, so repeated calls find the first and then the last entry
    // holding x. A miss clears the node, and the next call starts again from the front: the null
    // in second place is found although the search had already run off the end.
    QORObPtrEDList::Search s(copy);
    ASSERT_TRUE(s.find_next(&x));
    EXPECT_EQ(s.node(), copy.first());
    ASSERT_TRUE(s.find_next(&x));
    EXPECT_EQ(s.node(), copy.list.last_node());
    EXPECT_FALSE(s.find_next(&x));
    EXPECT_EQ(s.node(), nullptr);
    EXPECT_TRUE(s.find_next(nullptr));

    QORObPtrEDList::Node* second = copy.next_of(copy.first());
    // unlink takes the node out of the chain without freeing it, so the caller deletes it.
    copy.list.unlink(second);
    delete second;
    EXPECT_EQ(copy.count(), 3);
}

TEST(EDNodeBase, BaseOperationsReportNotImplemented) {
    EDNodeBase n;
    // The base versions do not abort. Each reports itself on stderr and returns null, false or 0,
    // and the messages must appear in the order of the calls.
    testing::internal::CaptureStderr();
    EXPECT_EQ(n.clone(), nullptr);
    EXPECT_FALSE(n.inq_equal_nodes(&n));
    EXPECT_EQ(n.node_ordering(&n), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "EDNodeBase::clone not implemented\n"
              "EDNodeBase::inq_equal_nodes not implemented\n"
              "EDNodeBase::node_ordering not implemented\n");
}

// ---------------------------------------------------------------- pools

TEST(BlockAllocator, ChunksAndReuse) {
    BlockAllocator pool(16, 63);
    // 16 bytes make 4 words, so a word here is 4 bytes. No chunk is taken until the first allocate
    // call.
    EXPECT_EQ(pool.words_per_block(), 4);
    EXPECT_EQ(pool.chunk_count(), 0);
    std::vector<void*> blocks;
    // One block more than the 63 that fit in a chunk, which forces a second chunk.
    for (int i = 0; i < 64; ++i) blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.chunk_count(), 2);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 64u);
    // Blocks must be aligned for a pointer, which is stricter than a 4-byte word on a 64-bit
    // platform.
    for (void* b : blocks) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(void*), 0u);

    pool.release(blocks[10]);
    pool.release(blocks[20]);
    EXPECT_EQ(pool.allocate(), blocks[20]);  // the last released comes back first
    EXPECT_EQ(pool.allocate(), blocks[10]);
    // Both requests were met from released blocks, so no chunk was added.
    EXPECT_EQ(pool.chunk_count(), 2);
}

TEST(BlockAllocator, SizeRules) {
    // The size is rounded up to whole 4-byte words, with a minimum of one: 5 bytes give 2 words,
    // 20 give 5, and 0 gives 1. A chunk holds at least one block, even when zero or -3 is asked
    // for.
    struct Row {
        int size, per_chunk, words, chunk;
    } rows[] = {{0, 5, 1, 5}, {1, 0, 1, 1}, {2, -3, 1, 1}, {5, 10, 2, 10}, {20, 51, 5, 51}};
    for (const Row& r : rows) {
        BlockAllocator pool(r.size, r.per_chunk);
        EXPECT_EQ(pool.words_per_block(), r.words) << r.size;
        EXPECT_EQ(pool.blocks_per_chunk(), r.chunk) << r.size;
        // Blocks lie at least a pointer apart whatever their size, so a 1-byte block still takes
        // up 8 bytes or more on a 64-bit platform.
        EXPECT_GE(pool.block_stride(), sizeof(void*));
        void* a = pool.allocate();
        void* b = pool.allocate();
        EXPECT_NE(a, b);
    }
}

TEST(BlockAllocatorThreads, TwoThreadsShareOnePool) {
    BlockAllocator pool(24, 42);
    std::atomic<bool> bad{false};
    // Each thread fills its 16 blocks with its own tag and checks them once all are filled. If the
    // pool gave one block to both threads at the same time, one of them could find the other's
    // tag.
    auto work = [&](unsigned char tag) {
        std::vector<unsigned char*> held;
        for (int round = 0; round < 2000; ++round) {
            for (int i = 0; i < 16; ++i) {
                auto* b = static_cast<unsigned char*>(pool.allocate());
                for (int k = 0; k < 24; ++k) b[k] = tag;
                held.push_back(b);
            }
            for (unsigned char* b : held) {
                for (int k = 0; k < 24; ++k)
                    if (b[k] != tag) bad = true;
                // Release has to follow the check, because from here on the other thread may be
                // given the block and write to it.
                pool.release(b);
            }
            held.clear();
        }
    };
    std::thread t1(work, 0x11), t2(work, 0x22);
    t1.join();
    t2.join();
    EXPECT_FALSE(bad.load());
}

TEST(BlockAllocatorThreads, NodePoolsServeListsOnTwoThreads) {
    // Each thread works on its own dictionary and list; what the two have in common is the pools
    // their nodes come from.
    auto work = [](int seed) {
        for (int round = 0; round < 300; ++round) {
            QORStringintDict d;
            for (int i = 0; i < 40; ++i) d.set(QORString(seed * 1000 + i, 1), i);
            QORObPtrEDList l;
            for (int i = 0; i < 40; ++i) l.append(nullptr);
            if (d.count() != 40 || l.count() != 40) ADD_FAILURE();
        }
    };
    std::thread t1(work, 1), t2(work, 2);
    t1.join();
    t2.join();
}

// ---------------------------------------------------------------- registration

TEST(GeneratedCollections, RegisteredUnderGeneratedNames) {
    // A generated name is the element types followed by the kind of container. QORStringintDict
    // maps QORString to int, and QORStringQORStringQORStringDictDict maps QORString to a
    // QORStringQORStringDict.
    const char* names[] = {"QORStringDArray",
                           "ClassDescriptorPtrDArray",
                           "intDArray",
                           "QORObPtrEDList",
                           "ESNodeBaseISList",
                           "QORStringintAssocESList",
                           "QORStringintDict",
                           "QORStringQORStringAssocESList",
                           "QORStringQORStringDict",
                           "QORStringQORObPtrAssocESList",
                           "QORStringQORObPtrDict",
                           "QORStringClassDescriptorPtrAssocESList",
                           "QORStringClassDescriptorPtrDict",
                           "QORStringCountedObjectPtrAssocESList",
                           "QORStringCountedObjectPtrDict",
                           "QORStringQORStringQORStringDictAssocESList",
                           "QORStringQORStringQORStringDictDict"};
    for (const char* name : names) {
        ClassDescriptor* d = ClassManager::instance()->inq_descriptor(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->base_name(), "QORObject") << name;
        EXPECT_GE(d->version(), 75) << name;
        EXPECT_NE(d->read_fn(), nullptr) << name;
    }
    intDArray a(0);
    QORStringQORStringDict s;
    EXPECT_STREQ(a.class_name(), "intDArray");
    EXPECT_STREQ(s.class_name(), "QORStringQORStringDict");
    EXPECT_TRUE(s.is_a("QORObject"));
}

// ---------------------------------------------------------------- stream forms

#include "fake_streams.h"

namespace {
using fake::Chars;
using fake::Ref;
using fake::Token;

// The tokens a stored string leaves: its length, then its characters.
std::vector<Token> str(const char* s) {
    std::vector<Token> t{static_cast<int>(std::string(s).size())};
    // An empty string leaves only its length, 0, with no character token after it.
    if (*s) t.push_back(Chars{s});
    return t;
}

// Joins token lists in order, so an expected stream can be spelled out as counts and strings side
// by side.
std::vector<Token> cat(std::initializer_list<std::vector<Token>> parts) {
    std::vector<Token> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
}  // namespace

TEST(CollectionStreams, DArrayKeepsCapacityAndSize) {
    intDArray a(8);
    a.set_size(2);
    a.elements[0] = 5;
    a.elements[1] = -7;
    fake::OStream out;
    a.storer(out);
    // Capacity comes first, then size, then the elements in use. The six spare slots are not
    // written.
    EXPECT_EQ(out.tokens, (std::vector<Token>{8, 2, 5, -7}));

    fake::IStream in(out.tokens);
    intDArray b(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(b.allocated, 8);
    ASSERT_EQ(b.size, 2);
    EXPECT_EQ(b.elements[1], -7);
    EXPECT_EQ(in.left(), 0u);
}

TEST(CollectionStreams, StringAndPointerArrays) {
    QORStringDArray names(0);
    names.append("ab");
    names.append(QORString());
    fake::OStream out;
    names.storer(out);
    fake::IStream in(out.tokens);
    QORStringDArray back(in);
    ASSERT_EQ(back.size, 2);
    EXPECT_EQ(back.elements[0], "ab");
    // A null string has to come back as null.
    EXPECT_TRUE(back.elements[1].is_null());

    ClassDescriptor* d = intDArray::descriptor();
    ClassDescriptorPtrDArray ptrs(0);
    ptrs.append(nullptr);
    ptrs.append(d);
    fake::OStream pout;
    ptrs.storer(pout);
    // After capacity and size, a null pointer is written as a lone 0, and a set pointer as 1
    // followed by the object reference.
    EXPECT_EQ(pout.tokens, (std::vector<Token>{2, 2, 0, 1, Ref{d}}));
    fake::IStream pin(pout.tokens);
    ClassDescriptorPtrDArray pback(pin);
    ASSERT_EQ(pback.size, 2);
    EXPECT_EQ(pback.elements[0], nullptr);
    EXPECT_EQ(pback.elements[1], d);
}

TEST(CollectionStreams, PointerOfTheWrongClassIsBadData) {
    QORString not_a_descriptor("x");
    // Capacity, size and the presence flag are all valid; only the class of the referenced object
    // is wrong. Accepting it would leave a string in an array of descriptors.
    fake::IStream in({1, 1, 1, Ref{&not_a_descriptor}});
    ClassDescriptorPtrDArray a(in);
    EXPECT_EQ(in.error(), kCollectionBadRecordError);
    // The array may be empty or hold a null, as long as the wrong object cannot be reached through
    // it.
    EXPECT_TRUE(a.size == 0 || a.elements[0] == nullptr);
}

TEST(CollectionStreams, DArrayRejectsBadCountsBeforeAllocating) {
    // The rows are a size above the capacity, a negative capacity, a negative size, and two
    // capacities far too large. With 4-byte ints, 1 << 30 elements would take 4 GiB, so the counts
    // must be checked before memory is requested.
    struct Row {
        int allocated, size;
    } rows[] = {{2, 3}, {-1, 0}, {4, -2}, {1 << 30, 0}, {0x7fffffff, 1}};
    for (const Row& r : rows) {
        fake::IStream in({r.allocated, r.size, 1, 2, 3});
        intDArray a(in);
        EXPECT_EQ(in.error(), kCollectionBadRecordError) << r.allocated << " " << r.size;
        EXPECT_EQ(a.size, 0);
        EXPECT_LE(a.allocated, 1);
        a.append(4);  // still a working array
        EXPECT_EQ(a.elements[0], 4);
    }
    // A size larger than the data ends in the stream's own error, keeping what arrived.
    fake::IStream short_in({10, 10, 1, 2});
    intDArray s(short_in);
    EXPECT_NE(short_in.error(), 0);
    EXPECT_EQ(s.size, 2);
}

TEST(CollectionStreams, EDListWithNullPointer) {
    QORString x("x");
    QORObPtrEDList l;
    l.append(&x);
    l.append(nullptr);
    fake::OStream out;
    l.storer(out);
    // The form is the count, then 1 and a reference for a set pointer, or 0 alone for null, as in
    // the pointer arrays.
    EXPECT_EQ(out.tokens, (std::vector<Token>{2, 1, Ref{&x}, 0}));
    fake::IStream in(out.tokens);
    QORObPtrEDList back(in);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.first()->value, &x);
    EXPECT_EQ(back.next_of(back.first())->value, nullptr);

    fake::IStream bad({-3});
    QORObPtrEDList none(bad);
    EXPECT_EQ(bad.error(), kCollectionBadRecordError);
    EXPECT_EQ(none.count(), 0);
}

TEST(CollectionStreams, AssocListKeepsOrder) {
    QORStringQORStringAssocESList l;
    l.append("k1", "v1");
    l.append("k2", "v2");
    fake::OStream out;
    l.storer(out);
    EXPECT_EQ(out.tokens, cat({{2}, str("k1"), str("v1"), str("k2"), str("v2")}));
    fake::IStream in(out.tokens);
    QORStringQORStringAssocESList back(in);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.first()->key, "k1");
    EXPECT_EQ(static_cast<QORStringQORStringAssocESList::Node*>(back.first()->next)->value, "v2");
}

TEST(CollectionStreams, WritingADictResizesItToItsEntries) {
    QORStringQORStringDict d;
    d.set("a", "1");
    d.set("b", "2");
    d.set("c", "3");
    fake::OStream out;
    // Writing changes the dictionary itself: it is rehashed from 256 buckets to one for each
    // entry, 3 here. A bucket number worked out before this call is out of date after it.
    d.storer(out);
    EXPECT_EQ(d.bucket_count, 3u);
    ASSERT_FALSE(out.tokens.empty());
    // The bucket count is written as a long, whereas the entry count of each bucket is an int. The
    // tokens keep the two types apart.
    EXPECT_EQ(out.tokens.front(), Token{3L});

    fake::IStream in(out.tokens);
    QORStringQORStringDict back(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(back.bucket_count, 3u);
    for (const char* k : {"a", "b", "c"}) ASSERT_NE(back.find(k), nullptr) << k;
    EXPECT_EQ(back.find("b")->value, "2");

    QORStringQORStringDict empty;
    fake::OStream eout;
    empty.storer(eout);
    EXPECT_EQ(empty.bucket_count, 1u);
    // One bucket remains, and the 0 after it is the count of that bucket's empty list.
    EXPECT_EQ(eout.tokens, (std::vector<Token>{1L, 0}));
}

TEST(CollectionStreams, DictRejectsBadBucketCounts) {
    // Zero is refused along with the negative and huge counts, since a key's bucket is its hash
    // modulo the bucket count.
    for (long n : {0L, -1L, 1L << 30, 0x7fffffffL}) {
        fake::IStream in({n, 0, 0, 0});
        QORStringintDict d(in);
        EXPECT_EQ(in.error(), kCollectionBadRecordError) << n;
        EXPECT_EQ(d.bucket_count, 1u);
        d.set("still", 1);  // a working dictionary
        EXPECT_EQ(d.find("still")->value, 1);
    }
    // Two buckets are acceptable, but the first bucket claims -4 entries. The error arises while
    // the bucket's list is read and must still reach the stream.
    fake::IStream neg({2L, -4});
    QORStringintDict d(neg);
    EXPECT_EQ(neg.error(), kCollectionBadRecordError);
}

TEST(CollectionStreams, UnstoredValuesReadAsNothing) {
    // Dictionary values and counted records are written as nothing; reading must
    // consume nothing for them either, or the rest of the stream is misread.
    QORStringQORStringQORStringDictDict outer;
    QORStringQORStringDict inner;
    inner.set("k", "v");
    outer.set("path", inner);
    fake::OStream out;
    outer.storer(out);
    // One bucket, one entry and the key, with nothing at all in place of the value.
    EXPECT_EQ(out.tokens, cat({{1L, 1}, str("path")}));
    std::vector<Token> tokens = out.tokens;
    tokens.push_back(99);  // whatever follows in the stream
    fake::IStream in(tokens);
    QORStringQORStringQORStringDictDict back(in);
    EXPECT_EQ(in.error(), 0);
    ASSERT_NE(back.find("path"), nullptr);
    // The entry survives, but its value comes back as an empty dictionary.
    EXPECT_EQ(back.find("path")->value.count(), 0);
    int next = 0;
    in >> next;
    // Getting 99 shows that reading stopped exactly after the key.
    EXPECT_EQ(next, 99);

    QORStringCountedObjectPtrDict counted;
    counted.set("a", {});
    fake::OStream cout_;
    counted.storer(cout_);
    EXPECT_EQ(cout_.tokens, cat({{1L, 1}, str("a")}));
}

TEST(CollectionStreams, Printing) {
    intDArray a(0);
    a.append(3);
    a.append(4);
    fake::OStream out;
    a.print_on(out);
    // Both size and capacity are printed. They are 2 and 2 because the capacity grew from 1 to 2
    // on the second append.
    EXPECT_EQ(out.tokens, (std::vector<Token>{Chars{"intDArray"}, Chars{" size = "}, 2, Chars{"   allocated = "}, 2,
                                               Chars{"\n{\n"}, Chars{"Member ("}, 0, Chars{") "}, 3, Chars{" "},
                                               Chars{"\n"}, Chars{"Member ("}, 1, Chars{") "}, 4, Chars{" "},
                                               Chars{"\n"}, Chars{"}\n"}}));

    QORStringQORObPtrDict d;
    QORString ob("o");
    d.set("k", &ob);
    d.set("n", nullptr);
    // A factor of 0 leaves a single bucket, so both entries are printed as part of one list.
    d.rehash(0);
    fake::OStream dout;
    d.print_on(dout);
    const std::string text = dout.text();
    EXPECT_EQ(text.rfind("QORStringQORObPtrDict\n{\nESNodeBaseISList size = ", 0), 0u) << text;
    // The entries are searched for anywhere in the text, which keeps the test independent of their
    // order within the bucket.
    EXPECT_NE(text.find("k Ptr to : o "), std::string::npos) << text;
    EXPECT_NE(text.find("n NULL "), std::string::npos) << text;

    QORObPtrEDList l;
    l.append(nullptr);
    fake::OStream lout;
    l.print_on(lout);
    // text() joins the character tokens only, so the size and the member index, which are numbers,
    // leave gaps in the expected text.
    EXPECT_EQ(lout.text(), "EDListBase size = \n{\nMember () NULL \n}\n");
}

TEST(CollectionStreams, UntypedListNodesAreNotImplemented) {
    ESNodeBaseISList l;
    fake::OStream out;
    // With no nodes to write, an untyped list stores just its count.
    l.storer(out);
    EXPECT_EQ(out.tokens, (std::vector<Token>{0}));

    testing::internal::CaptureStderr();
    // The stream promises two nodes, but the untyped list cannot read one. It must report that and
    // stay empty, not hold null nodes.
    fake::IStream in({2});
    ESNodeBaseISList back(in);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(back.count(), 0);
    EXPECT_NE(err.find("): ESNodeBaseCoOp::read_node not implemented\n"), std::string::npos) << err;
}
