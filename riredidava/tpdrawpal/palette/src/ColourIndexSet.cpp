/*
 * Maps colour codes to values, split by model: bits 8 to 15 of a code choose the model and the low
 * 8 bits the entry, so 0x0102 is entry 2 of model 1. A node per model in use is reachable both
 * through the table models_ and through the list from head_, and the two must change together. The
 * iterator walks that list, newest model first.
 */
#include "ColourIndexSet.h"

#include <cmath>

ColourIndexSet::~ColourIndexSet() {
    for (Node* n = head_; n;) {
        Node* next = n->next;
        delete n->set;
        delete n;
        n = next;
    }
}

ColourIndexSet::Node* ColourIndexSet::node_for(int model) {
    Node*& slot = models_[model & 0xff];
    if (!slot) {
        slot = new Node{new PalLColSet(), head_, model & 0xff};
        head_ = slot;
    }
    return slot;
}

void ColourIndexSet::add(int code, double value) { node_for((code >> 8) & 0xff)->set->add(code & 0xff, value); }

// Takes ownership of the set: it is linked in as it is, or deleted after merging or when empty.
void ColourIndexSet::add_set(PalLColSet* set, int model) {
    if (!set) return;
    Node* existing = models_[model & 0xff];
    if (existing) {
        existing->set->add_all(*set);
        delete set;
    } else if (set->is_empty()) {
        delete set;
    } else {
        models_[model & 0xff] = head_ = new Node{set, head_, model & 0xff};
    }
}

void ColourIndexSet::set_value(int code, double value) {
    Node* n = models_[(code >> 8) & 0xff];
    if (n && n->set->contains(code & 0xff))
        n->set->set_value(code & 0xff, value);
    else
        add(code, value);
}

void ColourIndexSet::add_all(const ColourIndexSet& other) {
    if (&other == this) return;
    for (const Node* n = other.head_; n; n = n->next) {
        if (Node* mine = models_[n->model]) {
            mine->set->set_values_from(*n->set);
        } else {
            add_set(new PalLColSet(*n->set), n->model);
        }
    }
}

void ColourIndexSet::remove(int code) {
    const int model = (code >> 8) & 0xff;
    Node* n = models_[model];
    if (!n) return;
    n->set->remove(code & 0xff);
    if (!n->set->is_empty()) return;
    // Walking by the address of the link lets the head be unlinked like any other node. An
    // iterator standing on this node must not be used afterwards.
    for (Node** link = &head_; *link; link = &(*link)->next) {
        if (*link == n) {
            *link = n->next;
            break;
        }
    }
    models_[model] = nullptr;
    delete n->set;
    delete n;
}

bool ColourIndexSet::contains(int code) const {
    const Node* n = models_[(code >> 8) & 0xff];
    return n && n->set->contains(code & 0xff);
}

double ColourIndexSet::inq_value(int code) const {
    const Node* n = models_[(code >> 8) & 0xff];
    return n ? n->set->inq_value(code & 0xff) : 0.0;
}

int ColourIndexSet::inq_value_rounded(int code) const { return static_cast<int>(std::lround(inq_value(code))); }

int ColourIndexSet::count() const {
    int c = 0;
    for (const Node* n = head_; n; n = n->next) c += n->set->count_entries();
    return c;
}

void ColourIndexSetIterator::begin(const ColourIndexSet& s) {
    node_ = s.head();
    slot_ = node_ ? node_->set->first() : -1;
    settle();
}

// A negative slot means the node has no further entry. Moving on until one is found also skips
// models with empty sets, and a null node marks the end.
void ColourIndexSetIterator::settle() {
    while (node_ && slot_ < 0) {
        node_ = node_->next;
        slot_ = node_ ? node_->set->first() : -1;
    }
}

void ColourIndexSetIterator::next() {
    if (!node_) return;
    slot_ = node_->set->next_of(slot_);
    settle();
}

int ColourIndexSetIterator::inq_value_rounded() const { return static_cast<int>(std::lround(inq_value())); }
