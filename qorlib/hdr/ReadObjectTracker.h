// What a stream reader has made during one top-level read, kept cheaply: the
// reader gives each object its place in the back-reference table, and every
// QORObject's destructor tells the trackers running on its thread that it is
// gone. A reader giving up after an error can then delete what it made and
// nothing owns, each object exactly once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_set>

class QORObject;

class ReadObjectTracker {
public:
    ReadObjectTracker() = default;
    ~ReadObjectTracker();
    ReadObjectTracker(const ReadObjectTracker&) = delete;
    ReadObjectTracker& operator=(const ReadObjectTracker&) = delete;

    // Starts watching the deaths of this thread; readers nested in a read
    // (one stream read inside another) stack their trackers.
    void start();
    // Stops watching and forgets everything.
    void stop();
    bool running() const { return running_; }

    // Inline: every object a read makes passes here, and most deaths below.
    void made(const QORObject* ob, int place) {
        if (!running_) return;
        const auto at = reinterpret_cast<std::uintptr_t>(ob);
        if (at < lowest_) lowest_ = at;
        if (at > highest_) highest_ = at;
        if (holds_ > 0) held_made(place);
        // A new object where a dead one was: only its latest place is alive.
        Slot* s = slot_of(ob);
        if (s != nullptr && s->place == kDead) s->place = place;
    }
    // True when ob, made at place, has not been destroyed since.
    bool alive(const QORObject* ob, int place) const;
    // True when ob, made at place, has been destroyed since; held objects
    // count as not destroyed, and nothing does while the tracker is stopped.
    bool destroyed(const QORObject* ob, int place) const;

    // True while a tracker runs on this thread: all a destructor checks first.
    static bool watching() { return top_ != nullptr; }
    // Called by QORObject's destructor while watching.
    static void object_destroyed(const QORObject* ob) {
        const auto at = reinterpret_cast<std::uintptr_t>(ob);
        for (ReadObjectTracker* t = top_; t != nullptr; t = t->below_) {
            // Outside the span nothing was made: a temporary of the reading code.
            if (at < t->lowest_ || at > t->highest_) continue;
            if (Slot* s = t->slot_of(ob)) {
                s->place = kDead;
            } else {
                t->note_new_death(ob);
            }
        }
    }

    // While one is alive on a thread, what the readers there make is left to
    // the reading code that holds it (a reader that takes apart what it read
    // itself, knowing who owns what): a failed read does not delete it.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

private:
    // What the tracker knows of an address that saw a death: kDead while the
    // last object there is gone, else the place of the object made there since
    // (only that place is alive). One flat table, probed linearly and at most
    // half full: a death or a making costs a probe and no allocation, and an
    // entry is overwritten rather than removed, so nothing builds up as the
    // allocator hands the same addresses out again.
    struct Slot {
        const QORObject* ob;  // null: free
        int place;
    };
    static constexpr int kDead = -1;  // places start at 1
    static constexpr std::size_t kFirstSlots = 64;
    // A table larger than this goes back at the end of a read.
    static constexpr std::size_t kKeptSlots = 1024;
    std::size_t home_of(const QORObject* ob) const {
        // Objects are at least 16 bytes apart; Fibonacci hashing spreads the rest.
        const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ob));
        return static_cast<std::size_t>(((a >> 4) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    Slot* slot_of(const QORObject* ob) const {
        if (entries_ == 0) return nullptr;
        for (std::size_t i = home_of(ob);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.ob == ob) return &s;
            if (s.ob == nullptr) return nullptr;
        }
    }
    // Into the first free slot from its home; there must be one.
    void put(const Slot& entry);
    // A death at an address not in the table yet.
    void note_new_death(const QORObject* ob);
    void held_made(int place);
    // Doubles the table; false when memory ran out.
    bool grow();

    struct FreeSlots {
        void operator()(Slot* p) const { std::free(p); }
    };
    std::unique_ptr<Slot[], FreeSlots> slots_;
    std::size_t mask_ = 0;
    std::size_t entries_ = 0;
    int shift_ = 64;
    // A death could not be entered for want of memory: from then on every
    // object counts as destroyed, so no back reference reaches freed memory
    // (and a failed read leaves what it made rather than risk freeing twice).
    bool lost_ = false;
    std::unordered_set<int> held_;         // places made under a Hold
    std::uintptr_t lowest_ = UINTPTR_MAX;  // addresses made span these
    std::uintptr_t highest_ = 0;
    ReadObjectTracker* below_ = nullptr;
    bool running_ = false;
    // The trackers running on this thread, innermost first.
    static constinit thread_local ReadObjectTracker* top_;
    static constinit thread_local int holds_;  // Holds alive on this thread
};
