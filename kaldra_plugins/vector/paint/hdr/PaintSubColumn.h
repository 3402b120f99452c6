// The paint track of a vector level: key cells hold one drawing's paint and
// its back-to-front order, in-between cells paint interpolated between the
// keys around them by label, and the track's paint table labels every paint
// object across drawings.
#pragma once
#include <memory>
#include <new>

#include "CellData.h"
#include "KeyCell.h"
#include "SubColumn.h"

class PaintFrame;
class PaintLabelOrdering;
class PaintTable;
class SetPaintOb;

class PaintSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(PaintSubColumn)
public:
    static constexpr int kTypeCode = 17;
    // Streams from this version on store the interpolation mode.
    static constexpr int kModeVersion = 130;

    PaintSubColumn();
    // The source's mode and a new, empty table.
    PaintSubColumn(const PaintSubColumn& other);
    explicit PaintSubColumn(QORIStream& in);
    // The cells go before the table their lists are entered in.
    ~PaintSubColumn() override;
    void storer(QOROStream& out) const override;

    SubColumn* clone() const override { return new (std::nothrow) PaintSubColumn(*this); }
    void set_parent(SubColumn* column) override;
    int type_code() const override { return kTypeCode; }
    KeyCell* new_key_cell(int id) override;

    // The stored paint and order shown at the frame, or null.
    PaintFrame* paint_at(int frame);
    PaintLabelOrdering* ordering_at(int frame);
    int interpolation_mode() const { return mode_; }
    void set_interpolation_mode(int mode);
    void relink_all();
    PaintTable* table() const { return table_.get(); }

private:
    std::unique_ptr<PaintTable> table_;
    int mode_ = 1;
};

class PaintKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(PaintKeyCell)
public:
    // Interpolating, with a fairing timing curve.
    explicit PaintKeyCell(SubColumn* subcolumn = nullptr, int id = -1, int frame = -1);
    PaintKeyCell(const PaintKeyCell& other) = default;
    explicit PaintKeyCell(QORIStream& in) : KeyCell(in) {}
    BaseCell* clone() const override { return new (std::nothrow) PaintKeyCell(*this); }
    CellData* make_data() override;
    int type_code() const override { return PaintSubColumn::kTypeCode; }
    BaseCell* make_inbetween(int k) override;
    void relink(PaintSubColumn* sub);
};

class PaintInbetweenCell : public InbetweenCell {
public:
    PaintInbetweenCell(KeyCell* key, int k) : InbetweenCell(key, k) {}
    PaintInbetweenCell(const PaintInbetweenCell&) = default;
    BaseCell* clone() const override { return new (std::nothrow) PaintInbetweenCell(*this); }
    CellData* make_data() override;
};

class PaintCellData : public CellData {
    QOR_DECLARE_CLASS(PaintCellData)
public:
    PaintCellData(BaseCell* owner, PaintTable* table);
    // A copy of the paint with its labels, and the order rebuilt on it.
    PaintCellData(const PaintCellData& other);
    explicit PaintCellData(QORIStream& in);
    ~PaintCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new (std::nothrow) PaintCellData(*this); }

    PaintFrame* paint() const { return paint_.get(); }
    PaintLabelOrdering* ordering() const { return ordering_.get(); }
    void relink(PaintTable* table);
    // Editing by the tools, each followed by the cell's change notification.
    void set_ordering(PaintLabelOrdering* ordering);
    void replace_paint(SetPaintOb* old_d, SetPaintOb* new_d);
    SetPaintOb* find_paint(const SetPaintOb* d) const;

private:
    PaintCellData() = default;
    void notify();

    std::unique_ptr<PaintLabelOrdering> ordering_;  // declared first: the paint goes first
    std::unique_ptr<PaintFrame> paint_;
    std::unique_ptr<PaintLabelOrdering> retired_;   // replaced orderings the tools may still watch
};
