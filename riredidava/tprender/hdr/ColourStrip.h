// The coverage of one colour code in the rows a line effect is working on: a
// ring of 2r + 1 rows convolved horizontally as runs arrive and vertically
// when a row is complete.
#pragma once
#include <cstdint>
#include <vector>

#include "LineKernels.h"
#include "QORObject.h"
#include "RowAccumulator.h"

class ColourStrip : public QORObject {
public:
    ColourStrip(int code, const SincKernel& kernel, int width);
    ~ColourStrip() override;
    int code() const { return code_; }
    void advance();
    void vertical_convolution();
    const RowAccumulator& output() const { return output_; }
    RowAccumulator& current() { return ring_[static_cast<std::size_t>(pos_)]; }
    // Run [a, a + n) of full coverage on the current row.
    void add_constant_run(int a, int n, BoxKernelCache& boxes);
    // n coverage bytes from a, each through the clamp table when given.
    void add_grey_run(int a, const std::uint8_t* greys, int n, const std::uint8_t* clamps,
                      const ScaledKernelTable& table);

private:
    std::uint16_t code_;
    const SincKernel& kernel_;
    int size_;
    std::vector<RowAccumulator> ring_;
    int pos_ = 0;
    RowAccumulator output_, scratch_;
};
