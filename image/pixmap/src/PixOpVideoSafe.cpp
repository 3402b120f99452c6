/*
 * Checks a pixmap pixel by pixel against the NTSC or PAL gamut and rewrites in place those that
 * fail. A failing pixel takes the fixed replacement colour if one is set, else the corrected
 * colour from the same check; the others are not written.
 */
#include "PixOpVideoSafe.h"

#include <cmath>

#include "PixOpPixels.h"
#include "QORColour.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpVideoSafe";
}

bool PixOpVideoSafe::is_video_illegal(const QORColour& colour, int standard, int correction,
                                      QORColour* corrected) {
    // Zero selects NTSC and any other value PAL.
    return tv_gamut_check(colour, standard ? TV_PAL : TV_NTSC, correction != 0, corrected);
}

bool PixOpVideoSafe::apply_in_place(QORPixmap* pixmap) const {
    // Fails without a message here, unlike the layout test below.
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    // get_pixel and put_pixel serve the 8- and 16-bit layouts with alpha last.
    const uint32_t type = pixmap->type();
    if (type == QORPixmap::ABGR8 || type == QORPixmap::ABGR16 || !pixop::rows_hold_pixels(*pixmap)) {
        program_error_stream(kSource, __LINE__) << "Unsupported image type.\n";
        return false;
    }
    for (int y = 0; y < pixmap->height(); ++y) {
        for (int x = 0; x < pixmap->width(); ++x) {
            const QORColour colour = pixmap->get_pixel(x, y);
            QORColour corrected;
            if (!is_video_illegal(colour, standard_, correction_, replacement_ ? nullptr : &corrected)) continue;
            if (replacement_) {
                // The replacement goes in with its own alpha; only the correction path below
                // restores the pixel's.
                pixmap->put_pixel(x, y, *replacement_);
                continue;
            }
            // The correction comes back opaque; the pixel's coverage is not its to
            // change, and premultiplied colour stays within it.
            const double a = colour.alpha();
            // With alpha 0.5, a corrected red of 0.7 becomes 0.5 and one of 0.3 stays.
            corrected.set_rgba(std::fmin(corrected.red(), a), std::fmin(corrected.green(), a),
                               std::fmin(corrected.blue(), a), a, true);
            pixmap->put_pixel(x, y, corrected);
        }
    }
    // Also true when no pixel needed changing.
    return true;
}
