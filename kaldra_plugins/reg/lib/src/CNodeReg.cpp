/*
 * Keeps a registration node's input names beside two tracks of its column, the links with their
 * types and flags under id 1 and the stacking order under id 2, and answers what an evaluation
 * asks about a frame. Both tracks are handed a pointer to the node's own names, so a new array has
 * to go through set_names. Edits of the links track come back through a watcher that raises the
 * not-saved mark, held both in a field and on the track. A node read from a stream is ready only
 * after owner_bound, which passes names and mark to the tracks and drops links that do not fit.
 */
#include "CNodeReg.h"

#include <algorithm>
#include <new>
#include <string>
#include <typeinfo>

#include "CNodeRegOp.h"
#include "AlertHandler.h"
#include "CNodeOp.h"
#include "Column.h"
#include "QORLinkedList.h"
#include "OrderColumn.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"
#include "RegColumn.h"
#include "RegNamesChange.h"
#include "RegPlugin.h"
#include "SheetChanges.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeReg, reg_plugin_start_up)

namespace {

// The node owns its watcher through watcher_, so the bare pointer back to it stays valid. The
// frame range is ignored, as an edit at any frame makes the registration not saved.
class RegEditWatcher : public SubColumnWatcher {
public:
    RegEditWatcher(SubColumn* sub, CNodeReg* node) : SubColumnWatcher(sub, next_column_watcher_id(), nullptr), node_(node) {}
    void frames_changed(int, int) override { node_->registration_edited(); }

private:
    CNodeReg* node_;
};

// What a node without an "Order" track stacks by.
const QOROrdering& no_ordering() {
    // Static because callers keep a reference to it after the call returns.
    static const QOROrdering none(0);
    return none;
}

std::unique_ptr<QORStringDArray> read_names(QORIStream& in) {
    auto* read = dynamic_cast<QORStringDArray*>(in.read_object(QORStringDArray::descriptor()));
    // A back reference is an object the stream has already handed out, so it may have another
    // owner and is copied instead of adopted. A null read gives an empty array, which keeps names_
    // from being null.
    if (read != nullptr && !in.last_read_was_back_reference()) return std::unique_ptr<QORStringDArray>(read);
    return std::make_unique<QORStringDArray>(read != nullptr ? *read : QORStringDArray(0));
}

}  // namespace

CNodeReg::CNodeReg() : names_(std::make_unique<QORStringDArray>(0)) {
    // The tracks have to exist before set_names and attach_watcher, which look them up by these
    // ids and do nothing for one that is absent.
    add_sub_column(1, new RegSubColumn(0, 0), QORString("Reg"));
    add_sub_column(2, new OrderSubColumn(), QORString("Order"));
    set_names(*names_);
    attach_watcher();
}

CNodeReg::CNodeReg(const CNodeReg& other)
    : CNodeRegBase(other), names_(std::make_unique<QORStringDArray>(*other.names_)), not_saved_(other.not_saved_) {
    // The copy has a names array of its own, and its tracks must be given that one, not the other
    // node's. The watcher is likewise made anew, since it points at one node.
    set_names(*names_);
    attach_watcher();
}

CNodeReg::CNodeReg(QORIStream& in) : CNodeRegBase(in) {
    names_ = read_names(in);
    // Preset to 1, so a read that leaves it untouched counts as not saved.
    int flag = 1;
    in >> flag;
    not_saved_ = flag != 0;
}

CNodeReg::~CNodeReg() = default;

void CNodeReg::storer(QOROStream& out) const {
    CNodeRegBase::storer(out);
    out << static_cast<const QORObject*>(names_.get());
    // Taken from the track and not from not_saved_, because set_modified_mark changes only the
    // track.
    out << (is_not_saved_mark() ? 1 : 0);
}

CNodeOp* CNodeReg::make_op(int) { return new (std::nothrow) CNodeRegOp(this); }

MessageText CNodeReg::input_channel_label(int input_index) const {
    switch (input_index) {
        case 0: return QORMessage("regnode/ChannelDrawingsAndBG");
        case 1: return QORMessage("regnode/ChannelOLAndFX");
        default: return MessageText();
    }
}

namespace {
// The op asks at every frame, so the usual exact type skips the full cast.
template <class T>
[[gnu::always_inline]] inline T* as_track(SubColumn* sub) {
    // A null track or a derived type goes on to the dynamic_cast, which gives null for anything
    // that is not a T.
    if (sub != nullptr && typeid(*sub) == typeid(T)) return static_cast<T*>(sub);
    return dynamic_cast<T*>(sub);
}
}  // namespace

// Looked up at every call, so never stale whatever is done to the column.
RegSubColumn* CNodeReg::reg_track() const { return as_track<RegSubColumn>(get_sub_column(1)); }

OrderSubColumn* CNodeReg::order_track() const { return as_track<OrderSubColumn>(get_sub_column(2)); }

void CNodeReg::attach_watcher() {
    // The old watcher goes first, so none is left behind when there is no track.
    watcher_.reset();
    if (RegSubColumn* track = reg_track()) {
        watcher_ = std::make_unique<RegEditWatcher>(track, this);
        track->add_watcher(watcher_.get());
    }
}

void CNodeReg::owner_bound() {
    CNodeRegBase::owner_bound();
    if (RegSubColumn* track = reg_track()) {
        track->set_modified(not_saved_);
        set_names(*names_);
        // Links and orderings stored for other inputs than the names say are dropped.
        track->drop_bad_links(names_->size);
        if (OrderSubColumn* order = order_track()) order->repair_keys();
    }
    // For a node read from a stream the watcher is attached only here, so the repairs above do not
    // come back through it as user edits.
    attach_watcher();
}

bool CNodeReg::is_not_saved_mark() const { return reg_track() != nullptr && reg_track()->modified(); }

void CNodeReg::prune_links(ReggingLinks& links, int frame) {
    // With 3 connections the valid ends are 0 to 2, so a link from 3 to 0 goes. When nothing goes,
    // neither the key nor the mark is touched.
    if (!links.drop_out_of_range(input_connection_count())) return;
    if (RegSubColumn* track = reg_track()) {
        if (KeyCell* key = track->find_key(frame)) key->update_length();
        track->set_modified(true);
    }
}

const QOROrdering& CNodeReg::ordering_at(int frame) {
    OrderSubColumn* track = order_track();
    return track != nullptr ? track->ordering_at(frame) : no_ordering();
}

const ReggingLinks& CNodeReg::links_at(int frame) {
    static const ReggingLinks none;
    RegSubColumn* track = reg_track();
    return track != nullptr ? track->links_at(frame) : none;
}

const std::vector<int>& CNodeReg::input_types() const {
    static const std::vector<int> none;
    RegSubColumn* track = reg_track();
    return track != nullptr ? track->input_types() : none;
}

const std::vector<bool>& CNodeReg::composite_flags() const {
    static const std::vector<bool> none;
    RegSubColumn* track = reg_track();
    return track != nullptr ? track->composite_flags() : none;
}

CNodeRegBase::FrameReading CNodeReg::read_frame(int frame) {
    // Both tracks in one walk, each the first of its id as the column's own
    // search finds it.
    SubColumn* by_id[2] = {nullptr, nullptr};
    if (const Column* c = column()) {
        for (const QORLinkOb* l = c->tracks().head(); l != nullptr; l = l->next()) {
            auto* t = static_cast<SubColumn*>(l->object());
            const int id = t->id();
            if ((id == 1 || id == 2) && by_id[id - 1] == nullptr) {
                by_id[id - 1] = t;
                if (by_id[0] != nullptr && by_id[1] != nullptr) break;
            }
        }
    }
    RegSubColumn* track = as_track<RegSubColumn>(by_id[0]);
    if (track == nullptr) return CNodeRegBase::read_frame(frame);
    OrderSubColumn* order = as_track<OrderSubColumn>(by_id[1]);
    int first = 0, last = 0, order_first = 0, order_last = 0;
    const ReggingLinks& links = track->links_at(frame, first, last);
    const QOROrdering& ordering = order != nullptr ? order->ordering_at(frame, order_first, order_last) : no_ordering();
    // The reading points into the tracks and copies nothing; the stamp tells a reader that holds
    // copies of the types and flags when to take them again.
    FrameReading read{&ordering, &links, &track->input_types(), &track->composite_flags(), track->arrays_stamp()};
    // Without an Order track the identity holds wherever the links do.
    read.first = order != nullptr ? std::max(first, order_first) : first;
    // The reading holds only where both tracks hold: links good for 5 to 20 and an order good for
    // 1 to 12 give 5 to 12. An empty range (first > last) on either side stays empty.
    read.last = order != nullptr ? std::min(last, order_last) : last;
    return read;
}

void CNodeReg::set_names(const QORStringDArray& names) {
    // Callers also pass *names_ itself just to hand the pointer to the tracks, and then nothing is
    // copied. Otherwise the old array is freed here, so the tracks must get the new pointer before
    // they are used again.
    if (&names != names_.get()) names_ = std::make_unique<QORStringDArray>(names);
    if (OrderSubColumn* order = order_track()) order->set_names(names_.get());
    if (RegSubColumn* track = reg_track()) track->set_names(names_.get());
}

void CNodeReg::set_modified_mark(bool flag) {
    if (RegSubColumn* track = reg_track()) track->set_modified(flag);
}

int CNodeReg::change_input_type(int i, int type) {
    RegSubColumn* track = reg_track();
    return track != nullptr ? track->change_input_type(i, type) : 0;
}

void CNodeReg::change_composite(int i, bool flag) {
    if (RegSubColumn* track = reg_track()) track->change_composite(i, flag);
}

void CNodeReg::registration_edited() {
    // The field is raised along with the track's mark, since owner_bound sets the mark from the
    // field and would otherwise lose the edit.
    not_saved_ = true;
    if (RegSubColumn* track = reg_track()) track->set_modified(true);
}

void CNodeReg::update_names(bool record) {
    QORStringDArray fresh = input_names(0, input_connection_count());
    if (!record) {
        set_names(fresh);
        return;
    }
    // A copy, because the array behind names_ is freed once set_names replaces it, and the remaps
    // below still need the old names.
    const QORStringDArray before(*names_);
    auto* change = new RegNamesChange(this, before, fresh);
    change->toggle();
    file_track_change(reg_track(), change);
    if (OrderSubColumn* order = order_track()) order->remap_keys(before, fresh);
    // Links follow their inputs by name: when A, B, C become C, A, a link from 2 to 0 turns into
    // one from 0 to 1, and a link to B is lost. Channel 0 gives the drawing count.
    const int lost = reg_track() != nullptr ? reg_track()->rename(before, fresh, channel_connection_count(0)) : 0;
    // Counts keys and not links, so one key that loses three links still gets the single-key
    // wording.
    if (lost == 1) {
        alert(QORMessage("regnode/LinksDeleted", QORMessage("regnode/OneKeyCell")));
    } else if (lost > 1) {
        const QORMessage many("regnode/ManyKeyCells", MessageText(std::to_string(lost).c_str()));
        alert(QORMessage("regnode/LinksDeleted", many));
    }
}
