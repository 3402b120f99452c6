// Tone curves applied to every colour sample of 8- and 16-bit pixmaps through a
// table, respecting premultiplied alpha. PixOpLookup owns the tables (built on
// first need, then reused for every pixmap); PixOpGamma raises normalised
// values to a power (colour management and the image readers' gamma use it).
#pragma once
#include <cstdint>
#include <memory>

#include "PixOp.h"

class PixOpLookup : public PixOp {
public:
    PixOpLookup() = default;
    PixOpLookup(const PixOpLookup& other);
    PixOpLookup& operator=(const PixOpLookup&) = delete;
    ~PixOpLookup() override;

    // The table applied in place to the pixels as they are (they must be
    // loaded). False, nothing changed, without pixels, when a table cannot be
    // allocated, or (reported) for sample sizes other than 8 and 16.
    bool apply_in_place(QORPixmap* pixmap) override;

protected:
    // Each fills its table (256 or 65536 entries) once.
    virtual void build_table8(uint8_t* table) = 0;
    virtual void build_table16(uint16_t* table) = 0;

private:
    std::unique_ptr<uint8_t[]> table8_;
    std::unique_ptr<uint16_t[]> table16_;
    // The 8-bit table for premultiplied pixels, by alpha and colour; made from
    // table8_ when the first 8-bit pixmap with alpha comes.
    std::unique_ptr<uint8_t[]> pairs8_;
};

class PixOpGamma : public PixOpLookup {
public:
    explicit PixOpGamma(double exponent) : exponent_(exponent) {}
    PixOp* copy() const override;
    double exponent() const { return exponent_; }

protected:
    void build_table8(uint8_t* table) override;
    void build_table16(uint16_t* table) override;

private:
    double exponent_;
};
