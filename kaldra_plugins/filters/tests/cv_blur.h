// An independent sinc blur for the filter tests: OpenCV's separable filter in
// floating point, with the same taps and a zero border, over a rectangle of a
// pixmap's samples as they are stored (RGBA, 8 or 16 bits). Without OpenCV
// the tests that need it skip.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "IntRect.h"
#include "QORPixmap.h"
#include "SincBlur.h"

#if KALDRA_TEST_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace cv_blur {

#if KALDRA_TEST_OPENCV
inline bool available() { return true; }
#else
inline bool available() { return false; }
#endif

// The rectangle (source pixels, y up from the bottom row; pixels outside the
// source are zero) blurred by the radii, rounded to the source's depth. Null
// without OpenCV.
inline std::unique_ptr<QORPixmap> blurred(const QORPixmap& src, double rx, double ry, const IntRect& rect) {
#if KALDRA_TEST_OPENCV
    const std::vector<uint16_t> kx = SincBlur::kernel(rx), ky = SincBlur::kernel(ry);
    const int hx = int(kx.size() / 2), hy = int(ky.size() / 2), w = rect.width(), h = rect.height();
    const bool sixteen = src.bits_per_sample() == 16;
    // The rectangle with the kernels' reach around it, the source placed in it.
    cv::Mat padded(h + 2 * hy, w + 2 * hx, CV_32FC4, cv::Scalar::all(0));
    const int top = src.height() - rect.max_y() - hy;
    for (int j = 0; j < padded.rows; ++j) {
        const int sy = top + j;
        if (sy < 0 || sy >= src.height()) continue;
        for (int i = 0; i < padded.cols; ++i) {
            const int sx = rect.min_x() - hx + i;
            if (sx < 0 || sx >= src.width()) continue;
            for (int c = 0; c < 4; ++c)
                padded.at<cv::Vec4f>(j, i)[c] = sixteen ? float(reinterpret_cast<const uint16_t*>(src.row(sy))[sx * 4 + c])
                                                        : float(src.row(sy)[sx * 4 + c]);
        }
    }
    cv::Mat kernel_x(1, int(kx.size()), CV_32F), kernel_y(1, int(ky.size()), CV_32F);
    for (size_t i = 0; i < kx.size(); ++i) kernel_x.at<float>(0, int(i)) = float(kx[i]) / 32768.0f;
    for (size_t i = 0; i < ky.size(); ++i) kernel_y.at<float>(0, int(i)) = float(ky[i]) / 32768.0f;
    cv::Mat out;
    cv::sepFilter2D(padded, out, CV_32F, kernel_x, kernel_y, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
    auto result = std::make_unique<QORPixmap>(w, h, sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    const double top_value = sixteen ? 65535.0 : 255.0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < 4; ++c) {
                double v = double(out.at<cv::Vec4f>(j + hy, i + hx)[c]) + 0.5;
                v = v < 0 ? 0 : (v > top_value ? top_value : v);
                if (sixteen)
                    reinterpret_cast<uint16_t*>(result->row(j))[i * 4 + c] = static_cast<uint16_t>(v);
                else
                    result->row(j)[i * 4 + c] = static_cast<uint8_t>(v);
            }
    return result;
#else
    (void)src, (void)rx, (void)ry, (void)rect;
    return nullptr;
#endif
}

// The largest difference between two RGBA pixmaps' samples of one size and
// depth; -1 when their shapes differ.
inline int largest_difference(const QORPixmap& a, const QORPixmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return -1;
    const bool sixteen = a.bits_per_sample() == 16;
    int most = 0;
    for (int j = 0; j < a.height(); ++j)
        for (int i = 0; i < a.width() * 4; ++i) {
            const int x = sixteen ? reinterpret_cast<const uint16_t*>(a.row(j))[i] : a.row(j)[i];
            const int y = sixteen ? reinterpret_cast<const uint16_t*>(b.row(j))[i] : b.row(j)[i];
            most = std::max(most, x > y ? x - y : y - x);
        }
    return most;
}

}  // namespace cv_blur
