/*
 * Drives one imager row by row, optionally rendering a larger image whose border is cut away, and
 * lets one driver's picture appear inside another's. The constructor picks an AAImager or a
 * SpanImager and sizes it with the border; set_view shifts the view by the same border. A driver
 * given to add_driver becomes a primitive of this imager, and stepping it draws into the parent's
 * current row, directly or through a row from its own source. Rows have to be asked for from the
 * top down.
 */
#include "ImagerDriver.h"
#include <algorithm>

#include "AAImager.h"
#include "PixelRows.h"
#include "SpanImager.h"

namespace {
// The nested driver's primitive: first row 0, never culled, stepped by the driver.
class DriverPrimitive : public ImagePrimitive {
public:
    explicit DriverPrimitive(std::unique_ptr<ImagerDriver> d) : driver_(std::move(d)) {}
    int kind() const override { return kExternalScanner; }
    int first_row() const override { return 0; }
    bool step_self() override { return driver_->step(); }

private:
    std::unique_ptr<ImagerDriver> driver_;
};
}  // namespace

ImagerDriver::ImagerDriver(const ImagerSettings& settings, double f) : settings_(settings) {
    width_ = settings.width;
    height_ = settings.height;
    border_x_ = static_cast<int>(settings.width * f);
    border_y_ = static_cast<int>(settings.height * f);
    if (border_x_ < 0) border_x_ = 0;
    if (border_y_ < 0) border_y_ = 0;
    bordered_ = border_x_ > 0 || border_y_ > 0;
    // width_ and height_ keep the size without the border, and settings_ grows on both sides
    // before the imager is made from it. A width of 100 with f = 0.25 gives a border of 25 and an
    // imager 150 wide.
    settings_.width += 2 * border_x_;
    settings_.height += 2 * border_y_;
    std::unique_ptr<ListImager> imager;
    if (settings_.anti_alias)
        imager = std::make_unique<AAImager>(&settings_);
    else
        imager = std::make_unique<SpanImager>(&settings_);
    list_ = imager.get();
    // Unbordered, with no monitor to tell of rows.
    list_->set_plain_rows(!bordered_ && !settings.monitor);
    imager_ = std::move(imager);
}

ImagerDriver::~ImagerDriver() = default;

bool ImagerDriver::step() {
    if (!parent_) return true;
    // With no row source the driver draws straight over what the parent's row already holds; with
    // one, its finished row is composited onto the parent instead.
    if (!row_source_) {
        if (parent_->output_row()) render_row(*parent_->output_row());
        return true;
    }
    QORPixelRow* row = row_source_->row_for(parent_->current_row());
    if (row && render_row(*row)) parent_->image_row_span(0, static_cast<int>(row->width()), *row);
    return true;
}

void ImagerDriver::add_driver(std::unique_ptr<ImagerDriver> driver) {
    if (!driver) return;
    driver->parent_ = imager_.get();
    imager_->add_primitive(new DriverPrimitive(std::move(driver)));
}

bool ImagerDriver::render_row_through(QORPixelRow& row) {
    if (settings_.monitor) settings_.monitor->row_done();
    if (!bordered_) {
        drew_ = imager_->render_row(row);
        return true;
    }
    render_bordered_row(row);
    return true;
}

void ImagerDriver::render_bordered_row(QORPixelRow& row) {
    if (!scratch_) {
        scratch_ = imager_->make_row(settings_.width);
        if (!scratch_) return;
        // The rows above the visible image are rendered once and dropped, so that the next row the
        // imager gives is the first visible one.
        for (int i = 0; i < border_y_; ++i) {
            scratch_->set_premultiplied(false);
            scratch_->clear();
            imager_->render_row(*scratch_);
        }
    }
    scratch_->set_premultiplied(false);
    scratch_->clear();
    drew_ = imager_->render_row(*scratch_);
    const uint32_t w = std::min<uint32_t>(row.width(), static_cast<uint32_t>(width_));
    if (row.row_type() == scratch_->row_type()) {
        // Same layout: the columns from the border on, byte for byte.
        std::unique_ptr<QORPixelRow> view(new_pixelrow_span(*scratch_, uint32_t(border_x_), uint32_t(border_x_) + w));
        if (view) row.copy_span(0, w, *view);
    }
}

void ImagerDriver::fit_view(const QORRectangle& r) {
    double w = r.width(), h = r.height();
    const double W = width_, H = height_, a = settings_.pixel_aspect;
    if (w <= 0 || W <= 0 || H <= 0 || a <= 0) return;
    // hb is the height that w spans at the image's shape. With W = 200, H = 100, a = 1 and a 100
    // by 100 rectangle, hb is 50, so w grows to 200 and hp becomes 100: the whole rectangle fits,
    // centred.
    const double hb = w * H / (W * a);
    if (h > hb) w = w * h / hb;
    const double hp = w * H / (W * a);
    const double cx = 0.5 * (r.min_x() + r.max_x()), cy = 0.5 * (r.min_y() + r.max_y());
    const double left = cx - w / 2, top = cy + hp / 2;
    set_view(Matrix33(W / w, 0, -W / w * left, 0, -H / hp, H / hp * top, 0, 0, 1));
}

void ImagerDriver::set_view(const Matrix33& m) {
    if (!bordered_) {
        imager_->set_view_matrix(m);
        return;
    }
    Matrix33 t;
    t.set_translation(Vector2(border_x_, border_y_));
    imager_->set_view_matrix(multiply(t, m));
}

bool ImagerDriver::is_stopped() const { return settings_.monitor && settings_.monitor->should_stop(); }
