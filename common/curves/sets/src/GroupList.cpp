/*
 * Keeps the curves of a set in a tree of groups. A list owns its entries, and an entry stands
 * either for one curve, which it does not own, or for a sub list, which it does. Links also run
 * upwards, from curve to leaf, from entry to list and from sub list to parent entry, so a move has
 * to update both directions. Grouping collects selected entries and ungrouped selected curves
 * under a new entry; ungrouping lifts children one level. Lists and entries read within a set stay
 * pending, and their destructors then free nothing they point at.
 */
#include "GroupList.h"

#include "PendingReads.h"
#include "QORClass.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(GroupList, "QORLinkedList", 105)
QOR_DEFINE_CLASS(GroupOb, "QORObject", 55)

GroupList::GroupList(SquidgeSet* set) : QORLinkedList(true), set_(set) {}

GroupList::GroupList(QORIStream& in) : QORLinkedList(in) {
    PendingReads::made(this);
    const bool in_set = PendingReads::current() != nullptr;
    pending_ = in_set;
    if (in.error() != 0) {
        // The destructor turns ownership on for a list that is not pending, so entries that were
        // never its own must be dropped now or it would delete them.
        if (!owns() && !in_set) clear();
        return;
    }
    if (!in_set) {
        // On its own only an owning list of group entries is ours to keep.
        bool valid = owns();
        for (QORLinkOb* l = head(); valid && l != nullptr; l = l->next()) {
            auto* entry = dynamic_cast<GroupOb*>(l->object());
            // An entry that names another list is refused, as two lists would otherwise both count
            // it as theirs.
            valid = entry != nullptr && (entry->list() == nullptr || entry->list() == this);
        }
        if (!valid) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            if (!owns()) clear();
            return;
        }
        for (QORLinkOb* l = head(); l != nullptr; l = l->next()) static_cast<GroupOb*>(l->object())->set_list(this);
    }
    // The set that is being read settles the entries (see PendingReads).
    set_owns(true);
    if (in.version() < 20) {
        int ignored = 0;
        in >> ignored;
    }
    if (in.error() != 0) return;
    if (in_set) {
        set_ = read_reference<SquidgeSet>(in);
        if (in.error() == 0) parent_ = read_reference<GroupOb>(in);
        return;
    }
    set_ = read_borrowed<SquidgeSet>(in);
    if (in.error() == 0) parent_ = read_borrowed<GroupOb>(in);
    // Both references go together, so that a failed read leaves no link to a set or parent it did
    // not finish.
    if (in.error() != 0) {
        set_ = nullptr;
        parent_ = nullptr;
    }
}

GroupList::~GroupList() {
    PendingReads::gone(this);
    // The entries are deleted by the list; each leaf frees its curve first.
    set_owns(!pending_);
}

// Empties the list without deleting its entries: ownership is off just for the clear, and back on
// for whatever is added later.
void GroupList::disarm() {
    set_owns(false);
    clear();
    set_owns(true);
    set_ = nullptr;
    parent_ = nullptr;
}

void GroupList::storer(QOROStream& out) const {
    // The lists of a set go out as not owning: their entries may be written
    // first inside the curves they hold.
    auto* self = const_cast<GroupList*>(this);
    // A list without a set goes out as owning, which is what the reading constructor demands of a
    // list read on its own.
    self->set_owns(set_ == nullptr);
    QORLinkedList::storer(out);
    self->set_owns(true);
    out << static_cast<const QORObject*>(set_);
    out << static_cast<const QORObject*>(parent_);
}

// The new leaf makes itself the curve's group, replacing the link to an earlier leaf. A curve that
// is already grouped therefore has to go through take_out first.
void GroupList::add_curve(SetSquidge* curve) {
    auto* leaf = new GroupOb(curve);
    leaf->set_list(this);
    append(leaf);
}

void GroupList::add_group(GroupList* list, GroupList* child) {
    auto* group = new GroupOb(child);
    group->set_list(list);
    list->append(group);
}

void GroupList::add_entry(GroupList* list, GroupOb* entry) {
    entry->set_list(list);
    list->append(entry);
}

// Cuts the links in both directions and returns the bare leaf, which the caller must then delete
// or reuse. Null means the curve was in no group.
GroupOb* GroupList::take_out(SetSquidge* curve) {
    if (curve == nullptr || curve->group() == nullptr) return nullptr;
    GroupOb* leaf = curve->group();
    curve->set_group(nullptr);
    if (GroupList* list = leaf->list()) {
        if (QORLinkOb* l = list->find_link(leaf)) delete list->unlink(l);
    }
    leaf->set_list(nullptr);
    leaf->clear_squidge();
    return leaf;
}

// One selected curve at any depth is enough to make the whole entry count as selected.
bool GroupList::has_selection(const GroupOb* entry) {
    if (entry == nullptr) return false;
    if (entry->squidge() != nullptr) return entry->squidge()->is_selected();
    if (entry->sub_list() == nullptr) return false;
    for (QORLinkOb* l = entry->sub_list()->head(); l != nullptr; l = l->next()) {
        if (has_selection(static_cast<GroupOb*>(l->object()))) return true;
    }
    return false;
}

// Climbs until the entry's list has no parent. For a curve in group B, itself inside group A, the
// answer is the entry of A.
GroupOb* GroupList::outermost(GroupOb* entry) {
    while (entry != nullptr && entry->list() != nullptr && entry->list()->parent() != nullptr)
        entry = entry->list()->parent();
    return entry;
}

// Goes depth first, so the curves come out in the order in which the tree lists them.
void GroupList::collect(const GroupOb* entry, QORLinkedList& out) {
    if (entry == nullptr) return;
    if (entry->squidge() != nullptr) {
        out.append(entry->squidge());
        return;
    }
    if (entry->sub_list() == nullptr) return;
    for (QORLinkOb* l = entry->sub_list()->head(); l != nullptr; l = l->next())
        collect(static_cast<GroupOb*>(l->object()), out);
}

void GroupList::group_selection() {
    int selected_entries = 0;
    for (QORLinkOb* l = head(); l != nullptr; l = l->next()) {
        if (has_selection(static_cast<GroupOb*>(l->object()))) ++selected_entries;
    }
    int free_curves = 0;
    if (set_ != nullptr) {
        for (QORLinkOb* l = set_->squidges().head(); l != nullptr; l = l->next()) {
            auto* s = static_cast<SetSquidge*>(l->object());
            if (s->is_selected() && s->group() == nullptr) ++free_curves;
        }
    }
    // A single selected entry would just be wrapped once more, so nothing happens. One free curve
    // is enough to go on: with no entries it becomes a group of one, and with one entry the two
    // are joined.
    if (free_curves == 0 && selected_entries < 2) return;
    auto* group = new GroupList(set_);
    if (set_ != nullptr) {
        for (QORLinkOb* l = set_->squidges().head(); l != nullptr; l = l->next()) {
            auto* s = static_cast<SetSquidge*>(l->object());
            if (s->is_selected() && s->group() == nullptr) group->add_curve(s);
        }
    }
    for (QORLinkOb* l = head(); l != nullptr;) {
        // The next link is fetched first, because the current one may be deleted below.
        QORLinkOb* next = l->next();
        auto* entry = static_cast<GroupOb*>(l->object());
        if (has_selection(entry)) {
            // This deletes the link but not the entry, which moves to the new group.
            delete unlink(l);
            add_entry(group, entry);
        }
        l = next;
    }
    // Appended after the walk, as the loop above would otherwise meet the new group, find it
    // selected and move it into itself.
    add_group(this, group);
}

void GroupList::ungroup_selection() {
    // Children are parked here until the walk is over. Appended at once, a selected nested group
    // would be reached by the same loop and opened too, and one call would undo more than one
    // level.
    QORLinkedList taken;
    for (QORLinkOb* l = head(); l != nullptr; l = l->next()) {
        auto* entry = static_cast<GroupOb*>(l->object());
        if (!has_selection(entry) || entry->sub_list() == nullptr) continue;
        GroupList* sub = entry->sub_list();
        while (QORLinkOb* s = sub->head()) {
            auto* child = static_cast<GroupOb*>(s->object());
            delete sub->unlink(s);
            child->set_list(nullptr);
            taken.append(child);
        }
    }
    while (!taken.is_empty()) {
        auto* child = static_cast<GroupOb*>(taken.head()->object());
        delete taken.unlink(taken.head());
        if (SetSquidge* curve = child->squidge()) {
            for (Knot* k = curve->head(); k != nullptr; k = k->next()) {
                k->deselect();
                // On a closed curve the last knot leads back to the head, so the walk has to stop
                // there and not at null.
                if (k->next() == curve->head()) break;
            }
            // The leaf's destructor clears the curve's group link; the curve itself stays in the
            // set.
            delete child;
        } else {
            // A nested group moves up whole, with its own children still grouped.
            add_entry(this, child);
        }
    }
}

GroupOb::GroupOb(SetSquidge* curve) : squidge_(curve) {
    if (curve != nullptr) curve->set_group(this);
}

GroupOb::GroupOb(GroupList* child) : sub_list_(child) {
    if (child != nullptr) child->set_parent(this);
}

GroupOb::GroupOb(QORIStream& in) : QORObject(in) {
    PendingReads::made(this);
    pending_ = PendingReads::current() != nullptr;
    if (in.version() < 20) {
        int ignored = 0;
        in >> ignored;
    }
    if (in.error() != 0) return;
    if (pending_) {
        // The list holding this entry may still be being read (it is no
        // GroupList yet); the set settles all three references.
        QORLinkedList* holder = read_reference<QORLinkedList>(in);
        list_ = dynamic_cast<GroupList*>(holder);
        if (in.error() == 0) sub_list_ = read_reference<GroupList>(in);
        if (in.error() == 0) squidge_ = read_reference<SetSquidge>(in);
        return;
    }
    QORLinkedList* holder = read_borrowed<QORLinkedList>(in);
    list_ = dynamic_cast<GroupList*>(holder);
    if (in.error() == 0) sub_list_ = read_owned<GroupList>(in);
    if (in.error() == 0) squidge_ = read_borrowed<SetSquidge>(in);
    // A sub list that names a different parent does not belong to this entry, so the read is
    // refused.
    if (in.error() == 0 && sub_list_ != nullptr && sub_list_->parent() != this)
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    // The borrowed references are dropped, so the destructor touches no curve. The sub list is
    // owned and stays for the destructor to delete.
    if (in.error() != 0) {
        list_ = nullptr;
        squidge_ = nullptr;
    }
}

GroupOb::~GroupOb() {
    PendingReads::gone(this);
    if (pending_) return;  // what it points at is settled by the set being read
    delete sub_list_;
    // A curve that has since been given another leaf keeps that link.
    if (squidge_ != nullptr && squidge_->group() == this) squidge_->set_group(nullptr);
}

void GroupOb::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(list_);
    out << static_cast<const QORObject*>(sub_list_);
    out << static_cast<const QORObject*>(squidge_);
}
