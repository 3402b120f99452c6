#include "PixOpChromaKey.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ProgramError.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"

namespace {
constexpr const char* kSource = "\\kaldra_plugins\\filters\\lib\\src\\PixOpChromaKey";
constexpr int kUnsupportedLine = 76;
}  // namespace

template <class T>
void PixOpChromaKey::key_row(T* p, int width, double full) const {
    const double kr = key_.red(), kg = key_.green(), kb = key_.blue();
    // Far pixels are told apart in the premultiplied domain, without a
    // division or root; the margin leaves the boundary to the exact test.
    const double reject = tolerance_ > 0.0 ? 3.0 * tolerance_ * tolerance_ * (1.0 + 1e-9) : 0.0;
    for (int x = 0; x < width; ++x, p += 4) {
        const double a = p[3];
        if (a == 0) continue;
        const double er = p[0] - kr * a, eg = p[1] - kg * a, eb = p[2] - kb * a;
        if (er * er + eg * eg + eb * eb >= reject * a * a) continue;
        double r = p[0] / a, g = p[1] / a, b = p[2] / a;
        const double d = std::sqrt(((r - kr) * (r - kr) + (g - kg) * (g - kg) + (b - kb) * (b - kb)) / 3.0);
        if (!(d < tolerance_)) continue;
        double f = 0.0;
        if (d >= inner_) {
            // inner < tolerance here, so the band has a width.
            const double t = (d - inner_) / (tolerance_ - inner_);
            f = (a / full) * t;
            r = std::max(0.0, r - kr * (1.0 - t));
            g = std::max(0.0, g - kg * (1.0 - t));
            b = std::max(0.0, b - kb * (1.0 - t));
        }
        const double na = f * full;
        p[0] = static_cast<T>(std::lround(na * r));
        p[1] = static_cast<T>(std::lround(na * g));
        p[2] = static_cast<T>(std::lround(na * b));
        p[3] = static_cast<T>(std::lround(na));
    }
}

void PixOpChromaKey::apply(QORPixmap* pixmap, ProgressMonitor* cancel) const {
    if (pixmap == nullptr || !pixmap->ensure_loaded() || pixmap->data() == nullptr) return;
    const int bits = pixmap->bits_per_sample();
    if (pixmap->samples_per_pixel() != 4 || (bits != 8 && bits != 16) || pixmap->type() == QORPixmap::ABGR8 ||
        pixmap->type() == QORPixmap::ABGR16) {
        program_error_stream(kSource, kUnsupportedLine) << "Unsupported image type.\n";
        return;
    }
    for (int y = 0; y < pixmap->height(); ++y) {
        if (cancel != nullptr && cancel->poll(0)) return;
        if (bits == 8) {
            key_row(pixmap->row(y), pixmap->width(), 255.0);
        } else {
            key_row(reinterpret_cast<uint16_t*>(pixmap->row(y)), pixmap->width(), 65535.0);
        }
    }
}
