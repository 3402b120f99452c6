// The order track: each key cell holds a permutation of its node's inputs (by
// index into the node's list of input names), in force from its frame on. Used
// by the order node and by the registration nodes as their "Order" track.
#pragma once
#include <memory>

#include "CellData.h"
#include "DArray.h"
#include "KeyCell.h"
#include "QOROrdering.h"
#include "SubColumn.h"

// The kind number of order tracks and their key cells.
constexpr int kOrderKind = 2002;

class OrderCellData;

class OrderSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(OrderSubColumn)
public:
    OrderSubColumn();
    // Shares the names; its default is the identity over their count.
    OrderSubColumn(const OrderSubColumn& other);
    // Without names until the owner hands its list in.
    explicit OrderSubColumn(QORIStream& in);
    ~OrderSubColumn() override;

    SubColumn* clone() const override { return new OrderSubColumn(*this); }
    int type_code() const override { return kOrderKind; }
    KeyCell* new_key_cell(int id) override;

    // The owner's list (not owned); the default becomes the identity over it.
    void set_names(const QORStringDArray* names);
    const QORStringDArray* names() const { return names_; }
    int name_count() const { return names_ != nullptr ? names_->size : 0; }
    // The ordering of the key covering the frame, else the identity. An ordering
    // that does not fit the names (stored for other inputs) reads as the identity.
    const QOROrdering& ordering_at(int frame);
    // As above, with the frames around it that read the same ordering until
    // the sheet is next edited (SubColumn::cell_at); first > last for none.
    const QOROrdering& ordering_at(int frame, int& first, int& last);
    // Every key's ordering rebuilt for the new names, each as a recorded change.
    void remap_keys(const QORStringDArray& old_names, const QORStringDArray& new_names);
    // Keys whose ordering does not fit the names get the identity (after reading).
    void repair_keys();

private:
    const QOROrdering& ordering_of(BaseCell* cell) const;

    const QORStringDArray* names_ = nullptr;
    std::unique_ptr<QOROrdering> default_ordering_;
};

class OrderKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(OrderKeyCell)
public:
    explicit OrderKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0) : KeyCell(track, frame, id) {}
    OrderKeyCell(const OrderKeyCell& other) = default;
    explicit OrderKeyCell(QORIStream& in) : KeyCell(in) {}
    ~OrderKeyCell() override;

    BaseCell* clone() const override { return new OrderKeyCell(*this); }
    CellData* make_data() override;
    int type_code() const override { return kOrderKind; }
    // An ordering is held, never mixed.
    bool allows_interpolation(int mode) const override { return mode != kKeyInterpolate; }

    OrderCellData* order_data();
    OrderSubColumn* order_track() const { return dynamic_cast<OrderSubColumn*>(subcolumn()); }
    // Records the remapped ordering with the sheet; the caller commits.
    void remap(const QORStringDArray& old_names, const QORStringDArray& new_names);
    // One undo step, "xsheet/UndoOrderChange".
    void set_ordering_with_undo(const QOROrdering& ordering);
};

class OrderCellData : public CellData {
    QOR_DECLARE_CLASS(OrderCellData)
public:
    // The identity over the names of the owner's track.
    explicit OrderCellData(BaseCell* owner = nullptr);
    OrderCellData(const OrderCellData& other);
    explicit OrderCellData(QORIStream& in);
    ~OrderCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new OrderCellData(*this); }

    const QOROrdering& ordering() const { return *ordering_; }
    // Takes a copy, then tells the track, the key and the change hook.
    void set_ordering(const QOROrdering& ordering);
    void ordering_changed();
    int entry_count() const { return ordering_->count(); }
    // The input name shown at the position; empty out of range.
    QORString name_at(int position) const;
    // how: 0 up, 1 down, 2 top, 3 bottom. The new position (filed as one undo
    // step), or -1 for another how.
    int move_entry(int position, int how);

    OrderKeyCell* key() const { return dynamic_cast<OrderKeyCell*>(owner()); }

private:
    std::unique_ptr<QOROrdering> ordering_;
};

// Told of every changed order cell: the window redraws the cell and the inspector.
class OrderChangeHook {
public:
    virtual ~OrderChangeHook() = default;
    virtual void ordering_changed(OrderCellData& data) = 0;

    // The installed hook (not owned); null for none.
    static void install(OrderChangeHook* hook);
    static OrderChangeHook* installed();
};
