// The curve track of a vector level: key cells hold one drawing's curves each,
// in-between cells the curves in-betweened from the two keys around them, and
// the track's curve table gives a curve, knot or bead one number in every
// drawing.
#pragma once
#include <memory>
#include <new>

#include "CellData.h"
#include "KeyCell.h"
#include "SubColumn.h"

class FrameSet;
class SetSquidge;
class SquidgeTable;

class CurveSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(CurveSubColumn)
public:
    static constexpr int kTypeCode = 15;

    CurveSubColumn();
    // A new, empty table: the cells link to it when the copy gets its column.
    CurveSubColumn(const CurveSubColumn& other);
    explicit CurveSubColumn(QORIStream& in);
    ~CurveSubColumn() override;

    SubColumn* clone() const override { return new (std::nothrow) CurveSubColumn(*this); }
    void set_parent(SubColumn* column) override;
    int type_code() const override { return kTypeCode; }
    KeyCell* new_key_cell(int id) override;

    // The curves shown at the frame (stored, not a copy), linked to this
    // track's table; null for none.
    FrameSet* frame_set_at(int frame);
    // Links every key's curves to this track's table.
    void relink_all();
    SquidgeTable* table() const { return table_.get(); }

private:
    std::unique_ptr<SquidgeTable> table_;
};

class CurveKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(CurveKeyCell)
public:
    explicit CurveKeyCell(SubColumn* subcolumn = nullptr, int id = -1, int frame = -1)
        : KeyCell(subcolumn, frame, id) {}
    CurveKeyCell(const CurveKeyCell& other) = default;
    explicit CurveKeyCell(QORIStream& in) : KeyCell(in) {}
    BaseCell* clone() const override { return new (std::nothrow) CurveKeyCell(*this); }
    CellData* make_data() override;
    int type_code() const override { return CurveSubColumn::kTypeCode; }
    BaseCell* make_inbetween(int k) override;
    void relink(CurveSubColumn* sub);
};

class CurveInbetweenCell : public InbetweenCell {
public:
    CurveInbetweenCell(KeyCell* key, int k) : InbetweenCell(key, k) {}
    CurveInbetweenCell(const CurveInbetweenCell&) = default;
    BaseCell* clone() const override { return new (std::nothrow) CurveInbetweenCell(*this); }
    // The earlier key's curves in-betweened towards the next key's; none
    // when either key has no drawing.
    CellData* make_data() override;
};

class CurveCellData : public CellData {
    QOR_DECLARE_CLASS(CurveCellData)
public:
    explicit CurveCellData(BaseCell* owner = nullptr, FrameSet* set = nullptr);
    CurveCellData(const CurveCellData& other);
    explicit CurveCellData(QORIStream& in);
    ~CurveCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new (std::nothrow) CurveCellData(*this); }

    FrameSet* frame_set() const { return set_.get(); }
    void relink(SquidgeTable* table);
    // Puts new_curve in old's place in the drawing and tells the sheet.
    bool replace_squidge(SetSquidge* old_curve, SetSquidge* new_curve);

private:
    std::unique_ptr<FrameSet> set_;
};
