// The values of the cells of numeric tracks: one to n numbers per cell. Labels
// are not used; values set on a key's data are kept inside the track's limits.
#pragma once
#include "CellData.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "Vector.h"

class BaseNumericCellData : public CellData {
    QOR_DECLARE_CLASS(BaseNumericCellData)
public:
    explicit BaseNumericCellData(BaseCell* owner = nullptr) : CellData(owner) {}
    BaseNumericCellData(const BaseNumericCellData& other) = default;
    explicit BaseNumericCellData(QORIStream& in) : CellData(in) {}
    ~BaseNumericCellData() override;

    const QORString* label() const override { return nullptr; }
    void set_label(const QORString&) override {}

    virtual Vector value_vector() const = 0;
    virtual double component(int i) const = 0;
    virtual void set_component(int i, double v);
    virtual int count() const = 0;

    // Brings v into the track's limits of component i; true when it was inside.
    bool clamp(double& v, int i) const;
    void set_values(const Vector& values);
    // Stores without limits or change marking: for values made, not typed.
    virtual void store_component(int i, double v) = 0;
};

class Numeric1CellData : public BaseNumericCellData {
    QOR_DECLARE_CLASS(Numeric1CellData)
public:
    explicit Numeric1CellData(BaseCell* owner = nullptr, double v = 0.0) : BaseNumericCellData(owner), value_(v) {}
    Numeric1CellData(const Numeric1CellData& other) = default;
    explicit Numeric1CellData(QORIStream& in);
    ~Numeric1CellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new Numeric1CellData(*this); }
    Vector value_vector() const override { return Vector(1, value_); }
    double component(int) const override { return value_; }
    int count() const override { return 1; }

    void store_component(int, double v) override { value_ = v; }

private:
    double value_;
};

// Two, three or four numbers held in a fixed vector type.
template <typename V, int N>
class NumericFixedCellData : public BaseNumericCellData {
public:
    explicit NumericFixedCellData(BaseCell* owner = nullptr) : BaseNumericCellData(owner) {}
    NumericFixedCellData(const NumericFixedCellData& other) = default;
    explicit NumericFixedCellData(QORIStream& in) : BaseNumericCellData(in) {
        if (in.error() != 0) return;
        values_.~V();
        ::new (static_cast<void*>(&values_)) V(in);
    }
    void storer(QOROStream& out) const override {
        BaseNumericCellData::storer(out);
        out.store(values_);
    }
    Vector value_vector() const override { return Vector(values_); }
    double component(int i) const override { return values_.value(i); }
    int count() const override { return N; }
    const V& values() const { return values_; }

    void store_component(int i, double v) override { values_.elem(i) = v; }

private:
    V values_;
};

class Numeric2CellData : public NumericFixedCellData<Vector2, 2> {
    QOR_DECLARE_CLASS(Numeric2CellData)
public:
    using NumericFixedCellData::NumericFixedCellData;
    Numeric2CellData(const Numeric2CellData& other) = default;
    ~Numeric2CellData() override;
    CellData* clone() const override { return new Numeric2CellData(*this); }
};

class Numeric3CellData : public NumericFixedCellData<Vector3, 3> {
    QOR_DECLARE_CLASS(Numeric3CellData)
public:
    using NumericFixedCellData::NumericFixedCellData;
    Numeric3CellData(const Numeric3CellData& other) = default;
    ~Numeric3CellData() override;
    CellData* clone() const override { return new Numeric3CellData(*this); }
};

class Numeric4CellData : public NumericFixedCellData<Vector4, 4> {
    QOR_DECLARE_CLASS(Numeric4CellData)
public:
    using NumericFixedCellData::NumericFixedCellData;
    Numeric4CellData(const Numeric4CellData& other) = default;
    ~Numeric4CellData() override;
    CellData* clone() const override { return new Numeric4CellData(*this); }
};

class NumericNCellData : public BaseNumericCellData {
    QOR_DECLARE_CLASS(NumericNCellData)
public:
    NumericNCellData(BaseCell* owner, int n) : BaseNumericCellData(owner), values_(n) {}
    NumericNCellData(const NumericNCellData& other) = default;
    explicit NumericNCellData(QORIStream& in);
    ~NumericNCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new NumericNCellData(*this); }
    Vector value_vector() const override { return values_; }
    double component(int i) const override { return values_.value(i); }
    // The owning track's component count; the held count when there is none.
    int count() const override;

    void store_component(int i, double v) override { values_.elem(i) = v; }

private:
    Vector values_;
};

// The data class for n components, owned by the cell.
BaseNumericCellData* make_numeric_cell_data(BaseCell* owner, int n);
