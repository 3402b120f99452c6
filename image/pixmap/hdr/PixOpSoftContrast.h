// A contrast curve through a table: a straight middle part steeper than 1, with
// soft cosine knees at both ends so the curve meets black and white with zero
// slope and stays smooth (the contrast effect's "Width" and "Bias").
#pragma once
#include "PixOpLookup.h"

class PixOpSoftContrast : public PixOpLookup {
public:
    // lower and upper: the shares of the range given to the lower and the upper
    // knee. When they add up to more than 1 the curve is the identity; values
    // below 0 count as 0.
    PixOpSoftContrast(double lower, double upper) : lower_(lower), upper_(upper) {}
    PixOp* copy() const override;

    double lower() const { return lower_; }
    double upper() const { return upper_; }

protected:
    void build_table8(uint8_t* table) override;
    void build_table16(uint16_t* table) override;

private:
    double lower_;
    double upper_;
};
