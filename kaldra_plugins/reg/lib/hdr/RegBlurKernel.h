// The masked blur of painted drawings: a separable sinc-lobe blur that, near
// the registration lines of a 1-bit matte, is redone with a kernel cut along
// rays at the first matte pixel, so that colour does not cross the lines.
#pragma once
#include <cstdint>
#include <vector>

class MaskDGImage;
class ProgressMonitor;
class QORPixmap;

class RegBlurKernel {
public:
    static constexpr std::uint32_t kOne = 32768;  // 1.0 in Q15

    // Radii and ramp are rounded up (radii to at most 1024 pixels); a ramp of
    // F fades over F entries.
    RegBlurKernel(double rx, double ry, double ramp);

    // A new 8-bit RGBA pixmap (the caller's): the image blurred without
    // crossing the matte's set pixels. The matte has the image's size (a matte
    // of another size cuts nothing). The abort test is polled before each row;
    // after an abort the result holds the rows done. Null when the image is
    // not 8-bit RGBA or memory runs out.
    QORPixmap* apply(QORPixmap& image, const MaskDGImage& matte, ProgressMonitor* abort) const;

    // The separable pass alone, from the source into the destination (same
    // size, 4 samples of 8 bits, rows packed). False when aborted: the rows
    // not made by then are the source's.
    bool separable_pass(const std::uint8_t* src, std::uint8_t* dst, int w, int h, ProgressMonitor* abort) const;

    int rx() const { return rx_; }
    int ry() const { return ry_; }
    int fade_count() const { return fade_; }
    int size() const { return size_; }
    std::uint32_t weight(int dx, int dy) const { return weights_[index(dx, dy)]; }
    const std::vector<std::uint32_t>& x_weights() const { return xw_; }
    const std::vector<std::uint32_t>& y_weights() const { return yw_; }

    // The kernel cut around (x, y) of a w x h image by the matte bits
    // (rows of row_bytes, most significant bit first), then normalised.
    void cut(int x, int y, int w, int h, const std::uint8_t* bits, int row_bytes);

private:
    int index(int dx, int dy) const { return (ry_ + dy) * (2 * rx_ + 1) + rx_ + dx; }
    void normalise();
    void trace_ray(int cx, int cy, int x, int y, int w, int h, const std::uint8_t* bits, int row_bytes,
                   std::vector<std::uint8_t>& visited);
    // The convolution with this kernel at (x, y), one pixel of 4 samples.
    void convolve_at(const std::uint8_t* src, int w, int h, int x, int y, std::uint8_t* out) const;
    // One row across: every pixel of the destination row written.
    void horizontal_row(const std::uint8_t* src, std::uint8_t* dst, int w, bool interior,
                        std::vector<std::uint8_t>& change) const;

    int rx_ = 0;
    int ry_ = 0;
    int fade_ = 0;
    int size_ = 1;
    std::vector<std::uint32_t> weights_;
    std::vector<std::uint32_t> xw_;
    std::vector<std::uint32_t> yw_;
};

// The count-based renormalisation of an edge sum: acc x n / (n - k) >> 15 in
// 64 bits, clamped to a byte.
std::uint8_t reg_blur_renormalised(std::uint64_t acc, int n, int k);
