/*
 * Keeps the paint in a linked list and reports changes to watchers. Insertions and removals are
 * reported after the list has changed; the four moves of selected paint relink existing links and
 * report once, only if something moved. replace_paint, copy_from and removal through an iterator
 * tell no watcher, so a caller that needs them told must call order_changed itself. An ordering
 * read from a stream is checked before use, because the walks cast each element to PaintOb without
 * a test.
 */
#include "PaintOrdering.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "PaintOb.h"
#include "PaintSet.h"
#include "PaintWatchers.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(PaintOrdering, "QORObject", -1)

PaintOb* OrderingIterator::next() {
    while (QORLinkOb* l = it_.next())
        if (l->object() != nullptr) return current_ = static_cast<PaintOb*>(l->object());
    return current_ = nullptr;
}

PaintOb* OrderingIterator::previous() {
    while (QORLinkOb* l = it_.prev())
        if (l->object() != nullptr) return current_ = static_cast<PaintOb*>(l->object());
    return current_ = nullptr;
}

PaintOb* OrderingIterator::remove_current() {
    // Needs a step that found paint. Clearing current_ makes a second call return null until the
    // next step.
    PaintOb* p = current_;
    if (p != nullptr) it_.remove_current();
    current_ = nullptr;
    return p;
}

PaintOrdering::PaintOrdering(const PaintOrdering& o)
    : QORObject(o), order_(o.order_), flag_a_(o.flag_a_), flag_b_(o.flag_b_), int_member_(o.int_member_) {}

// Records what the order list reads, so that the ordering can check its elements.
class OrderingReads : public QORListReadObserver {
public:
    // Installs itself as the list reader's observer and keeps the previous one, which the
    // destructor puts back; lifetimes must therefore nest.
    OrderingReads() : outer_(set_list_read_observer(this)) {}
    ~OrderingReads() override { set_list_read_observer(outer_); }
    OrderingReads(const OrderingReads&) = delete;
    OrderingReads& operator=(const OrderingReads&) = delete;
    void element_read(const QORObject* holder, QORObject* ob, bool back_reference) override {
        // Keeps only objects first read as elements of this ordering's own list. Back references
        // name objects that were read before, and elements of other lists are not this ordering's
        // to judge.
        if (holder == list_ && ob != nullptr && !back_reference) fresh.push_back(ob);
        if (outer_ != nullptr) outer_->element_read(holder, ob, back_reference);
    }
    std::vector<QORObject*> fresh;
    // Set just before order_ starts reading. It is only compared, so it may point at a list that
    // is not built yet.
    const QORLinkedList* list_ = nullptr;

private:
    QORListReadObserver* outer_;
};

// The temporary lives until the delegated constructor returns, so the observer is in place for the
// whole read and is removed afterwards.
PaintOrdering::PaintOrdering(QORIStream& in) : PaintOrdering(in, OrderingReads()) {}

// The elements are checked before any walk treats them as paint.
PaintOrdering::PaintOrdering(QORIStream& in, OrderingReads&& reads)
    : QORObject(in), order_((reads.list_ = &order_, in)) {
    const std::unordered_set<const QORObject*> fresh(reads.fresh.begin(), reads.fresh.end());
    auto is_fresh = [&fresh](const QORObject* ob) { return fresh.count(ob) != 0; };
    // Paint read here has no other owner: the list keeps it even when the stored
    // flag says it does not own (nothing else in the stream could).
    bool bad = in.error() != 0;
    bool any_shared = false;
    for (QORLinkOb* l = order_.head(); l != nullptr;) {
        // Taken now because the link may be deleted below.
        QORLinkOb* next = l->next();
        QORObject* ob = l->object();
        const bool mine = ob != nullptr && is_fresh(ob);
        if (ob != nullptr && dynamic_cast<PaintOb*>(ob) == nullptr) {
            order_.unlink(l);
            delete l;
            // An object that was first read elsewhere loses only its link here.
            if (mine) delete ob;
            bad = true;
        } else if (ob != nullptr && !mine) {
            any_shared = true;
        }
        l = next;
    }
    // A non-owning list with newly read paint has two outcomes. Three new objects and no shared
    // one: the list becomes the owner. Two new and one shared: owning would claim the shared one
    // too, so the new two are deleted, the shared one stays and the read counts as bad.
    if (!order_.owns() && !fresh.empty()) {
        if (any_shared) {
            // Paint both shared and read here: keep only the shared paint.
            for (QORLinkOb* l = order_.head(); l != nullptr;) {
                QORLinkOb* next = l->next();
                if (l->object() != nullptr && is_fresh(l->object())) {
                    QORObject* ob = l->object();
                    order_.unlink(l);
                    delete l;
                    delete ob;
                }
                l = next;
            }
            bad = true;
        } else {
            order_.set_owns(true);
        }
    }
    if (bad) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

PaintOrdering::~PaintOrdering() {
    if (watchers_ != nullptr) {
        // Watchers hear of the end while order_ still stands, since members are destroyed after
        // this body.
        for (QORLinkOb* l = watchers_->head(); l != nullptr; l = l->next())
            static_cast<OrderingWatcher*>(l->object())->ordering_going(this);
        watchers_->clear_and_delete();
        delete watchers_;
    }
}

void PaintOrdering::storer(QOROStream& out) const {
    QORObject::storer(out);
    // Only the list is written; the flags and the int come back from a read as their defaults 0, 1
    // and 0.
    out.store(order_);
}

PaintOb* PaintOrdering::at(int i) const { return static_cast<PaintOb*>(order_.at(i)); }

void PaintOrdering::copy_from(const PaintOrdering& other, BasePaintSet* set) {
    // With a set, entries are translated by label into that set's own paint; without one, the same
    // objects are shared. For labels 3, 1, 7 and a set holding 1 and 3, the set's 3 and then its 1
    // are appended and 7 is skipped. Entries already in this ordering stay in front.
    const bool match = set != nullptr && set->ordering() != nullptr;
    // Each label's frontmost paint in the set, as find_paint answers it, found
    // once: a look-up per entry made copying an ordering quadratic.
    std::unordered_map<int, PaintOb*> by_label;
    if (match) {
        OrderingIterator it(set->ordering()->order());
        while (PaintOb* p = it.next()) by_label.try_emplace(p->label(), p);
    }
    for (QORLinkOb* l = other.order_.head(); l != nullptr; l = l->next()) {
        auto* p = static_cast<PaintOb*>(l->object());
        if (p == nullptr) continue;
        if (match) {
            const auto at = by_label.find(p->label());
            if (at == by_label.end()) continue;
            p = at->second;
        }
        order_.append(p);
    }
}

OrderingIterator* PaintOrdering::iterator() { return new OrderingIterator(order_); }

void PaintOrdering::insert(PaintOb* p) {
    order_.prepend(p);
    if (watchers_ != nullptr)
        for (QORLinkOb* l = watchers_->head(); l != nullptr; l = l->next())
            static_cast<OrderingWatcher*>(l->object())->inserted(this, p);
}

PaintOb* PaintOrdering::remove(PaintOb* p) {
    QORLinkOb* l = order_.find_link(p);
    if (l == nullptr) return nullptr;
    order_.unlink(l);
    // Emptied first so that the link is deleted without its paint, which goes back to the caller.
    l->set_object(nullptr);
    delete l;
    if (watchers_ != nullptr)
        for (QORLinkOb* w = watchers_->head(); w != nullptr; w = w->next())
            static_cast<OrderingWatcher*>(w->object())->removed(this, p);
    return p;
}

bool PaintOrdering::replace_paint(PaintOb* p, PaintOb* q) {
    QORLinkOb* l = order_.find_link(p);
    if (l == nullptr) return false;
    // The new paint takes the old one's exact place in the drawing order.
    l->set_object(q);
    return true;
}

void PaintOrdering::add_watcher(OrderingWatcher* w) {
    if (watchers_ == nullptr) watchers_ = new QORLinkedList;
    watchers_->append(w);
}

bool PaintOrdering::remove_watcher(OrderingWatcher* w) {
    if (watchers_ == nullptr) return false;
    watchers_->remove(w);
    return true;
}

void PaintOrdering::order_changed() {
    if (watchers_ == nullptr) return;
    for (QORLinkOb* l = watchers_->head(); l != nullptr; l = l->next())
        static_cast<OrderingWatcher*>(l->object())->order_changed(this);
}

bool PaintOrdering::hand_watchers_to(PaintOrdering* o) {
    if (watchers_ == nullptr || o == nullptr) return false;
    if (o->watchers_ != nullptr) {
        for (QORLinkOb* l = watchers_->head(); l != nullptr; l = l->next()) o->watchers_->append(l->object());
        // The watchers now belong to the other list, so this one is emptied without deleting them.
        watchers_->clear();
        delete watchers_;
    } else {
        o->watchers_ = watchers_;
    }
    // Without this the destructor would tell and delete watchers that now belong to the other
    // ordering.
    watchers_ = nullptr;
    return true;
}

namespace {
bool selected(QORLinkOb* l) { return l->object() != nullptr && PaintOb::paint_is_selected(static_cast<PaintOb*>(l->object())); }
}  // namespace

bool PaintOrdering::move_selected_to_front() {
    // Moved links land in front of the original head, so stopping there keeps the walk from
    // meeting them again. With B and D selected, A B C D becomes B D A C: going from the tail puts
    // B in before D.
    QORLinkOb* stop = order_.head();
    bool moved = false;
    for (QORLinkOb* l = order_.tail(); l != nullptr && l != stop;) {
        QORLinkOb* prev = l->prev();
        if (selected(l)) {
            order_.unlink(l);
            order_.prepend_link(l);
            moved = true;
        }
        l = prev;
    }
    if (moved) order_changed();
    return moved;
}

bool PaintOrdering::move_selected_to_back() {
    // The mirror image: with A and C selected, A B C D becomes B D A C, and the walk ends at the
    // original tail D.
    QORLinkOb* stop = order_.tail();
    bool moved = false;
    for (QORLinkOb* l = order_.head(); l != nullptr && l != stop;) {
        QORLinkOb* next = l->next();
        if (selected(l)) {
            order_.unlink(l);
            order_.append_link(l);
            moved = true;
        }
        l = next;
    }
    if (moved) order_changed();
    return moved;
}

bool PaintOrdering::move_selected_forward() {
    // The frontmost selected link moves one place forward and the other selected ones close up
    // behind it. With C and E selected, A B C D E first becomes A C B D E, then A C E B D.
    QORLinkOb* first = order_.head();
    while (first != nullptr && !selected(first)) first = first->next();
    if (first == nullptr) return false;
    bool moved = false;
    QORLinkOb* rest = first->next();
    if (first->prev() != nullptr) {
        QORLinkOb* before = first->prev();
        order_.unlink(first);
        order_.insert_link_before(before, first);
        moved = true;
    }
    QORLinkOb* anchor = first;
    for (QORLinkOb* l = rest; l != nullptr;) {
        QORLinkOb* next = l->next();
        if (selected(l)) {
            // A link already right behind the anchor stays put, so a selection gathered at the
            // front returns false and no watcher is told.
            if (anchor->next() != l) {
                order_.unlink(l);
                order_.insert_link_after(anchor, l);
                moved = true;
            }
            anchor = l;
        }
        l = next;
    }
    if (moved) order_changed();
    return moved;
}

bool PaintOrdering::move_selected_backward() {
    // Works from the back: the rearmost selected link moves one place back and the others gather
    // in front of it. With A and C selected, A B C D E first becomes A B D C E, then B D A C E.
    QORLinkOb* last = order_.tail();
    while (last != nullptr && !selected(last)) last = last->prev();
    if (last == nullptr) return false;
    bool moved = false;
    QORLinkOb* rest = last->prev();
    if (last->next() != nullptr) {
        QORLinkOb* after = last->next();
        order_.unlink(last);
        order_.insert_link_after(after, last);
        moved = true;
    }
    QORLinkOb* anchor = last;
    for (QORLinkOb* l = rest; l != nullptr;) {
        // Read before the relink, which would otherwise send the walk on from the link's new
        // place.
        QORLinkOb* prev = l->prev();
        if (selected(l)) {
            if (anchor->prev() != l) {
                order_.unlink(l);
                order_.insert_link_before(anchor, l);
                moved = true;
            }
            anchor = l;
        }
        l = prev;
    }
    if (moved) order_changed();
    return moved;
}
