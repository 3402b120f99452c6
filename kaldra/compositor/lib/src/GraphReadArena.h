// While a graph is read, every node, channel set, channel and connection read
// is entered here, so that a graph whose parts do not fit together can be taken
// apart without leaks or double deletes. Objects leave when destroyed. The
// arena also hears of every list element read, so that an element of a foreign
// class that only its list held can be deleted.
#pragma once
#include <unordered_map>
#include <unordered_set>

#include "QORLinkedList.h"
#include "ReadObjectTracker.h"

class CNode;
class CNodeChannelSet;
class CNodeChannel;
class CNodeConnection;

class GraphReadArena : public QORListReadObserver {
public:
    GraphReadArena();
    GraphReadArena(const GraphReadArena&) = delete;
    GraphReadArena& operator=(const GraphReadArena&) = delete;
    ~GraphReadArena() override;

    static GraphReadArena* current() { return slot(); }

    template <class T>
    static void enter(T* ob) {
        GraphReadArena* a = slot();
        if (a == nullptr) return;
        a->set_of(ob).insert(ob);
        a->tracked_.insert(ob);
    }
    template <class T>
    static void leave(T* ob) {
        GraphReadArena* a = slot();
        if (a == nullptr) return;
        a->set_of(ob).erase(ob);
        a->tracked_.erase(ob);
        a->fresh_.erase(ob);
    }

    void element_read(const QORObject* holder, QORObject* ob, bool back_reference) override;
    // Elements that only the dropped list held become strangers.
    void list_dropped(const QORLinkedList& list) override;
    // So does the element that only the dropped link held.
    void link_dropped(const QORLinkOb& link) override;
    // Marks an object whose read constructor is running: nothing may adopt it
    // yet, since a failure inside its read deletes it.
    class Reading {
    public:
        explicit Reading(const QORObject* ob) : ob_(ob) {
            if (GraphReadArena* a = slot()) a->reading_.insert(ob);
        }
        ~Reading() {
            if (GraphReadArena* a = slot()) a->reading_.erase(ob_);
        }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        const QORObject* ob_;
    };
    bool being_read(const QORObject* ob) const { return reading_.count(ob) != 0; }
    // Read as part of this graph (not of one around it).
    bool tracks(const QORObject* ob) const { return tracked_.count(ob) != 0; }

    // Whether a list read the object as one of its elements: the graph's parts
    // are never list elements but nodes in the graph's list and connections.
    bool read_by_a_list(const QORObject* ob) const { return fresh_.count(ob) != 0; }
    // An element of the wrong class, taken out of the list (link) that holds it.
    void take_stranger(const QORLinkedList& list, const QORLinkOb* link, QORObject* ob);

    // Deletes everything still entered: the strangers first, then connections
    // (nothing refers through them on destruction), then nodes with the sets
    // they adopted, then sets and channels that nothing adopted.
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

    // List elements read for the first time, with the list or link that read them.
    std::unordered_map<const QORObject*, const QORObject*> fresh_;
    std::unordered_set<const QORObject*> tracked_;
    std::unordered_set<const QORObject*> reading_;
    std::unordered_set<QORObject*> strangers_;
    bool destroying_ = false;
    GraphReadArena* previous_;
    QORListReadObserver* previous_observer_;
    // The graph takes apart what it read itself; the stream reader leaves it.
    ReadObjectTracker::Hold hold_;
    // The arena of the graph being read on this thread.
    static GraphReadArena*& slot();
};
