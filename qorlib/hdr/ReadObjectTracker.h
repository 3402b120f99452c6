// The objects a stream reader has made during one top-level read, each with its
// place in the back-reference table. Every QORObject's destructor takes itself
// out of the trackers running on its thread, so that a reader giving up after
// an error can delete what it made and nothing owns, each object exactly once.
#pragma once
#include <unordered_map>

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
    // Stops watching and forgets every object.
    void stop();
    bool running() const { return running_; }

    void add(const QORObject* ob, int place);
    // True when ob, made at place, has not been destroyed since.
    bool alive(const QORObject* ob, int place) const;

    // Called by QORObject's destructor.
    static void object_destroyed(const QORObject* ob);

private:
    std::unordered_map<const QORObject*, int> alive_;
    ReadObjectTracker* below_ = nullptr;
    bool running_ = false;
};
