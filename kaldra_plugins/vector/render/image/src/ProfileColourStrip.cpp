/*
 * Paints a colour profile as a horizontal strip and maps points and dropped colours back to the
 * profile. One row of pixels is worked out from the profile's regions and copied down a bitmap,
 * which is kept between draws. Drawing discards the bitmap when the size or the editor's active
 * state has changed. It does not compare the profile itself, so a changed profile needs
 * drop_bitmap() first.
 */
#include "ProfileColourStrip.h"

#include <cmath>
#include <cstring>

#include "QORPixmap.h"

namespace {

// Values outside 0 to 1 are clamped, since profile colours may lie beyond it. Others are rounded:
// 0.5 * 255 = 127.5 gives 128.
unsigned char to_byte(double v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    return static_cast<unsigned char>(std::lround(v * 255));
}

// Columns outside the row are ignored, so the caller need not guard a region that ends at the
// right edge.
void put(unsigned char* row, int column, int width, const ColourValue& c) {
    if (column < 0 || column >= width) return;
    unsigned char* px = row + static_cast<size_t>(column) * 3;
    px[0] = to_byte(c.red);
    px[1] = to_byte(c.green);
    px[2] = to_byte(c.blue);
}

}  // namespace

ProfileColourStrip::ProfileColourStrip(const QORRectangle& rect, ProfileEditor* editor) : rect_(rect), editor_(editor) {
    seen_active_ = editor_ != nullptr && editor_->active();
}

ProfileColourStrip::~ProfileColourStrip() = default;

void ProfileColourStrip::drop_bitmap() { bitmap_.reset(); }

// Gives null for an empty size or when the pixmap has no data.
std::unique_ptr<QORPixmap> ProfileColourStrip::build_bitmap(const ColourLProfile& p, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto pm = std::make_unique<QORPixmap>(width, height, 3u, 8, nullptr, false);
    if (pm->data() == nullptr) return nullptr;
    unsigned char* row = pm->data();
    const unsigned char grey = to_byte(0.666);
    // Columns that no region reaches stay this grey.
    std::memset(row, grey, static_cast<size_t>(width) * 3);
    int c = 0, e = 0;
    for (int j = 0; j < p.count(); ++j) {
        // The column where region j ends, rounded to the nearest; e is where the previous one
        // ended. With width 100 and a breakpoint of 0.3 this is 30.
        const int o = static_cast<int>(std::floor(p.breakpoint(j + 1) * width + 0.5));
        const ColourRegion& r = p.region_ref(j);
        if (o > e + 1) {
            const ColourValue start = r.start_value(), end = r.end_value();
            // One less than the number of columns, so the last one reaches the end colour exactly.
            // From e = 0 to o = 30, k runs 0 to 29 and n is 29. The test above keeps n at 1 or
            // more.
            const double n = o - e - 1;
            for (int k = 0; c < o; ++c, ++k) {
                const double t = k / n;
                put(row, c, width,
                    ColourValue(start.red + t * (end.red - start.red), start.green + t * (end.green - start.green),
                                start.blue + t * (end.blue - start.blue)));
            }
            c = o;
        } else {
            // A region of one column or none shows its end colour. With no width, c stays put and
            // the next region paints over that column.
            put(row, c, width, r.end_value());
            if (e < o) ++c;
        }
        e = o;
    }
    // The stride comes from the pixmap because a row may be longer than width * 3.
    for (int y = 1; y < height; ++y)
        std::memcpy(pm->data() + static_cast<size_t>(y) * pm->bytes_per_row(), row, static_cast<size_t>(width) * 3);
    return pm;
}

// The bitmap is rebuilt only if one of the checks below dropped it.
void ProfileColourStrip::draw(StripCanvas& canvas) {
    const bool active = editor_ != nullptr && editor_->active();
    if (active != seen_active_) bitmap_.reset();
    seen_active_ = active;
    const int w = static_cast<int>(rect_.width()), h = static_cast<int>(rect_.height());
    if (w <= 0 || h <= 0) return;
    if (bitmap_ != nullptr && (bitmap_->width() != w || bitmap_->height() != h)) bitmap_.reset();
    ColourLProfile* p = editor_ != nullptr ? editor_->colour_profile() : nullptr;
    if (bitmap_ == nullptr && p != nullptr) bitmap_ = build_bitmap(*p, w, h);
    if (bitmap_ != nullptr) canvas.draw_pixmap(*bitmap_, rect_.inq_min().x, rect_.inq_min().y);
}

// Turns x into a fraction of the strip's width, so 25 units into a width of 100 looks up 0.25.
// Without a profile or a width the answer is region 0.
int ProfileColourStrip::region_at(const Vector2& point) const {
    ColourLProfile* p = editor_ != nullptr ? editor_->colour_profile() : nullptr;
    if (p == nullptr || rect_.width() == 0) return 0;
    return p->find_segment((point.x - rect_.inq_min().x) / rect_.width());
}

// Replaces the entire profile with the one colour, whichever region was hit. The editor is told of
// the change before it is asked to redraw.
void ProfileColourStrip::drop_colour(const ColourValue& c) {
    ColourLProfile* p = editor_ != nullptr ? editor_->colour_profile() : nullptr;
    if (p == nullptr) return;
    *p = ColourLProfile(ColourValue(c.red, c.green, c.blue));
    editor_->profile_changed();
    editor_->redraw();
}
