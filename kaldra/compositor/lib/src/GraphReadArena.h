// While a graph is read, every node, channel set, channel and connection read
// is entered here, so that a graph whose parts do not fit together can be taken
// apart without leaks or double deletes. Objects leave when destroyed.
#pragma once
#include <unordered_set>

class CNode;
class CNodeChannelSet;
class CNodeChannel;
class CNodeConnection;

class GraphReadArena {
public:
    GraphReadArena() : previous_(current_) { current_ = this; }
    GraphReadArena(const GraphReadArena&) = delete;
    GraphReadArena& operator=(const GraphReadArena&) = delete;
    ~GraphReadArena() { current_ = previous_; }

    static GraphReadArena* current() { return current_; }

    template <class T>
    static void enter(T* ob) {
        if (current_ != nullptr) current_->set_of(ob).insert(ob);
    }
    template <class T>
    static void leave(T* ob) {
        if (current_ != nullptr) current_->set_of(ob).erase(ob);
    }

    // Deletes everything still entered: connections first (nothing refers
    // through them on destruction), then nodes with the sets they adopted, then
    // sets and channels that nothing adopted.
    void destroy_all();

    std::unordered_set<CNode*> nodes;
    std::unordered_set<CNodeChannelSet*> sets;
    std::unordered_set<CNodeChannel*> channels;
    std::unordered_set<CNodeConnection*> connections;

private:
    std::unordered_set<CNode*>& set_of(CNode*) { return nodes; }
    std::unordered_set<CNodeChannelSet*>& set_of(CNodeChannelSet*) { return sets; }
    std::unordered_set<CNodeChannel*>& set_of(CNodeChannel*) { return channels; }
    std::unordered_set<CNodeConnection*>& set_of(CNodeConnection*) { return connections; }

    GraphReadArena* previous_;
    static thread_local GraphReadArena* current_;
};
