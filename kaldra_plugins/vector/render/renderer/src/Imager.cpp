#include "Imager.h"

#include <cmath>

#include "PixelRows.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "kaldra_plugins/vector/render/renderer/src/Imager";
}

Imager::Imager(const ImagerSettings* settings) : settings_(settings) { set_view_matrix(Matrix33()); }

Imager::~Imager() = default;

void Imager::image_row_span(int, int, QORPixelRow&) { program_error_stream(kSource, 14) << "Program error.\n"; }

bool Imager::render_row(QORPixelRow&) {
    program_error_stream(kSource, 17) << "Program error.\n";
    return false;
}

void Imager::composite_row_span(int, int, QORPixelRow&, int) {
    program_error_stream(kSource, 22) << "Program error.\n";
}

void Imager::set_view_matrix(const Matrix33& m) {
    view_ = m;
    const double d = transform_point(m, Vector2(0, 0)).distance_to(transform_point(m, Vector2(1, 0)));
    units_per_pixel_ = d > 0.0 && std::isfinite(d) ? 1.0 / d : 1.0;
    if (!settings_) {
        visible_ = QORRectangle(Vector2(-1e10, -1e10), Vector2(1e10, 1e10));
        return;
    }
    Matrix33 inverse = m;
    if (!inverse.invert()) {
        // A singular view shows nothing of the paint plane.
        visible_ = QORRectangle();
        return;
    }
    const double w = settings_->width, h = settings_->height;
    visible_ = QORRectangle(transform_point(inverse, Vector2(0, 0)), transform_point(inverse, Vector2(w, 0)),
                            transform_point(inverse, Vector2(0, h)), transform_point(inverse, Vector2(w, h)));
}

std::unique_ptr<QORPixelRow> Imager::make_row(int count) const {
    const int n = count > 0 ? count : width();
    return std::unique_ptr<QORPixelRow>(new_rgba_pixelrow(sixteen_bit() ? 2 : 1, static_cast<uint32_t>(n > 0 ? n : 0)));
}

int Imager::outcode(const Vector2& p) const {
    int code = 0;
    if (p.x < 0) code |= 1;
    if (std::floor(p.x) >= width()) code |= 2;
    if (p.y < 0) code |= 4;
    if (std::floor(p.y) >= height()) code |= 8;
    return code;
}

ListImager::~ListImager() = default;

void ListImager::add_primitive(ImagePrimitive* p) {
    if (!p) return;
    std::unique_ptr<ImagePrimitive> owned(p);
    if (p->is_culled(*this)) return;
    const int k = p->kind();
    if (k >= kStrokePiece0 && k <= kStrokePiece2) {
        p->decompose(*this);
        return;
    }
    if (have_insert_) {
        insert_at_ = list_.insert(std::next(insert_at_), std::move(owned));
    } else {
        list_.push_back(std::move(owned));
    }
}

void ListImager::make_early_scanners() {
    for (auto it = list_.begin(); it != list_.end();) {
        if ((*it)->first_row() < 0) {
            insert_at_ = it;
            have_insert_ = true;
            if (!make_scanner(**it)) {
                if (insert_at_ == it) have_insert_ = false;
                it = list_.erase(it);
                continue;
            }
        }
        ++it;
    }
    have_insert_ = false;
}

bool ListImager::stop_requested() {
    if (!settings_ || !settings_->monitor || !settings_->monitor->should_stop()) return false;
    clear_primitives();
    have_insert_ = false;
    return true;
}

bool ListImager::walk_row() {
    bool stepped = false;
    for (auto it = list_.begin(); it != list_.end();) {
        ImagePrimitive& p = **it;
        const int f = p.first_row();
        if (f > row_) {
            ++it;
            continue;
        }
        if (f == row_ && !p.scanner && p.kind() != kExternalScanner) {
            insert_at_ = it;
            have_insert_ = true;
            if (!make_scanner(p)) {
                if (insert_at_ == it) have_insert_ = false;
                it = list_.erase(it);
                continue;
            }
        }
        bool more;
        if (p.kind() == kExternalScanner) {
            more = p.step_self();
        } else if (p.scanner) {
            more = p.scanner->step();
        } else {
            // Reached below its first row without a scanner: nothing can render it.
            more = false;
        }
        stepped = true;
        if (!more) {
            if (have_insert_ && insert_at_ == it) have_insert_ = false;
            it = list_.erase(it);
        } else {
            ++it;
        }
    }
    have_insert_ = false;
    return stepped;
}
