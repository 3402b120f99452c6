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

    void made(const QORObject* ob, int place);
    // True when ob, made at place, has not been destroyed since.
    bool alive(const QORObject* ob, int place) const;
    // True when ob, made at place, has been destroyed since; held objects
    // count as not destroyed, and nothing does while the tracker is stopped.
    bool destroyed(const QORObject* ob, int place) const;

    // True while a tracker runs on this thread: all a destructor checks first.
    static bool watching() { return top_ != nullptr; }
    // Called by QORObject's destructor while watching.
    static void object_destroyed(const QORObject* ob);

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
    std::size_t home_of(const QORObject* ob) const;
    Slot* slot_of(const QORObject* ob) const;
    // Into the first free slot from its home; there must be one.
    void put(const Slot& entry);
    void note_death(const QORObject* ob);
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
};
