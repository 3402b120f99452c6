/*
 * Holds one permutation of input indexes per key and answers which one applies at a frame. A
 * look-up goes from the track's cell to its data, and falls back to the track's identity ordering
 * when there is no order data or its count differs from the number of names. Undoable edits run
 * through OrderingChange into set_ordering, which replaces the stored object, notes a sheet edit
 * and then tells the track, the key and the hook. The names belong to the track's owner, which
 * must hand in its list again whenever it replaces it.
 */
#include "OrderColumn.h"

#include <new>
#include <typeinfo>

#include "Change.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetChanges.h"
#include "SheetEdits.h"

QOR_DEFINE_CLASS(OrderSubColumn, "SubColumn", -1)
QOR_DEFINE_CLASS(OrderKeyCell, "KeyCell", -1)
QOR_DEFINE_CLASS(OrderCellData, "CellData", -1)

namespace {

OrderChangeHook*& hook_slot() {
    static OrderChangeHook* hook = nullptr;
    return hook;
}

// The ordering of one cell moving from old to new.
class OrderingChange : public Change {
public:
    OrderingChange(OrderCellData* data, const QOROrdering& before, const QOROrdering& after)
        : Change(false), data_(data), before_(before), after_(after) {}
    void apply() override { data_->set_ordering(after_); }
    void revert() override { data_->set_ordering(before_); }

private:
    // Not owned: the cell data must stay alive for as long as this change can be undone or redone.
    OrderCellData* data_;
    QOROrdering before_, after_;
};

// Only the counts are compared. With three names an ordering of two entries is refused, but one of
// three entries made for other names is accepted.
bool fits(const QOROrdering& ordering, int name_count) { return ordering.count() == name_count; }

}  // namespace

void OrderChangeHook::install(OrderChangeHook* hook) { hook_slot() = hook; }
OrderChangeHook* OrderChangeHook::installed() { return hook_slot(); }

OrderSubColumn::OrderSubColumn() : default_ordering_(std::make_unique<QOROrdering>(0)) {}

// The copy borrows the same name list as the original, so an owner with its own list has to call
// set_names on it.
OrderSubColumn::OrderSubColumn(const OrderSubColumn& other)
    : SubColumn(other), names_(other.names_), default_ordering_(std::make_unique<QOROrdering>(other.name_count())) {}

OrderSubColumn::OrderSubColumn(QORIStream& in) : SubColumn(in), default_ordering_(std::make_unique<QOROrdering>(0)) {}

OrderSubColumn::~OrderSubColumn() = default;

KeyCell* OrderSubColumn::new_key_cell(int id) { return new OrderKeyCell(this, -1, id); }

void OrderSubColumn::set_names(const QORStringDArray* names) {
    names_ = names;
    // This destroys the previous default, which references from ordering_at may point at. The edit
    // noted below makes the ops fetch the ordering again instead of using the old one.
    default_ordering_ = std::make_unique<QOROrdering>(name_count());
    SheetEdits::note();
}

const QOROrdering& OrderSubColumn::ordering_at(int frame) { return ordering_of(cell_at(frame)); }

const QOROrdering& OrderSubColumn::ordering_at(int frame, int& first, int& last) {
    return ordering_of(cell_at(frame, first, last));
}

const QOROrdering& OrderSubColumn::ordering_of(BaseCell* cell) const {
    // A null cell gives null data, which the null test before typeid and the cast both let
    // through, so it ends at the default ordering.
    CellData* shown = cell != nullptr ? cell->data() : nullptr;
    // Read at every frame: the usual exact type skips the full cast.
    auto* data = shown != nullptr && typeid(*shown) == typeid(OrderCellData) ? static_cast<OrderCellData*>(shown)
                                                                             : dynamic_cast<OrderCellData*>(shown);
    if (data != nullptr && fits(data->ordering(), name_count())) return data->ordering();
    return *default_ordering_;
}

void OrderSubColumn::remap_keys(const QORStringDArray& old_names, const QORStringDArray& new_names) {
    for (KeyCell* k : list_key_cells())
        if (auto* key = dynamic_cast<OrderKeyCell*>(k)) key->remap(old_names, new_names);
}

void OrderSubColumn::repair_keys() {
    for (KeyCell* k : list_key_cells()) {
        auto* key = dynamic_cast<OrderKeyCell*>(k);
        OrderCellData* data = key != nullptr ? key->order_data() : nullptr;
        // Set directly and not as a change, so a repair leaves nothing to undo.
        if (data != nullptr && !fits(data->ordering(), name_count())) data->set_ordering(QOROrdering(name_count()));
    }
}

OrderKeyCell::~OrderKeyCell() = default;

CellData* OrderKeyCell::make_data() { return new OrderCellData(this); }

OrderCellData* OrderKeyCell::order_data() { return dynamic_cast<OrderCellData*>(data()); }

void OrderKeyCell::remap(const QORStringDArray& old_names, const QORStringDArray& new_names) {
    OrderCellData* data = order_data();
    if (data == nullptr) return;
    // The remap works on a copy, which leaves the cell's present ordering intact to be recorded as
    // the state before.
    QOROrdering remapped(data->ordering());
    remapped.reorder_for(old_names, new_names);
    // Both orderings are copied into the change before toggle replaces the object that
    // data->ordering() refers to.
    auto* change = new OrderingChange(data, data->ordering(), remapped);
    change->toggle();
    file_track_change(subcolumn(), change);
}

void OrderKeyCell::set_ordering_with_undo(const QOROrdering& ordering) {
    OrderCellData* data = order_data();
    if (data == nullptr) return;
    auto* change = new OrderingChange(data, data->ordering(), ordering);
    change->toggle();
    file_track_change(subcolumn(), change);
    // The commit closes the undo step here, whereas remap leaves it open so that several keys can
    // share one.
    commit_track_changes(subcolumn(), "xsheet/UndoOrderChange");
}

namespace {
// Without an owner or an order track the count is 0, so such data starts with an empty ordering.
int names_of_owner(BaseCell* owner) {
    auto* track = owner != nullptr ? dynamic_cast<OrderSubColumn*>(owner->owning_subcolumn()) : nullptr;
    return track != nullptr ? track->name_count() : 0;
}
}  // namespace

OrderCellData::OrderCellData(BaseCell* owner)
    : CellData(owner), ordering_(std::make_unique<QOROrdering>(names_of_owner(owner))) {}

OrderCellData::OrderCellData(const OrderCellData& other)
    : CellData(other), ordering_(std::make_unique<QOROrdering>(*other.ordering_)) {}

OrderCellData::OrderCellData(QORIStream& in) : CellData(in) {
    auto* read = dynamic_cast<QOROrdering*>(in.read_object(QOROrdering::descriptor()));
    // A newly read object is taken over as it is; one met before already has a holder.
    if (read != nullptr && !in.last_read_was_back_reference()) {
        ordering_.reset(read);
    } else {
        // One someone else holds is copied; none at all is an empty ordering,
        // which the track reads as its identity.
        ordering_ = read != nullptr ? std::make_unique<QOROrdering>(*read) : std::make_unique<QOROrdering>(0);
    }
}

OrderCellData::~OrderCellData() = default;

void OrderCellData::storer(QOROStream& out) const {
    CellData::storer(out);
    out << static_cast<const QORObject*>(ordering_.get());
}

void OrderCellData::set_ordering(const QOROrdering& ordering) {
    // The copy is complete before the old ordering is released, so passing this cell's own
    // ordering is harmless.
    ordering_ = std::make_unique<QOROrdering>(ordering);
    SheetEdits::note();
    ordering_changed();
}

void OrderCellData::ordering_changed() {
    if (OrderKeyCell* k = key()) {
        if (SubColumn* track = k->subcolumn()) track->changed_at(k->frame());
        k->update_length();
        if (SubColumn* track = k->subcolumn()) track->refresh();
    }
    // Told last, once the track and key have been updated, and also for data that belongs to no
    // order key.
    if (OrderChangeHook* hook = OrderChangeHook::installed()) hook->ordering_changed(*this);
}

QORString OrderCellData::name_at(int position) const {
    OrderKeyCell* k = key();
    OrderSubColumn* track = k != nullptr ? k->order_track() : nullptr;
    if (track == nullptr || track->names() == nullptr) return QORString("");
    return ordering_->element_at(*track->names(), position);
}

// Up means a lower position. With four entries, position 2 goes to 1 for up, 3 for down, 0 for top
// and 3 for bottom. Targets are not clamped here: up from position 0 passes -1 on to
// QOROrdering::move.
int OrderCellData::move_entry(int position, int how) {
    int target;
    switch (how) {
        case 0: target = position - 1; break;
        case 1: target = position + 1; break;
        case 2: target = 0; break;
        case 3: target = entry_count() - 1; break;
        default: return -1;
    }
    QOROrdering moved(*ordering_);
    const int result = moved.move(position, target);
    // Undo is filed through the key, so data without one is changed directly and leaves no record.
    if (OrderKeyCell* k = key()) {
        k->set_ordering_with_undo(moved);
    } else {
        set_ordering(moved);
    }
    return result;
}
