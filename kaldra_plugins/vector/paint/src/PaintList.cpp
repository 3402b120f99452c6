/*
 * Owns a set of paint delegates and keeps them registered in a paint table under the list's
 * number. A delegate reaches the table through its paint's owner, so adding sets the owner before
 * linking, and removing unlinks before clearing it. Reading from a stream takes in only delegates
 * made by that read, which keeps one delegate from ending up with two owners. The frame form also
 * resolves its delegates against a frame set and updates an optional ordering as paint is added
 * and removed.
 */
#include "PaintList.h"

#include <memory>
#include <unordered_set>

#include "FramePaintOb.h"
#include "FrameSet.h"
#include "PaintTable.h"
#include "PaintWatchers.h"
#include "ProgramError.h"
#include "QORClass.h"
#include "StreamRefs.h"

QOR_DEFINE_ABSTRACT_CLASS(PaintList, "BasePaintSet", -1)
QOR_DEFINE_CLASS(PaintFrame, "PaintList", -1)

namespace {

constexpr const char* kSource = "kaldra_plugins/vector/paint/src/PaintList";
constexpr int kListFormat = 100700;
constexpr int kOldFrameFormat = 100400;

SetPaintOb* delegate_at(const QORLinkOb* l) { return static_cast<SetPaintOb*>(l->object()); }

// The objects lists read made themselves (not back references), while installed.
class FreshElements : public QORListReadObserver {
public:
    FreshElements() : outer_(set_list_read_observer(this)) {}
    ~FreshElements() override { stop(); }
    FreshElements(const FreshElements&) = delete;
    FreshElements& operator=(const FreshElements&) = delete;
    void element_read(const QORObject* holder, QORObject* ob, bool back_reference) override {
        if (ob != nullptr && !back_reference) fresh.insert(ob);
        // Passed on so that an observer installed earlier still sees elements read while this one
        // is in place.
        if (outer_ != nullptr) outer_->element_read(holder, ob, back_reference);
    }
    void stop() {
        // Called by hand after the read and again by the destructor; the second call must not
        // reinstall the outer observer.
        if (!active_) return;
        set_list_read_observer(outer_);
        active_ = false;
    }
    std::unordered_set<const QORObject*> fresh;

private:
    QORListReadObserver* outer_;
    bool active_ = true;
};

}  // namespace

// ---- PaintList ----

PaintList::PaintList(PaintTable* table) : table_(table) {
    if (table_ != nullptr) table_->register_list(this);
}

PaintList::PaintList(QORIStream& in) : BasePaintSet(in) {
    if (in.error() != 0) return;
    if (ordering_ != nullptr) {
        // The cell holding the list keeps its ordering; one stored here has no owner.
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        delete ordering_;
        ordering_ = nullptr;
        return;
    }
    int marker = 0;
    in >> marker;
    if (in.error() != 0) return;
    if (marker != kListFormat) {
        program_error_stream(kSource, __LINE__) << "PaintList: unknown version \n";
        return;
    }
    FreshElements reads;
    std::unique_ptr<QORLinkedList> read(read_owned<QORLinkedList>(in));
    reads.stop();
    if (read == nullptr) return;
    // The temporary list must not delete its objects, since each is either moved to delegates_ or
    // dealt with individually below.
    read->set_owns(false);
    bool bad = in.error() != 0;
    while (QORLinkOb* l = read->head()) {
        QORObject* ob = l->object();
        delete read->unlink(l);
        // Only delegates this read made, each once, whose paint names this list.
        const bool fresh = ob != nullptr && reads.fresh.count(ob) != 0;
        auto* d = dynamic_cast<SetPaintOb*>(ob);
        // Catches a delegate that appears twice in the stream; the second mention marks the stream
        // bad but must not delete what delegates_ already holds.
        const bool taken = d != nullptr && delegates_.find_link(d) != nullptr;
        if (d == nullptr || !fresh || taken || d->get_paint() == nullptr ||
            (d->get_paint()->owner() != nullptr && d->get_paint()->owner() != this)) {
            bad = true;
            // A back reference belongs to whoever read it first, so it is skipped without being
            // deleted.
            if (fresh && !taken) {
                // Clearing the owner stops the delegate's destructor from calling remove() on the
                // list its paint names.
                if (d != nullptr) d->set_owner(nullptr);
                delete ob;
            }
            continue;
        }
        d->set_owner(this);
        delegates_.append(d);
    }
    // Delegates accepted before or after a bad one stay in the list, even though the stream is
    // marked as failed.
    if (bad) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

PaintList::~PaintList() {
    while (QORLinkOb* l = delegates_.head()) {
        SetPaintOb* d = delegate_at(l);
        // Unlinking needs the owner, so it comes first. The owner is cleared before the delete
        // because the delegate's destructor would otherwise call remove() on this list.
        if (table_ != nullptr) d->unlink();
        delete delegates_.unlink(l);
        d->set_owner(nullptr);
        delete d;
    }
    // Comes last because unlinking the delegates uses this list's number.
    if (table_ != nullptr) table_->unregister_list(this);
}

void PaintList::storer(QOROStream& out) const {
    QORObject::storer(out);
    // Null goes out even when an ordering is set, as the reading constructor rejects a list that
    // arrives with one.
    out << static_cast<const QORObject*>(nullptr);
    out.store(name());
    out << kListFormat;
    out << static_cast<const QORObject*>(&delegates_);
}

bool PaintList::add(SetPaintOb* d) {
    if (d == nullptr) return false;
    delegates_.append(d);
    d->set_owner(this);
    // Reports the linking, not the adding: without a table the result is false, yet the delegate
    // is in the list and owned by it.
    return d->link();
}

void PaintList::remove(SetPaintOb* d) {
    if (d == nullptr) return;
    if (table_ != nullptr) d->unlink();
    delegates_.remove(d);
    // The delegate itself is not deleted; ownership passes back to the caller.
    d->set_owner(nullptr);
}

void PaintList::link_to_table(PaintTable* table) {
    if (table == nullptr) return;
    // Registration precedes the loop because link() refuses a delegate whose list number is 0.
    table->register_list(this);
    table_ = table;
    for (QORLinkOb* l = delegates_.head(); l != nullptr; l = l->next()) delegate_at(l)->link();
}

SetPaintOb* PaintList::find(const SetPaintOb* d) const {
    if (table_ == nullptr) {
        program_error_stream(kSource, __LINE__) << "tried to find paint when not linked to paint table\n";
        return nullptr;
    }
    // Looks up by label, so a delegate from another list finds its counterpart in this one.
    return d != nullptr ? table_->find_paint(d->label(), number_) : nullptr;
}

SetPaintOb* PaintList::find_by_label(int label) const {
    if (table_ == nullptr) {
        program_error_stream(kSource, __LINE__) << "tried to find paint when notlinked to paint table\n";
        return nullptr;
    }
    return table_->find_paint(label, number_);
}

PaintOb* PaintList::paint_by_label(int label) const {
    SetPaintOb* d = find_by_label(label);
    return d != nullptr ? d->get_paint() : nullptr;
}

bool PaintList::replace(SetPaintOb* old_d, SetPaintOb* new_d) {
    QORLinkOb* link = old_d != nullptr ? delegates_.find_link(old_d) : nullptr;
    // An old delegate that is not in this list fails the call before anything has changed.
    if (old_d != nullptr && link == nullptr) return false;
    if (link != nullptr) {
        if (new_d != nullptr) {
            link->set_object(new_d);
        } else {
            delete delegates_.unlink(link);
        }
    } else if (new_d != nullptr) {
        delegates_.append(new_d);
    }
    if (table_ == nullptr) return true;
    if (old_d != nullptr) {
        // The delegate has left the list already, but its paint still names this list as owner,
        // which is how unlink() finds the table. Clearing the owner has to wait until after it.
        old_d->unlink();
        if (PaintOb* p = old_d->get_paint()) {
            p->set_owner(nullptr);
            (void)p;
        }
    }
    if (new_d != nullptr) {
        new_d->set_owner(this);
        new_d->link();
        broadcast("paint added");
    }
    return true;
}

// ---- PaintFrame ----

PaintFrame::PaintFrame(PaintTable* table) : PaintList(table) {}

PaintFrame::PaintFrame(const PaintFrame& other) : PaintList(other.table()) {
    for (const QORLinkOb* l = other.delegates().head(); l != nullptr; l = l->next())
        if (auto* c = static_cast<SetPaintOb*>(delegate_at(l)->copy_with_paint())) add(c);
}

PaintFrame::PaintFrame(const PaintList& list, FrameSet* set) : PaintList(list.table()) {
    frame_set_ = set;
    for (const QORLinkOb* l = list.delegates().head(); l != nullptr; l = l->next()) {
        auto* c = static_cast<SetPaintOb*>(delegate_at(l)->copy_with_paint());
        if (c == nullptr) continue;
        auto* f = dynamic_cast<FramePaintOb*>(c);
        // Visibility is settled before adding, so a delegate whose paint does not resolve is
        // dropped without entering the list or the table.
        if (f != nullptr) f->set_frame_set(set);
        if (f == nullptr || f->visible()) {
            add(c);
        } else {
            delete c;
        }
    }
}

PaintFrame::PaintFrame(QORIStream& in) : PaintList(in) {
    if (in.error() != 0 || in.version() >= 11) return;
    int marker = 0;
    in >> marker;
    if (in.error() != 0) return;
    if (marker != kOldFrameFormat) {
        program_error_stream(kSource, __LINE__) << "PaintFrame: unknown version\n";
        return;
    }
    // Streams below version 11 carry a frame set here; it is read to move past it and then
    // discarded.
    delete read_owned<FrameSet>(in);
}

void PaintFrame::add_paint(PaintOb* p) {
    if (p == nullptr) return;
    auto* d = new FramePaintOb(p);
    add(d);
    set_touched();
    broadcast("paint added");
    // The ordering takes the paint after the broadcast, whereas remove_paint() drops it from the
    // ordering before broadcasting.
    if (ordering_ != nullptr) ordering_->insert(p);
}

PaintOb* PaintFrame::remove_paint(PaintOb* p) {
    if (p == nullptr) return nullptr;
    SetPaintOb* d = table() != nullptr ? find_by_label(p->label()) : nullptr;
    // The lookup goes by label, so the delegate found may hold a different paint with the same
    // label; that one must be left alone.
    if (d != nullptr && d->get_paint() != p) d = nullptr;
    if (ordering_ != nullptr) ordering_->remove(p);
    broadcast("paint removed");
    set_touched();
    if (d == nullptr) {
        program_error_stream(kSource, __LINE__) << "paint isn't in this frame\n";
        return nullptr;
    }
    // The delegate must still have its paint here, since that is its route to the table. Taking
    // the paint out afterwards lets it outlive the delegate, and the caller receives it.
    remove(d);
    PaintOb* taken = d->take_paint();
    delete d;
    return taken;
}

void PaintFrame::set_frame_set(FrameSet* set, bool purge) {
    frame_set_ = set;
    for (QORLinkOb* l = delegates().head(); l != nullptr;) {
        // Read ahead because deleting a hidden delegate also removes its link from this list.
        QORLinkOb* next = l->next();
        auto* f = dynamic_cast<FramePaintOb*>(delegate_at(l));
        if (f != nullptr) {
            f->set_frame_set(set);
            if (purge && !f->visible()) {
                if (ordering_ != nullptr && f->get_paint() != nullptr) ordering_->remove(f->get_paint());
                delete f;  // leaves the list and the table
            }
        }
        l = next;
    }
}

void PaintFrame::for_each_paint(const std::function<void(PaintOb*)>& visit) const {
    for (const QORLinkOb* l = delegates().head(); l != nullptr; l = l->next())
        if (PaintOb* p = delegate_at(l)->get_paint()) visit(p);
}

namespace {

// Runs f with an ordering of exactly the list's paint in place.
template <class F>
void with_list_ordering(PaintFrame& frame, F f) {
    // The temporary ordering lives on this stack frame, so the kept one, which may be null, has to
    // be put back before returning. Paint is appended in list order.
    PaintOrdering* kept = frame.ordering();
    PaintOrdering all;
    frame.for_each_paint([&all](PaintOb* p) { all.order().append(p); });
    frame.set_ordering(&all);
    f();
    frame.set_ordering(kept);
}

}  // namespace

void PaintFrame::attach_all() {
    with_list_ordering(*this, [this] { attach(); });
}

void PaintFrame::detach_all() {
    with_list_ordering(*this, [this] { detach(); });
}
