/*
 * Joins a fixed view transform to a drawing surface chosen once, when the bitmap is constructed.
 * Drawing and read-back are passed on to that delegate; if none could be made, the bitmap still
 * maps coordinates but has no painter and no contents. The OpenGL setting is shared by the whole
 * process and guarded by a lock.
 */
#include "OffScreenBitmap.h"

#include <mutex>

#include "OffScreenBitmapGDIDelg_PBC.h"
#include "OffScreenBitmapOpenGLDelg_PBC.h"
#include "Settings.h"

namespace {
std::mutex setting_lock;
bool setting_read = false;
bool setting_value = true;
}  // namespace

OffScreenBitmap::OffScreenBitmap(int width, int height, double scale, double origin_x, double origin_y,
                                 bool uses_opengl)
    : width_(width), height_(height), scale_(scale), origin_x_(origin_x), origin_y_(origin_y),
      uses_opengl_(uses_opengl), delegate_(make_offscreen_delegate(width, height, uses_opengl)) {}

OffScreenBitmap::~OffScreenBitmap() = default;

void OffScreenBitmap::make_current() {
    if (delegate_) delegate_->make_current();
}

QORPixmap* OffScreenBitmap::read_back(uint32_t type) { return delegate_ ? delegate_->read_back(type) : nullptr; }

GraphicCanvasPainter* OffScreenBitmap::inq_painter() { return delegate_ ? delegate_->inq_painter(*this) : nullptr; }

bool OffScreenBitmap::use_buffered_opengl() {
    std::lock_guard<std::mutex> hold(setting_lock);
    if (!setting_read) {
        // Read while the lock is held, so defaults_bool must not come back to this function.
        setting_value = defaults_bool("UseBufferedOpenGL", true);
        setting_read = true;
    }
    return setting_value;
}

void OffScreenBitmap::reset_use_buffered_opengl() {
    std::lock_guard<std::mutex> hold(setting_lock);
    setting_read = false;
}

// scale_ must not be 0. With scale 2 and origin 10, canvas 40 is world 30, and world_to_canvas
// gives 40 again.
void OffScreenBitmap::canvas_to_world(double& x, double& y) const {
    x = x / scale_ + origin_x_;
    y = y / scale_ + origin_y_;
}

void OffScreenBitmap::world_to_canvas(double& x, double& y) const {
    x = (x - origin_x_) * scale_;
    y = (y - origin_y_) * scale_;
}

QORRectangle OffScreenBitmap::inq_world_rect() const {
    double x0 = 0, y0 = 0, x1 = width_, y1 = height_;
    canvas_to_world(x0, y0);
    canvas_to_world(x1, y1);
    return QORRectangle(Vector2(x0, y0), Vector2(x1, y1));
}

OffScreenBitmapDelg_PBC* make_offscreen_delegate(int width, int height, bool uses_opengl) {
    std::unique_ptr<OffScreenBitmapDelg_PBC> made;
    if (uses_opengl && OffScreenBitmap::use_buffered_opengl()) {
        auto with_alpha = std::make_unique<OffScreenBitmapOpenGLDelg_PBC>(width, height, true);
        if (with_alpha->is_valid()) {
            made = std::move(with_alpha);
        } else {
            // The failed delegate is freed before the second is made, so the two never exist
            // together. If the second fails too, the result is null; the raster delegate is not
            // tried.
            with_alpha.reset();
            auto without = std::make_unique<OffScreenBitmapOpenGLDelg_PBC>(width, height, false);
            without->mark_generic();
            made = std::move(without);
        }
    } else {
        made = std::make_unique<OffScreenBitmapGDIDelg_PBC>(width, height);
    }
    if (!made->is_valid()) return nullptr;
    return made.release();
}
