// The exposure-sheet column of a vector level: a plain column holding the
// level's curve and paint tracks.
#pragma once
#include <new>

#include "Column.h"

class VectorColumn : public Column {
    QOR_DECLARE_CLASS(VectorColumn)
public:
    VectorColumn() = default;
    VectorColumn(const VectorColumn& other) = default;
    explicit VectorColumn(QORIStream& in) : Column(in) {}
    SubColumn* clone() const override { return new (std::nothrow) VectorColumn(*this); }
};
