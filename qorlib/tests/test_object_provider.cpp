/*
 * Checks a cache that makes objects on demand, one per key, and evicts the least recently locked
 * ones when the bytes accounted for all providers together exceed a budget. A caller acquires a
 * key, which takes a reference and gives a handle; locking the handle makes the object if needed
 * and holds it in place until the unlock; the last release drops it. The byte total is shared by
 * the whole process, so the tests compare it with a base taken at their start. A budget of "0"
 * switches eviction off where only references and locks are under test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ObjectProvider.h"
#include "Settings.h"

namespace {

// Atomic because the threaded test makes and deletes blobs on both threads.
std::atomic<int> live_blobs{0};

class Blob : public QORObject {
public:
    explicit Blob(std::string key) : key(std::move(key)) { ++live_blobs; }
    ~Blob() override { --live_blobs; }
    std::string key;
};

// The length is passed along, so a zero byte inside a key does not end it.
ObjectProviderID key(const std::string& k) { return ObjectProviderID(static_cast<int>(k.size()), k.data()); }

// Makes a Blob per key and accounts the size given for its key (1000 bytes by default).
class BlobProvider : public ObjectProvider {
public:
    // The size has to be charged to the entry here, since the budget knows only what was added.
    // The created count lets a test tell an object made again from one that survived.
    QORObject* create_object(ProviderEntry& entry) override {
        ++created;
        const std::string k = key_text(entry.key()).c_str();
        auto it = sizes.find(k);
        entry.add_bytes(it != sizes.end() ? it->second : 1000);
        return new Blob(k);
    }
    std::map<std::string, int> sizes;
    std::atomic<int> created{0};
};

// Keeps dropped objects in place, as a provider that holds them elsewhere might
// fail to: such an object stays held and accounted.
class KeepingProvider : public BlobProvider {
public:
    // The pointer is left set and the object alive, so the drop does not happen; only the attempt
    // is counted.
    void discard_object(QORObject*&) override { ++discards; }
    int discards = 0;
};

// Null or an object of another class gives an empty text, so a failed lock shows as a mismatch
// instead of a crash.
std::string blob_key(QORObject* ob) {
    auto* b = dynamic_cast<Blob*>(ob);
    return b != nullptr ? b->key : "";
}

// Sets "SystemCacheSize" (megabytes) for one test, and reads the budget afresh
// before and after.
class Budget {
public:
    // The setting is a member and so is in force before the body runs, which lets the reread see
    // the new value.
    explicit Budget(const char* megabytes) : setting_("*.SystemCacheSize", megabytes) {
        ObjectProvider::reread_budget();
    }
    ~Budget() { ObjectProvider::reread_budget(); }

private:
    ScopedDefault setting_;
};

// Locks and unlocks the entry of a key, so that its object exists and counts as
// used now.
int touch(ObjectProvider& p, const std::string& k) {
    // The reference is not given back, so the object outlives the unlock and becomes a candidate
    // for eviction. Touching the same key twice leaves two references.
    const int h = p.acquire(key(k));
    p.lock_object(h);
    p.unlock_object(h);
    return h;
}

}  // namespace

TEST(ObjectProviderID, KeysCompareByLengthAndBytes) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},
    };
    // The last pair has equal length and differs only after a zero byte; a compare that stopped
    // there would call the keys equal.
    for (const Case& c : cases) EXPECT_EQ(key(c.a).equals(key(c.b)), c.equal) << c.a << " / " << c.b;

    // The temporary string behind the key is gone after this statement, so the compare below
    // relies on the ID no longer needing the caller's buffer.
    ObjectProviderID copy = key("xyz");
    ObjectProviderID other(key("q"));
    other = copy;
    EXPECT_TRUE(other.equals(key("xyz")));
}

TEST(ObjectProviderID, TwoEmptyKeysAreEqualButReported) {
    testing::internal::CaptureStderr();
    // With a length of 0 the data pointers do not matter, even when one is null. The compare
    // answers true but prints one error line.
    EXPECT_TRUE(ObjectProviderID(0, nullptr).equals(ObjectProviderID(0, "x")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\\qorlib\\misc\\src\\ObjectProviderID(126): Program error.\n");
}

TEST(ObjectProvider, EqualKeysShareAnEntryUntilTheLastRelease) {
    Budget budget("0");
    BlobProvider p;
    const int h1 = p.acquire(key("a"));
    const int h2 = p.acquire(key("a"));
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(p.entry_count(), 1);
    EXPECT_EQ(p.entry_at(h1)->refs(), 2);
    EXPECT_NE(p.acquire(key("b")), h1);

    EXPECT_EQ(blob_key(p.lock_object(h1)), "a");
    p.unlock_object(h1);
    EXPECT_TRUE(p.has_object(h1));
    p.release(h1);
    // The first release takes the references from 2 to 1, which keeps the object; the next one
    // reaches 0 and drops it.
    EXPECT_TRUE(p.has_object(h1));
    p.release(h1);
    EXPECT_FALSE(p.has_object(h1));
    EXPECT_EQ(p.entry_count(), 2);  // entries stay for the provider's life
}

TEST(ObjectProvider, TheLastReleaseOfALockedEntryWaitsForTheLastUnlock) {
    Budget budget("0");
    BlobProvider p;
    const int h = p.acquire(key("a"));
    ASSERT_NE(p.lock_object(h), nullptr);
    p.lock_object(h);
    p.release(h);
    // There are no references left but two locks, so the drop is only noted. The first unlock
    // leaves one lock and the object stays; the second carries out the drop and clears the note.
    EXPECT_TRUE(p.entry_at(h)->drop_pending());
    p.unlock_object(h);
    EXPECT_TRUE(p.has_object(h));
    p.unlock_object(h);
    EXPECT_FALSE(p.has_object(h));
    EXPECT_FALSE(p.entry_at(h)->drop_pending());

    // A new reference cancels a pending drop.
    const int g = p.acquire(key("b"));
    p.lock_object(g);
    p.release(g);
    // The references go 1, 0, 1 while the entry is locked, so the unlock that follows finds
    // nothing left to drop.
    p.add_ref(g);
    p.unlock_object(g);
    EXPECT_TRUE(p.has_object(g));
}

TEST(ObjectProvider, InvalidateDropsNowOrAtTheLastUnlock) {
    Budget budget("0");
    BlobProvider p;
    const int h = touch(p, "a");
    // Invalidating ignores the reference still held: an unlocked object goes at once, and the next
    // lock makes a new one.
    p.invalidate(h);
    EXPECT_FALSE(p.has_object(h));
    p.lock_object(h);
    // Someone is using the object now, so it stays until the unlock. That makes two creations in
    // all.
    p.invalidate(h);
    EXPECT_TRUE(p.has_object(h));
    p.unlock_object(h);
    EXPECT_FALSE(p.has_object(h));
    EXPECT_EQ(p.created, 2);
}

TEST(ObjectProvider, AnEntryWithoutReferencesIsNeitherLockedNorFilled) {
    Budget budget("0");
    BlobProvider p;
    const int h = p.acquire(key("a"));
    p.release(h);
    // The refused lock returns null, makes nothing and takes no lock, so no unlock is owed for it.
    EXPECT_EQ(p.lock_object(h), nullptr);
    EXPECT_EQ(p.created, 0);
    EXPECT_EQ(p.entry_at(h)->locks(), 0);
    // An object put there is answered as it is.
    p.set_object(h, new Blob("given"));
    // The lock count stays at 0 even though an object is returned, so this pointer is not held in
    // place.
    EXPECT_EQ(blob_key(p.lock_object(h)), "given");
    EXPECT_EQ(p.entry_at(h)->locks(), 0);
}

TEST(ObjectProvider, HandlesOutsideTheEntriesAreHarmless) {
    Budget budget("0");
    BlobProvider p;
    const int h = touch(p, "a");
    // The provider has a single entry with handle 0, which makes 1 the first handle past the end.
    for (int bad : {-1, -100, 1, 50}) {
        EXPECT_EQ(p.lock_object(bad), nullptr);
        p.unlock_object(bad);
        p.release(bad);
        p.add_ref(bad);
        p.invalidate(bad);
    }
    EXPECT_TRUE(p.has_object(h));
    EXPECT_EQ(p.entry_at(h)->refs(), 1);
    // Extra releases do not drive the count below zero.
    p.release(h);
    // The count is already 0 and must stay there; at -1, the acquire below would bring it to 0
    // instead of 1.
    p.release(h);
    EXPECT_EQ(p.entry_at(h)->refs(), 0);
    EXPECT_EQ(p.acquire(key("a")), h);
    EXPECT_EQ(p.entry_at(h)->refs(), 1);
}

TEST(ObjectProvider, EvictsTheOldestLocksDownToFiveSixthsOfTheBudget) {
    Budget budget("1");  // 1048576 bytes, target 873813
    const std::int64_t base = ObjectProvider::bytes_in_use();
    BlobProvider p;
    BlobProvider q;  // eviction spans every provider
    for (const char* k : {"a", "b", "c", "d"}) p.sizes[k] = 300000;
    q.sizes["x"] = 300000;
    const int a = touch(p, "a");
    const int x = touch(q, "x");
    const int b = touch(p, "b");
    EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 900000);
    // Relocking a makes b the oldest.
    touch(p, "a");
    // The order of use is now x, b, a. Locking c brings 900000 bytes to 1200000, above 1048576.
    // Dropping x leaves 900000, still above the target of 873813, so b goes as well and 600000
    // remain. Had eviction stopped at the budget itself, b would have stayed. The entry c is
    // locked and cannot be chosen.
    const int c = p.acquire(key("c"));
    p.lock_object(c);  // 1200000 in use: over the budget
    EXPECT_FALSE(q.has_object(x));
    EXPECT_FALSE(p.has_object(b));
    EXPECT_TRUE(p.has_object(a));
    EXPECT_TRUE(p.has_object(c));
    EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 600000);
    EXPECT_LE(ObjectProvider::bytes_in_use() - base, 873813);
    p.unlock_object(c);
}

TEST(ObjectProvider, BytesChargedLaterCountFromTheirLastLock) {
    Budget budget("1");
    const std::int64_t base = ObjectProvider::bytes_in_use();
    BlobProvider p;
    p.sizes["a"] = 0;
    for (const char* k : {"b", "c", "d"}) p.sizes[k] = 300000;
    // Hundreds of entries holding nothing take no part.
    for (int i = 0; i < 300; ++i) {
        // These are older than the entries below, but dropping them would free no bytes.
        const std::string k = "empty" + std::to_string(i);
        p.sizes[k] = 0;
        touch(p, k);
    }
    const int a = touch(p, "a");
    const int b = touch(p, "b");
    const int c = touch(p, "c");
    // a takes its bytes after b and c, but was used before them.
    p.entry_at(a)->add_bytes(300000);
    // This lock raises the total from 900000 to 1200000, and a and then b are dropped, leaving
    // 600000. If age were counted from the moment bytes are charged, a would look newer than c,
    // and b and c would go instead.
    const int d = touch(p, "d");
    EXPECT_FALSE(p.has_object(a));
    EXPECT_FALSE(p.has_object(b));
    EXPECT_TRUE(p.has_object(c));
    EXPECT_TRUE(p.has_object(d));
    EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 600000);
}

TEST(ObjectProvider, AtExactlyTheBudgetNothingIsEvicted) {
    Budget budget("1");
    const std::int64_t base = ObjectProvider::bytes_in_use();
    BlobProvider p;
    // Two halves of 1048576 fill the budget exactly; eviction starts only above it.
    p.sizes["a"] = 524288;
    p.sizes["b"] = 524288;
    const int a = touch(p, "a");
    touch(p, "b");
    EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 1048576);
    EXPECT_TRUE(p.has_object(a));
}

TEST(ObjectProvider, ABudgetOfZeroOrLessNeverEvicts) {
    for (const char* size : {"0", "-5"}) {
        Budget budget(size);
        BlobProvider p;
        std::vector<int> handles;
        for (int i = 0; i < 8; ++i) {
            const std::string k = "k" + std::to_string(i);
            // Eight objects of 50 MB make 400 MB, far more than the small budgets used elsewhere
            // in these tests.
            p.sizes[k] = 50 * 1048576;
            handles.push_back(touch(p, k));
        }
        for (int h : handles) EXPECT_TRUE(p.has_object(h)) << size;
        // Even an explicit flush follows the budget, so with eviction off it drops nothing.
        ObjectProvider::flush_all();
        for (int h : handles) EXPECT_TRUE(p.has_object(h)) << size;
    }
}

TEST(ObjectProvider, ABudgetOfSeveralGigabytesHoldsThatMuch) {
    Budget budget("4096");
    BlobProvider p;
    std::vector<int> handles;
    for (int i = 0; i < 3; ++i) {
        const std::string k = "k" + std::to_string(i);
        // Each size is 1073741824 and still fits an int, but the sum of three, 3221225472, does
        // not, nor does the budget of 4294967296. Totals kept in 32 bits would go wrong here.
        p.sizes[k] = 1024 * 1048576;  // 3 GB in all, below 4 GB
        handles.push_back(touch(p, k));
    }
    for (int h : handles) EXPECT_TRUE(p.has_object(h));
}

TEST(ObjectProvider, AReplacedObjectLeavesNoStaleBytes) {
    Budget budget("0");
    const std::int64_t base = ObjectProvider::bytes_in_use();
    BlobProvider p;
    const int h = touch(p, "a");
    // Setting null takes the object away but leaves its 1000 bytes charged. The next creation must
    // clear that charge before adding its own, or the entry would show 2000.
    p.set_object(h, nullptr);  // the object goes, its bytes were still counted
    EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 1000);
    p.lock_object(h);  // made again: counted once
    p.unlock_object(h);
    EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 1000);
    EXPECT_EQ(p.entry_at(h)->bytes(), 1000);
}

TEST(ObjectProvider, ALockedEntryIsNeverEvicted) {
    Budget budget("1");
    BlobProvider p;
    p.sizes["big"] = 2000000;
    p.sizes["small"] = 1000;
    const int small = touch(p, "small");
    const int big = p.acquire(key("big"));
    // The object exceeds the budget alone but is locked, so eviction takes the small one and then
    // has to stop while still over the limit.
    p.lock_object(big);  // over the budget on its own
    EXPECT_FALSE(p.has_object(small));  // the only evictable entry goes
    EXPECT_TRUE(p.has_object(big));
    ObjectProvider::flush_all();
    EXPECT_TRUE(p.has_object(big));
    p.unlock_object(big);
    // Unlocked and still over the budget, the object can now be flushed.
    ObjectProvider::flush_all();
    EXPECT_FALSE(p.has_object(big));
}

TEST(ObjectProvider, ObjectsThatCannotBeEvictedStay) {
    struct Pinned : BlobProvider {
        // Only the blob with the key "pinned" is refused; null or another kind of object counts as
        // evictable.
        bool can_evict(const QORObject* ob) override {
            auto* b = dynamic_cast<const Blob*>(ob);
            return b == nullptr || b->key != "pinned";
        }
    };
    Budget budget("1");
    const std::int64_t base = ObjectProvider::bytes_in_use();
    Pinned p;
    p.sizes["pinned"] = 600000;
    p.sizes["other"] = 300000;
    p.sizes["third"] = 300000;
    const int pinned = touch(p, "pinned");
    const int other = touch(p, "other");
    // The total reaches 1200000. The pinned object is the oldest but is passed over, other goes,
    // and third is locked while eviction runs.
    const int third = touch(p, "third");
    EXPECT_TRUE(p.has_object(pinned));
    EXPECT_FALSE(p.has_object(other));
    EXPECT_TRUE(p.has_object(third));
    // Nothing more could go: eviction stops above its target.
    EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 900000);
}

TEST(ObjectProvider, AnObjectKeptInPlaceByItsProviderStaysAccounted) {
    Budget budget("1");
    const std::int64_t base = ObjectProvider::bytes_in_use();
    KeepingProvider p;
    for (const char* k : {"a", "b", "c"}) p.sizes[k] = 500000;
    const int a = touch(p, "a");
    const int b = touch(p, "b");
    // The total stays at 1500000 whatever is tried, so eviction must move on from a kept object;
    // returning to the oldest again would never end.
    const int c = touch(p, "c");  // over the budget; each drop keeps its object
    EXPECT_EQ(p.discards, 2);     // a and b tried once each, then eviction gives up
    EXPECT_TRUE(p.has_object(a));
    EXPECT_TRUE(p.has_object(b));
    EXPECT_TRUE(p.has_object(c));
    // Bytes are taken off only when the object has really gone.
    EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 1500000);
}

TEST(ObjectProvider, DestroyingAProviderFreesEverything) {
    Budget budget("0");
    const std::int64_t base = ObjectProvider::bytes_in_use();
    const int blobs = live_blobs;
    {
        // The inner scope ends the provider before the final checks. Neither the references nor
        // the lock may keep its two objects, of 1000 bytes each, alive.
        BlobProvider p;
        touch(p, "a");
        const int b = p.acquire(key("b"));
        p.lock_object(b);  // even locked
        EXPECT_EQ(live_blobs, blobs + 2);
        EXPECT_EQ(ObjectProvider::bytes_in_use() - base, 2000);
    }
    EXPECT_EQ(live_blobs, blobs);
    EXPECT_EQ(ObjectProvider::bytes_in_use(), base);
}

TEST(ObjectProvider, ArrayGrowsPastItsFirstCapacity) {
    BlobProvider p;
    // Acquiring alone makes no object and charges no bytes, so no budget is needed. Handles count
    // up from 0 in order of first use.
    for (int i = 0; i < 600; ++i) EXPECT_EQ(p.acquire(key("k" + std::to_string(i))), i);
    EXPECT_EQ(p.entry_count(), 600);
    // An early key must keep its handle after the array has grown.
    EXPECT_EQ(p.acquire(key("k257")), 257);
}

TEST(LiveEntryCursor, VisitsEveryEntryThatHasReferences) {
    BlobProvider p;
    for (const char* k : {"a", "b", "c", "d", "e"}) p.acquire(key(k));
    // Handles follow the order of acquiring, a = 0 to e = 4. Releasing 0 makes the cursor skip an
    // entry right at its start, and releasing 2 and 3 makes it skip two in a row.
    p.release(0);
    p.release(2);
    p.release(3);
    std::vector<int> seen;
    for (LiveEntryCursor c(p); c.valid(); c.next()) seen.push_back(c.position());
    EXPECT_EQ(seen, (std::vector<int>{1, 4}));

    BlobProvider empty;
    EXPECT_FALSE(LiveEntryCursor(empty).valid());
}

TEST(ObjectProviderThreads, TwoThreadsShareProvidersAndTheBudget) {
    Budget budget("1");
    const std::int64_t base = ObjectProvider::bytes_in_use();
    const int blobs = live_blobs;
    {
        BlobProvider p;
        BlobProvider q;
        // The size tables are filled before the threads start, because create_object looks them up
        // from both. With 32 objects of 200000 bytes and room for five, eviction is at work nearly
        // all the time.
        for (int i = 0; i < 16; ++i) {
            p.sizes["k" + std::to_string(i)] = 200000;
            q.sizes["k" + std::to_string(i)] = 200000;
        }
        // Each thread keeps references to every key of its own provider, so that
        // objects pile up and both threads evict from both providers.
        auto work = [](BlobProvider& mine, BlobProvider& theirs, int seed) {
            std::vector<int> held;
            for (int i = 0; i < 16; ++i) held.push_back(mine.acquire(key("k" + std::to_string(i))));
            for (int round = 0; round < 3000; ++round) {
                // 7 and 16 have no common factor, so any 16 rounds in a row visit each key once.
                // Seed 0 gives 0, 7, 14, 5 and so on, while seed 3 starts at 3.
                const std::string k = "k" + std::to_string((round * 7 + seed) % 16);
                // Every third round goes to the other thread's provider, so both threads meet on
                // the same entries.
                BlobProvider& target = round % 3 == 0 ? theirs : mine;
                const int h = target.acquire(key(k));
                // Until the unlock, no eviction, invalidation or release by the other thread may
                // take this object away.
                auto* ob = dynamic_cast<Blob*>(target.lock_object(h));
                // While locked, the object is there and is the key's.
                if (ob == nullptr || ob->key != k) ADD_FAILURE() << "lost object for " << k;
                target.unlock_object(h);
                // The other thread may hold a lock on the same entry; the drop then waits for its
                // last unlock.
                if (round % 5 == 0) target.invalidate(h);
                target.release(h);
                if (round % 101 == 0) ObjectProvider::flush_all();
            }
            for (int h : held) mine.release(h);
        };
        // The two providers change roles between the threads. std::ref is needed because
        // std::thread copies its arguments and the work takes references.
        std::thread t1(work, std::ref(p), std::ref(q), 0);
        std::thread t2(work, std::ref(q), std::ref(p), 3);
        t1.join();
        t2.join();
        // If nothing were dropped, 32 creations would be enough, one for each key of each
        // provider.
        EXPECT_GT(p.created + q.created, 200);  // objects were evicted and made again
    }
    // Both providers are destroyed by now, so any difference would be a blob or a byte count lost
    // in a race.
    EXPECT_EQ(live_blobs, blobs);
    EXPECT_EQ(ObjectProvider::bytes_in_use(), base);
}
