/*
 * Keeps the level model of a registration node: level 0 is named after the first input, and the
 * levels above it take their names from names_. Names, types per level and the not-saved mark live
 * in the node, the order lives in sub column 1, and the tracks of the named levels start at sub
 * column 2. rebuild_layer_names() brings names and types to one length, so a change to names_ or
 * to the connections has to end there. Edits go through Change objects that are toggled and then
 * filed against the order track, while reading and refreshing set the state directly.
 */
#include "CNodeReg2.h"

#include <new>

#include "CNodeRegOp.h"
#include "CNodeChannel.h"
#include "CNodeOp.h"
#include "Change.h"
#include "Column.h"
#include "OrderColumn.h"
#include "QORColour.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"
#include "RegColumn.h"
#include "RegInfoUpdate.h"
#include "RegNamesChange.h"
#include "RegPlugin.h"
#include "Settings.h"
#include "SheetChanges.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeReg2, reg_plugin_start_up)

namespace {

// More levels than this is a damaged file.
constexpr int kMaxLevels = 1 << 16;

// Kept inside the function so that the pointer is valid whichever library's static initialiser
// asks for it first.
RegNamesChangedHook*& hook_slot() {
    static RegNamesChangedHook* hook = nullptr;
    return hook;
}

// Both directions go through set_input_type(), which checks the level again: replayed after the
// levels have shrunk, the change does nothing instead of writing past the array. The node is not
// owned and must outlive the change.
class Reg2InputTypeChange : public Change {
public:
    Reg2InputTypeChange(CNodeReg2* node, int level, int old_type, int new_type)
        : Change(false), node_(node), level_(level), old_type_(old_type), new_type_(new_type) {}
    void revert() override { node_->set_input_type(level_, old_type_); }
    void apply() override { node_->set_input_type(level_, new_type_); }

private:
    CNodeReg2* node_;
    int level_, old_type_, new_type_;
};

// Stores only the new flag and reverts to its opposite. That is right only because set_not_saved()
// makes a change just when the flag really flips.
class NotSavedChange : public Change {
public:
    NotSavedChange(CNodeReg2* node, bool flag) : Change(false), node_(node), flag_(flag) {}
    void apply() override { node_->set_not_saved_raw(flag_); }
    void revert() override { node_->set_not_saved_raw(!flag_); }

private:
    CNodeReg2* node_;
    bool flag_;
};

// A back reference is an instance that was already handed out earlier in the stream, so it is
// copied; only a freshly read array is taken over. A null or an object of another type gives an
// empty list, so the result is never null.
std::unique_ptr<QORStringDArray> read_names(QORIStream& in) {
    auto* read = dynamic_cast<QORStringDArray*>(in.read_object(QORStringDArray::descriptor()));
    if (read != nullptr && !in.last_read_was_back_reference()) return std::unique_ptr<QORStringDArray>(read);
    return std::make_unique<QORStringDArray>(read != nullptr ? *read : QORStringDArray(0));
}

}  // namespace

// The hook is not owned. Installing null removes it, since update_names() tests the pointer before
// calling.
void RegNamesChangedHook::install(RegNamesChangedHook* hook) { hook_slot() = hook; }
RegNamesChangedHook* RegNamesChangedHook::installed() { return hook_slot(); }

Reg2LevelWatcher::~Reg2LevelWatcher() = default;

void Reg2LevelWatcher::frames_changed(int first, int last) { node_->level_frames_changed(first, last); }

CNodeReg2::CNodeReg2()
    : names_(std::make_unique<QORStringDArray>(0)), layer_names_(std::make_unique<QORStringDArray>(0)) {
    // The order track has to exist before rebuild_layer_names(), which hands it the names.
    add_sub_column(1, new OrderSubColumn(), QORString("Order"));
    rebuild_layer_names();
}

// The layer names are derived again rather than copied, and the watchers are made anew because
// each one is bound to a single node.
CNodeReg2::CNodeReg2(const CNodeReg2& other)
    : CNodeRegBase(other), names_(std::make_unique<QORStringDArray>(*other.names_)),
      layer_names_(std::make_unique<QORStringDArray>(0)), layer_types_(other.layer_types_),
      not_saved_(other.not_saved_) {
    rebuild_layer_names();
    colour_column();
    rebuild_level_watchers();
}

CNodeReg2::CNodeReg2(QORIStream& in) : CNodeRegBase(in), layer_names_(std::make_unique<QORStringDArray>(0)) {
    read_fields(in, in.version());
}

// Reads in the order storer() writes: names, one type per level, flag. Data below version 143 has
// no types and below 145 no flag; the node then counts as not saved.
void CNodeReg2::read_fields(QORIStream& in, int version) {
    names_ = read_names(in);
    if (names_->size < 0 || names_->size >= kMaxLevels) names_ = std::make_unique<QORStringDArray>(0);
    const int levels = names_->size + 1;
    layer_types_.clear();
    if (version >= 143) {
        // Stopping early on a stream error may leave the list short; rebuild_layer_names() fills
        // the remaining levels with kRegInkPaint.
        for (int i = 0; i < levels && in.error() == 0; ++i) {
            int type = 0;
            in >> type;
            layer_types_.push_back(type >= kRegInkPaint && type <= kRegEffect ? type : kRegEffect);
        }
    }
    int flag = 1;
    if (version >= 145) in >> flag;
    not_saved_ = flag != 0;
    rebuild_layer_names();
}

CNodeReg2::~CNodeReg2() { watchers_.clear(); }

void CNodeReg2::storer(QOROStream& out) const {
    out.note_version(kVersion);
    CNodeRegBase::storer(out);
    out << static_cast<const QORObject*>(names_.get());
    // Writes names_->size + 1 types, the count read_fields() derives from the names: two names
    // give three types.
    for (int i = 0; i < layer_names_->size; ++i) out << (i < static_cast<int>(layer_types_.size()) ? layer_types_[static_cast<size_t>(i)] : 0);
    out << (not_saved_ ? 1 : 0);
}

CNodeOp* CNodeReg2::make_op(int) { return new (std::nothrow) CNodeRegOp(this); }

bool CNodeReg2::accepts_input_connection(int input_index) const {
    if (input_channel(input_index) == nullptr) return false;
    return input_index != 0 || channel_connection_count(0) == 0;
}

MessageText CNodeReg2::input_channel_label(int input_index) const {
    switch (input_index) {
        case 0: return QORMessage("regnode/ChannelRegDrawing");
        case 1: return QORMessage("regnode/ChannelRegToAndBG");
        case 2: return QORMessage("regnode/ChannelRegToOL");
        default: return MessageText();
    }
}

OrderSubColumn* CNodeReg2::order_track() const { return dynamic_cast<OrderSubColumn*>(get_sub_column(1)); }

// Level i + 1 takes names_[i]: with names A and B and a first input X the levels read "Reg level
// X", "A", "B". The order track is given the new array at once because the assignment has just
// destroyed the old one.
void CNodeReg2::rebuild_layer_names() {
    auto layers = std::make_unique<QORStringDArray>(names_->size + 1);
    QORString first("Reg level");
    if (channel_connection_count(0) > 0) {
        QORString input0;
        input_source(0, &input0, nullptr);
        first = first + " " + input0;
    }
    layers->elements[0] = first;
    for (int i = 0; i < names_->size; ++i) layers->elements[i + 1] = names_->elements[i];
    layer_names_ = std::move(layers);
    // One type per level: new levels start as drawings, level 0 always is one.
    layer_types_.resize(static_cast<size_t>(layer_names_->size), kRegInkPaint);
    layer_types_[0] = kRegInkPaint;
    if (OrderSubColumn* order = order_track()) order->set_names(layer_names_.get());
}

// Without a column there is nothing to colour yet; owner_bound() calls this again.
void CNodeReg2::colour_column() {
    if (Column* c = column()) c->set_colour(not_saved_ ? QORColour(2.0 / 3) : QORColour(1.0));
}

void CNodeReg2::owner_bound() {
    CNodeRegBase::owner_bound();
    colour_column();
    rebuild_layer_names();
    if (OrderSubColumn* order = order_track()) order->repair_keys();
    rebuild_level_watchers();
}

// Level k has its track in sub column k + 1, so three names are watched in sub columns 2, 3 and 4.
// The old watchers go first, and a level without a track is skipped, so watchers_ may be shorter
// than the names.
void CNodeReg2::rebuild_level_watchers() {
    watchers_.clear();
    for (int k = 2; k <= names_->size + 1; ++k) {
        SubColumn* track = get_sub_column(k);
        if (track == nullptr) continue;
        auto w = std::make_unique<Reg2LevelWatcher>(track, next_column_watcher_id(), this);
        track->add_watcher(w.get());
        watchers_.push_back(std::move(w));
    }
}

// Fits the types to the connections without filing a change. With one connection on channel 0 and
// two on channel 1, levels 0 to 2 may not go above kRegBGLines and the levels after them may not
// go below kRegOverlay.
void CNodeReg2::refresh() {
    const int drawings = drawing_input_count();
    for (size_t i = 0; i < layer_types_.size(); ++i) {
        int& t = layer_types_[i];
        if (static_cast<int>(i) < drawings) {
            if (t > kRegBGLines) t = kRegInkPaint;
        } else if (t < kRegOverlay) {
            t = kRegOverlay;
        }
    }
    update_names(false);
}

const QOROrdering& CNodeReg2::ordering_at(int frame) {
    static const QOROrdering none(0);
    OrderSubColumn* track = order_track();
    return track != nullptr ? track->ordering_at(frame) : none;
}

// The reference is to frame_links_, which the next call overwrites, so a caller must copy it
// before asking for another frame. Each named level with a cell at the frame is linked to level 0.
const ReggingLinks& CNodeReg2::links_at(int frame) {
    frame_links_ = ReggingLinks();
    if (channel_connection_count(0) == 0) return frame_links_;
    for (int k = 1; k < layer_names_->size; ++k) {
        SubColumn* track = get_sub_column(k + 1);
        if (track != nullptr && track->cell_at(frame) != nullptr) frame_links_.add_link(k, 0);
    }
    return frame_links_;
}

const std::vector<bool>& CNodeReg2::composite_flags() const {
    composite_.assign(static_cast<size_t>(layer_names_->size), false);
    if (!composite_.empty()) composite_[0] = true;
    return composite_;
}

int CNodeReg2::drawing_input_count() const {
    return (channel_connection_count(0) > 0 ? 1 : 0) + channel_connection_count(1);
}

void CNodeReg2::set_names(const QORStringDArray& names) {
    if (&names != names_.get()) names_ = std::make_unique<QORStringDArray>(names);
    rebuild_layer_names();
    // Undoing a names change brings back tracks beyond the new names.
    rebuild_level_watchers();
}

// Toggled before it is filed, so the new type is already in place when the order track receives
// the change.
int CNodeReg2::change_input_type(int level, int type) {
    if (level < 0 || level >= static_cast<int>(layer_types_.size())) return 0;
    const int stored = layer_types_[static_cast<size_t>(level)];
    if (stored == type) return 0;
    auto* change = new Reg2InputTypeChange(this, level, stored, type);
    change->toggle();
    file_track_change(order_track(), change);
    return 0;
}

void CNodeReg2::set_input_type(int level, int type) {
    if (level < 0 || level >= static_cast<int>(layer_types_.size())) return;
    if (level == 0) type = kRegInkPaint;
    int& stored = layer_types_[static_cast<size_t>(level)];
    if (stored == type) return;
    stored = type;
    if (OrderSubColumn* order = order_track()) order->invalidate_all();
}

// Frame changes can ask for the same mark many times over; the early return lets only a real flip
// become a change.
void CNodeReg2::set_not_saved(bool flag) {
    if (flag == not_saved_) return;
    auto* change = new NotSavedChange(this, flag);
    change->toggle();
    file_track_change(order_track(), change);
}

void CNodeReg2::set_not_saved_raw(bool flag) {
    not_saved_ = flag;
    colour_column();
}

void CNodeReg2::check_not_saved() {
    if (!defaults_bool(QORString("FullRegDirtyCheck"), false)) {
        set_not_saved(true);
        return;
    }
    // The full check: the save's registration computed and compared with the
    // drawings' own; a drawing needing a second variant, or whose first one is
    // not what it holds, is out of date.
    std::vector<std::vector<RegInfoUpdates>> updates;
    // When no updates can be had, the mark stays as it was, neither set nor cleared.
    if (!compute_registration_updates(updates)) return;
    bool stale = false;
    for (const std::vector<RegInfoUpdates>& drawings : updates) {
        for (const RegInfoUpdates& variants : drawings) {
            stale = variants.size() > 1 || (!variants.empty() && variants.front()->differs());
            if (stale) break;
        }
        if (stale) break;
    }
    set_not_saved(stale);
}

void CNodeReg2::level_frames_changed(int, int) { set_reg_dirty(true); }

void CNodeReg2::update_names(bool record) {
    // The connection on channel 0 belongs to level 0 and is left out. With X there and A and B on
    // channel 1, first is 1 and the fresh names are A and B.
    const int first = channel_connection_count(0) > 0 ? 1 : 0;
    QORStringDArray fresh = input_names(first, input_connection_count() - first);
    if (!record) {
        set_names(fresh);
        return;
    }
    // Both copies are taken before toggle() puts the new names in, because the key remapping and
    // the hook compare old with new.
    const QORStringDArray old_layers(*layer_names_);
    const std::vector<int> old_types = layer_types_;
    auto* change = new RegNamesChange(this, *names_, fresh);
    change->toggle();
    file_track_change(order_track(), change);
    if (OrderSubColumn* order = order_track()) order->remap_keys(old_layers, *layer_names_);
    if (RegNamesChangedHook* hook = RegNamesChangedHook::installed()) hook->names_changed(*this, old_layers, old_types);
    // The hook receives the node itself and may have altered its tracks, so the watchers are
    // rebuilt after it.
    rebuild_level_watchers();
}
