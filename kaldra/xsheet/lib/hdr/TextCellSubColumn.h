// Text tracks: a text per key cell, held for the key's exposure. The text is
// the label of the key's cell data.
#pragma once
#include "KeyCell.h"
#include "SubColumn.h"

class TextCellSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(TextCellSubColumn)
public:
    TextCellSubColumn() = default;
    TextCellSubColumn(const TextCellSubColumn& other) = default;
    explicit TextCellSubColumn(QORIStream& in) : SubColumn(in) {}
    ~TextCellSubColumn() override;
    SubColumn* clone() const override { return new TextCellSubColumn(*this); }
    int type_code() const override { return 9; }
    KeyCell* new_key_cell(int id) override;
};

class TextKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(TextKeyCell)
public:
    explicit TextKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0) : KeyCell(track, frame, id) {}
    TextKeyCell(const TextKeyCell& other) = default;
    explicit TextKeyCell(QORIStream& in) : KeyCell(in) {}
    ~TextKeyCell() override;
    BaseCell* clone() const override { return new TextKeyCell(*this); }
    int type_code() const override { return 9; }
};
