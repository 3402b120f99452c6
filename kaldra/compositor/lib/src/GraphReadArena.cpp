#include "GraphReadArena.h"

#include <vector>

#include "CNode.h"
#include "CNodeChannel.h"

GraphReadArena*& GraphReadArena::slot() {
    static thread_local GraphReadArena* current = nullptr;
    return current;
}

GraphReadArena::GraphReadArena() : previous_(slot()), previous_observer_(set_list_read_observer(this)) {
    slot() = this;
}

GraphReadArena::~GraphReadArena() {
    slot() = previous_;
    set_list_read_observer(previous_observer_);
}

void GraphReadArena::element_read(const QORObject* holder, QORObject* ob, bool back_reference) {
    // A graph read inside this one keeps what it reads to itself.
    if (!back_reference) fresh_[ob] = holder;
}

void GraphReadArena::take_stranger(const QORLinkedList& list, const QORLinkOb* link, QORObject* ob) {
    // Only an object that this list read itself has no other holder; the
    // graph's own parts are taken apart below. Nothing is dereferenced here:
    // an element may be gone already.
    auto it = fresh_.find(ob);
    if (it == fresh_.end() || tracked_.count(ob) != 0) return;
    if (it->second == &list || (link != nullptr && it->second == link)) strangers_.insert(ob);
}

void GraphReadArena::list_dropped(const QORLinkedList& list) {
    if (!destroying_) {
        for (const QORLinkOb* l = list.head(); l != nullptr; l = l->next()) take_stranger(list, l, l->object());
    }
}

void GraphReadArena::link_dropped(const QORLinkOb& link) {
    if (destroying_) return;
    auto it = fresh_.find(link.object());
    if (it != fresh_.end() && it->second == &link && tracked_.count(link.object()) == 0)
        strangers_.insert(link.object());
}

void GraphReadArena::destroy_all() {
    destroying_ = true;
    // A stranger that is a list gives up what it held: the elements it read
    // itself go the same way, the graph's parts stay with the arena.
    std::vector<QORObject*> work(strangers_.begin(), strangers_.end());
    std::unordered_set<QORObject*> done;
    while (!work.empty()) {
        QORObject* s = work.back();
        work.pop_back();
        if (!done.insert(s).second) continue;
        if (auto* list = dynamic_cast<QORLinkedList*>(s)) {
            for (const QORLinkOb* l = list->head(); l != nullptr; l = l->next()) {
                QORObject* e = l->object();
                auto it = fresh_.find(e);
                if (it != fresh_.end() && tracked_.count(e) == 0 && (it->second == list || it->second == l)) {
                    work.push_back(e);
                }
            }
            list->set_owns(false);
            list->clear();
        }
        fresh_.erase(s);
        delete s;
    }
    strangers_.clear();
    auto drain = [](auto& set) {
        while (!set.empty()) delete *set.begin();  // each destructor leaves the set
    };
    drain(connections);
    drain(nodes);
    drain(sets);
    drain(channels);
    destroying_ = false;
}
