/*
 * Runs the mutexes, the condition, the thread wrapper and the resource arbitrator with real
 * threads, and checks who gets in, who wakes and who owns what. Where a fault could block a thread
 * for good, the state typically lives in a shared_ptr that a detached thread also holds, and the
 * test thread polls it against a deadline; other tests join and then read plain variables. A check
 * that something has not happened follows a short sleep, because absence cannot be polled for. The
 * arbitrator tests pool resources that carry an id and a live count, so reuse order, creation and
 * deletion show up as numbers.
 */
#include <gtest/gtest.h>

#include "QORLinkedList.h"
#include "ResourceArbitrator.h"
#include "Threads.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Polls until pred holds or the time is up. Threads that may block forever on a
// fault are detached and keep their state alive through a shared_ptr, so a
// failing test reports instead of hanging.
bool eventually(const std::function<bool()>& pred, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The predicate is asked before the clock is read, so a condition that already holds succeeds
    // even with ms at 0. Polling stops at the first true, so a predicate may take a lock and leave
    // it taken.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Nothing joins this thread, so the body must own what it touches: a reference to a local of the
// test would dangle once a failed assertion returned early.
void run_detached(std::function<void()> body) { std::thread(std::move(body)).detach(); }

// ---------------------------------------------------------------- mutexes

TEST(RecursiveMutexThreads, MustBeUnlockedAsOftenAsLockedBeforeAnotherThreadGetsIt) {
    struct Shared {
        RecursiveMutex m;
        std::atomic<bool> got{false}, release{false}, done{false};
    };
    auto s = std::make_shared<Shared>();
    s->m.lock();
    s->m.lock();
    run_detached([s] {
        s->m.lock();
        s->got = true;
        while (!s->release) sleep_ms(1);
        s->m.unlock();
        s->done = true;
    });
    sleep_ms(30);
    EXPECT_FALSE(s->got);
    s->m.unlock();
    sleep_ms(50);
    EXPECT_FALSE(s->got) << "one unlock of two let the other thread in";
    s->m.unlock();
    EXPECT_TRUE(eventually([&] { return s->got.load(); }));
    EXPECT_FALSE(s->m.is_held_by_caller());
    s->release = true;
    EXPECT_TRUE(eventually([&] { return s->done.load(); }));
    EXPECT_EQ(s->m.lock_count(), 0);
}

TEST(RecursiveMutexThreads, TryLockSucceedsForOwnerAndFailsAtOnceForOthers) {
    RecursiveMutex m;
    m.lock();
    EXPECT_TRUE(m.try_lock());
    EXPECT_EQ(m.lock_count(), 2);

    bool other_got = true;
    long long other_ms = -1;
    std::thread t([&] {
        auto start = std::chrono::steady_clock::now();
        other_got = m.try_lock();
        other_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                       .count();
        m.unlock();  // not the owner: must change nothing
    });
    // The join orders the thread's writes before the reads below, so plain variables are enough.
    // The owner sits here meanwhile: a try_lock that waited for the mutex would never return, and
    // the time limit catches one that waits a while and then gives up.
    t.join();
    EXPECT_FALSE(other_got);
    EXPECT_LT(other_ms, 500);
    EXPECT_EQ(m.lock_count(), 2);
    EXPECT_TRUE(m.is_held_by_caller());

    m.unlock();
    m.unlock();
    EXPECT_EQ(m.lock_count(), 0);
    m.unlock();  // unlocking a free mutex is harmless
    EXPECT_EQ(m.lock_count(), 0);

    // The surplus unlock must not push the count below zero or leave an owner behind, so a new
    // thread has to be able to take the mutex.
    std::thread t2([&] {
        other_got = m.try_lock();
        m.unlock();
    });
    t2.join();
    EXPECT_TRUE(other_got);
}

TEST(MutexThreads, OwnerMayRetakeItButOtherThreadsCannot) {
    Mutex m;
    m.lock();
    EXPECT_TRUE(m.try_lock());
    bool other_got = true;
    std::thread([&] { other_got = m.try_lock(); }).join();
    EXPECT_FALSE(other_got);
    m.unlock();
    std::thread([&] { other_got = m.try_lock(); }).join();
    EXPECT_FALSE(other_got) << "each take needs its own release";
    m.unlock();
    std::thread([&] {
        other_got = m.try_lock();
        if (other_got) m.unlock();
    }).join();
    EXPECT_TRUE(other_got);
}

// ---------------------------------------------------------------- condition

// Waiters on a plain Mutex; each is known to be queued before the next starts,
// because the main thread can take the mutex only once the waiter released it
// inside wait, which happens after queueing.
struct WaitRoom {
    Mutex m;
    std::unique_ptr<Condition> c = std::make_unique<Condition>();
    // A standard mutex apart from m, so reading woken neither depends on the class under test nor
    // competes with the waiters for m.
    std::mutex order_lock;
    std::vector<int> woken;
    std::atomic<int> arrived{0};

    // self is the shared_ptr that owns this room; the detached thread copies it to keep the room
    // alive. Ids must be handed out as 0, 1, 2 and so on without gaps, because the wait below ends
    // when arrived exceeds id: for id 2 that is the third arrival.
    void add_waiter(const std::shared_ptr<WaitRoom>& self, int id) {
        run_detached([self, id] {
            self->m.lock();
            self->arrived++;
            self->c->wait(self->m);
            {
                std::lock_guard<std::mutex> g(self->order_lock);
                self->woken.push_back(id);
            }
            self->m.unlock();
        });
        eventually([&] { return arrived.load() > id; });
        m.lock();
        m.unlock();
    }
    size_t woken_count() {
        std::lock_guard<std::mutex> g(order_lock);
        return woken.size();
    }
};

TEST(ConditionThreads, SignalWakesTheOldestWaiterFirst) {
    auto room = std::make_shared<WaitRoom>();
    for (int i = 0; i < 4; ++i) room->add_waiter(room, i);
    for (size_t i = 0; i < 4; ++i) {
        room->m.lock();
        room->c->signal();
        room->m.unlock();
        ASSERT_TRUE(eventually([&] { return room->woken_count() == i + 1; })) << "signal " << i;
        sleep_ms(20);
        ASSERT_EQ(room->woken_count(), i + 1) << "one signal woke more than one waiter";
    }
    EXPECT_EQ(room->woken, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ConditionThreads, BroadcastWakesEveryWaiterAndSignalWithoutWaitersIsNotKept) {
    auto room = std::make_shared<WaitRoom>();
    // If either call were remembered, a waiter added later would pass straight through and the
    // count of 0 checked below would fail.
    room->c->signal();  // nobody waits: nothing to remember
    room->c->broadcast();
    for (int i = 0; i < 3; ++i) room->add_waiter(room, i);
    sleep_ms(30);
    EXPECT_EQ(room->woken_count(), 0u);
    room->m.lock();
    room->c->broadcast();
    room->m.unlock();
    EXPECT_TRUE(eventually([&] { return room->woken_count() == 3; }));

    room->add_waiter(room, 3);  // arrived after the broadcast
    sleep_ms(30);
    EXPECT_EQ(room->woken_count(), 3u);
    room->c->signal();
    EXPECT_TRUE(eventually([&] { return room->woken_count() == 4; }));
}

TEST(ConditionThreads, DestroyingItWakesItsWaiters) {
    auto room = std::make_shared<WaitRoom>();
    room->add_waiter(room, 0);
    room->add_waiter(room, 1);
    room->m.lock();
    room->c.reset();
    room->m.unlock();
    EXPECT_TRUE(eventually([&] { return room->woken_count() == 2; }));
}

TEST(ConditionThreads, WaitRecursiveGivesUpEveryHoldAndTakesThemBack) {
    struct Shared {
        RecursiveMutex m;
        Condition c;
        std::atomic<bool> waiting{false}, woke{false};
        std::atomic<int> count_after{-1};
        std::atomic<bool> held_after{false};
    };
    auto s = std::make_shared<Shared>();
    run_detached([s] {
        s->m.lock();
        s->m.lock();
        s->m.lock();
        // Set before the wait begins, so the flag alone does not show that the thread has let go;
        // the try_lock polling below does, since it can succeed only after three holds were given
        // up.
        s->waiting = true;
        s->c.wait_recursive(s->m);
        s->count_after = s->m.lock_count();
        s->held_after = s->m.is_held_by_caller();
        s->woke = true;
        s->m.unlock();
        s->m.unlock();
        s->m.unlock();
    });
    ASSERT_TRUE(eventually([&] { return s->waiting.load(); }));
    // The waiter holds three times, yet the mutex becomes free while it waits.
    ASSERT_TRUE(eventually([&] {
        // The first success ends the polling and leaves this thread with one hold, which it keeps
        // through the signal.
        if (!s->m.try_lock()) return false;
        return true;
    }));
    // Signalling with the mutex held separates the two halves of waking: the waiter has its signal
    // but must still get the mutex back before wait_recursive returns.
    s->c.signal();
    sleep_ms(30);
    EXPECT_FALSE(s->woke) << "the waiter ran while this thread held the mutex";
    s->m.unlock();
    ASSERT_TRUE(eventually([&] { return s->woke.load(); }));
    EXPECT_EQ(s->count_after, 3);
    EXPECT_TRUE(s->held_after);
    EXPECT_TRUE(eventually([&] { return s->m.lock_count() == 0; }));
}

// ---------------------------------------------------------------- thread

TEST(ThreadWrapperThreads, RunsItsFunctionAndWaitEndJoins) {
    std::atomic<int> value{0};
    Thread t([](void* arg) {
        sleep_ms(20);
        static_cast<std::atomic<int>*>(arg)->store(42);
    }, &value);
    EXPECT_TRUE(t.is_running());
    t.set_name("worker");
    EXPECT_EQ(t.name(), "worker");
    t.wait_end();
    EXPECT_EQ(value.load(), 42);
    t.wait_end();  // a second wait returns at once
}

TEST(ThreadWrapperThreads, DestroyingTheWrapperLeavesTheThreadRunning) {
    struct Shared {
        std::atomic<bool> go{false}, done{false};
    };
    auto* s = new Shared;  // leaked on failure: the thread may still use it
    auto* t = new Thread([](void* arg) {
        auto* sh = static_cast<Shared*>(arg);
        while (!sh->go) sleep_ms(1);
        sh->done = true;
    }, s);
    // The thread is still spinning on go, which is set only afterwards, so a destructor that
    // joined would hang here.
    delete t;
    s->go = true;
    ASSERT_TRUE(eventually([&] { return s->done.load(); }));
    sleep_ms(5);
    delete s;
}

TEST(Thread, NullStartFunctionStartsNothing) {
    Thread t(nullptr, nullptr);
    EXPECT_FALSE(t.is_running());
    t.wait_end();
}

// ---------------------------------------------------------------- arbitrator

struct Counted : QORObject {
    // Instances alive at the moment. Tests compare it with the value they found at their start, so
    // instances left by an earlier test do not matter.
    static std::atomic<int> live;
    int id;
    std::atomic<bool> busy{false};
    explicit Counted(int i = 0) : id(i) { ++live; }
    ~Counted() override { --live; }
};
std::atomic<int> Counted::live{0};

struct Maker {
    std::atomic<int> calls{0};
    std::atomic<int> next_id{100};
    bool adds = true;
    void* seen_user = nullptr;
};

// Creation callback for the arbitrator. With adds false it returns false and leaves the pool as it
// was, so a test can see that it was asked while there is still nothing to acquire.
bool make_one(QORResourceArbitrator* arb, void* user) {
    auto* m = static_cast<Maker*>(user);
    m->calls++;
    m->seen_user = user;
    if (!m->adds) return false;
    // Typed as QORObject* because add_resource takes the pointer by reference and sets it to null,
    // so the caller no longer has the resource it gave away.
    QORObject* r = new Counted(m->next_id++);
    arb->add_resource(r);
    return true;
}

int id_of(const QORResourceToken* t) { return t ? static_cast<Counted*>(t->resource())->id : -1; }

TEST(ResourceArbitrator, ReusesTokensLastInFirstOut) {
    QORResourceArbitrator arb(nullptr, nullptr);
    for (int i = 1; i <= 3; ++i) {
        QORObject* r = new Counted(i);
        arb.add_resource(r);
        EXPECT_EQ(r, nullptr);
    }
    QORResourceToken* a = arb.acquire(false);
    QORResourceToken* b = arb.acquire(false);
    EXPECT_EQ(id_of(a), 3);
    EXPECT_EQ(id_of(b), 2);
    EXPECT_EQ(arb.in_use_count(), 2);
    EXPECT_EQ(arb.free_count(), 1);

    // release sets the caller's pointer to null, so the address is kept apart for the comparison.
    // b goes back before a, which puts a on top for the next acquire.
    QORResourceToken* a_copy = a;
    EXPECT_TRUE(arb.release(b));
    EXPECT_TRUE(arb.release(a));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    QORResourceToken* c = arb.acquire(false);
    EXPECT_EQ(c, a_copy) << "the most recently freed token comes back first";
    EXPECT_TRUE(arb.release(c));
    EXPECT_EQ(arb.free_count(), 3);
}

TEST(ResourceArbitrator, AcquireWithCreateOnEmptyPoolMakesOneWithoutWaiting) {
    Maker maker;
    QORResourceArbitrator arb(&make_one, &maker);
    // The pool is empty and the maker adds one resource per call: the first gets id 100, the
    // second, made while 100 is in use, 101. Once 100 is released, the third acquire takes it and
    // the call count stays at 2.
    QORResourceToken* t = arb.acquire(true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(id_of(t), 100);
    EXPECT_EQ(maker.calls, 1);
    EXPECT_EQ(maker.seen_user, &maker);
    QORResourceToken* t2 = arb.acquire(true);  // still none free: one more
    EXPECT_EQ(id_of(t2), 101);
    arb.release(t);
    QORResourceToken* t3 = arb.acquire(true);  // a free one exists: no creation
    EXPECT_EQ(id_of(t3), 100);
    EXPECT_EQ(maker.calls, 2);
    arb.release(t2);
    arb.release(t3);
}

TEST(ResourceArbitrator, DiscardTokensAreDeletedAndTheLastOneRunsMakeTokens) {
    const int live_before = Counted::live;
    Maker maker;
    maker.adds = false;
    {
        QORResourceArbitrator arb(&make_one, &maker);
        QORObject* r1 = new Counted(1);
        QORObject* r2 = new Counted(2);
        arb.add_resource(r1);
        arb.add_resource(r2);
        QORResourceToken* a = arb.acquire(false);
        QORResourceToken* b = arb.acquire(false);
        a->set_discard(true);
        b->set_discard(true);

        // A discarded token makes release return false although the pointer is set to null as
        // usual: here false means that the token did not return to the pool. The two live
        // resources become one, then none with b.
        EXPECT_FALSE(arb.release(a));
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(Counted::live, live_before + 1) << "the discarded token's resource is deleted";
        EXPECT_EQ(maker.calls, 0) << "a token is still in use";

        EXPECT_FALSE(arb.release(b));
        EXPECT_EQ(Counted::live, live_before);
        EXPECT_EQ(maker.calls, 1) << "no token left at all: make_tokens runs";
        EXPECT_EQ(arb.free_count() + arb.in_use_count(), 0);
    }
    EXPECT_EQ(Counted::live, live_before);
}

TEST(ResourceArbitrator, ReleaseOfAForeignOrNullTokenChangesNothing) {
    QORResourceArbitrator arb(nullptr, nullptr);
    QORResourceArbitrator other(nullptr, nullptr);
    QORObject* r = new Counted(7);
    other.add_resource(r);
    QORResourceToken* foreign = other.acquire(false);
    QORResourceToken* kept = foreign;
    // A refused token keeps the caller's pointer, unlike a discarded one, so its real owner can
    // still release it at the end.
    EXPECT_FALSE(arb.release(foreign));
    EXPECT_EQ(foreign, kept);
    EXPECT_EQ(arb.free_count(), 0);
    QORResourceToken* none = nullptr;
    EXPECT_FALSE(arb.release(none));
    EXPECT_TRUE(other.release(foreign));
}

TEST(ResourceArbitrator, DestructorDeletesAllTokensAndResources) {
    const int live_before = Counted::live;
    {
        QORResourceArbitrator arb(nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            QORObject* r = new Counted(i);
            arb.add_resource(r);
        }
        arb.acquire(false);  // one in use, two free
        EXPECT_EQ(Counted::live, live_before + 3);
    }
    EXPECT_EQ(Counted::live, live_before);
}

TEST(ResourceArbitratorThreads, AcquireWithoutCreateWaitsForARelease) {
    struct Shared {
        Maker maker;
        // Declared after maker so that it is destroyed first; it holds a pointer to maker.
        std::unique_ptr<QORResourceArbitrator> arb;
        std::atomic<QORResourceToken*> got{nullptr};
    };
    auto s = std::make_shared<Shared>();
    s->maker.adds = false;  // creation makes nothing, so acquire(true) must wait too
    s->arb = std::make_unique<QORResourceArbitrator>(&make_one, &s->maker);
    QORObject* r = new Counted(1);
    s->arb->add_resource(r);
    QORResourceToken* mine = s->arb->acquire(false);

    // Each round begins with the sole token in mine and none free. The detached thread blocks, the
    // release wakes it, and the test thread then takes over the token it got, which restores the
    // start for the next round.
    for (bool create : {false, true}) {
        s->got = nullptr;
        run_detached([s, create] { s->got = s->arb->acquire(create); });
        // A loaded machine may start the thread late: the creating acquire
        // has asked the maker before the token is released.
        if (create) {
            ASSERT_TRUE(eventually([&] { return s->maker.calls.load() == 1; }));
        }
        sleep_ms(50);
        EXPECT_EQ(s->got.load(), nullptr) << "acquire returned with no free token";
        QORResourceToken* expected = mine;
        EXPECT_TRUE(s->arb->release(mine));
        ASSERT_TRUE(eventually([&] { return s->got.load() != nullptr; })) << "create " << create;
        EXPECT_EQ(s->got.load(), expected);
        mine = s->got.load();
    }
    EXPECT_EQ(s->maker.calls, 1);
    s->arb->release(mine);
}

TEST(ResourceArbitratorThreads, ThreadsNeverShareATokenAndAllFinish) {
    struct Shared {
        QORResourceArbitrator arb{nullptr, nullptr};
        std::atomic<int> overlaps{0};
        std::atomic<int> finished{0};
    };
    auto s = std::make_shared<Shared>();
    for (int i = 0; i < 2; ++i) {
        QORObject* r = new Counted(i);
        s->arb.add_resource(r);
    }
    const int threads = 4;
    for (int t = 0; t < threads; ++t) {
        run_detached([s] {
            for (int i = 0; i < 300; ++i) {
                QORResourceToken* tok = s->arb.acquire(false);
                auto* c = static_cast<Counted*>(tok->resource());
                // exchange returns the previous value, so true means that another thread is using
                // this resource right now. The yield invites such an overlap, and busy is cleared
                // before the release because the next holder may start immediately after it.
                if (c->busy.exchange(true)) s->overlaps++;
                std::this_thread::yield();
                c->busy = false;
                s->arb.release(tok);
            }
            s->finished++;
        });
    }
    ASSERT_TRUE(eventually([&] { return s->finished.load() == threads; }, 30000)) << "threads stuck in acquire";
    EXPECT_EQ(s->overlaps, 0);
    EXPECT_EQ(s->arb.free_count(), 2);
    EXPECT_EQ(s->arb.in_use_count(), 0);
}

}  // namespace
