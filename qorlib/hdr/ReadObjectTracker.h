// What a stream reader has made during one top-level read, kept cheaply: the
// reader gives each object its place in the back-reference table, and every
// QORObject's destructor tells the trackers running on its thread that it is
// gone. A reader giving up after an error can then delete what it made and
// nothing owns, each object exactly once.
#pragma once
#include <cstdint>
#include <unordered_map>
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
    // Deaths are few while reading; only they and the reuse of a dead object's
    // address cost a lookup, so that a read that goes well pays almost nothing.
    std::unordered_set<const QORObject*> dead_;
    std::unordered_map<const QORObject*, int> reused_;  // address made anew: its latest place
    std::unordered_set<int> held_;                       // places made under a Hold
    std::uintptr_t lowest_ = UINTPTR_MAX;  // addresses made span these
    std::uintptr_t highest_ = 0;
    ReadObjectTracker* below_ = nullptr;
    bool running_ = false;
    // The trackers running on this thread, innermost first.
    static constinit thread_local ReadObjectTracker* top_;
};
