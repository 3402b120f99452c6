#include "Imager.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

ListImager::~ListImager() { clear_primitives(); }

void ListImager::clear_primitives() {
    started_.clear();
    pending_.clear();
    pending_next_ = 0;
    pending_sorted_ = true;
    have_insert_ = false;
}

double ListImager::key_after(double k) const {
    double next = k + 1.0;
    for (size_t i = pending_next_; i < pending_.size(); ++i)
        if (pending_[i].key > k) next = std::min(next, pending_[i].key);
    for (auto it = started_.begin(); it != started_.end(); ++it)
        if (it->key > k) {
            next = std::min(next, it->key);
            break;
        }
    return next;
}

void ListImager::add_primitive(ImagePrimitive* p) {
    if (!p) return;
    std::unique_ptr<ImagePrimitive> owned(p);
    if (p->is_culled(*this)) return;
    const int k = p->kind();
    if (k >= kStrokePiece0 && k <= kStrokePiece2) {
        p->decompose(*this);
        return;
    }
    double key;
    if (have_insert_) {
        key = 0.5 * (insert_key_ + key_after(insert_key_));
        insert_key_ = key;
    } else {
        key = last_key_ + 1.0;
    }
    last_key_ = std::max(last_key_, key);
    const int f = p->first_row();
    if (in_walk_ && f <= row_) {
        // The walk in progress reaches it after the primitive being stepped.
        auto at = std::next(walking_);
        while (at != started_.end() && at->key < key) ++at;
        started_.insert(at, Entry{key, f, std::move(owned)});
        return;
    }
    pending_.push_back(Entry{key, f, std::move(owned)});
    pending_sorted_ = false;
}

void ListImager::start_pending() {
    if (!pending_sorted_) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_next_));
        pending_next_ = 0;
        std::sort(pending_.begin(), pending_.end(), [](const Entry& a, const Entry& b) {
            return a.first_row != b.first_row ? a.first_row < b.first_row : a.key < b.key;
        });
        pending_sorted_ = true;
    }
    if (pending_next_ == pending_.size() || pending_[pending_next_].first_row > row_) return;
    const size_t from = pending_next_;
    while (pending_next_ < pending_.size() && pending_[pending_next_].first_row <= row_) ++pending_next_;
    std::sort(pending_.begin() + static_cast<std::ptrdiff_t>(from), pending_.begin() + static_cast<std::ptrdiff_t>(pending_next_),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    auto at = started_.begin();
    for (size_t i = from; i < pending_next_; ++i) {
        while (at != started_.end() && at->key < pending_[i].key) ++at;
        started_.insert(at, std::move(pending_[i]));
    }
    if (pending_next_ == pending_.size()) {
        pending_.clear();
        pending_next_ = 0;
    }
}

void ListImager::make_early_scanners() {
    start_pending();
    for (auto it = started_.begin(); it != started_.end();) {
        if (it->first_row < 0) {
            insert_key_ = it->key;
            have_insert_ = true;
            if (!make_scanner(*it->p)) {
                it = started_.erase(it);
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
    return true;
}

bool ListImager::walk_row() {
    start_pending();
    bool stepped = false;
    in_walk_ = true;
    for (auto it = started_.begin(); it != started_.end();) {
        walking_ = it;
        ImagePrimitive& p = *it->p;
        const int f = it->first_row;
        if (f == row_ && !p.scanner && p.kind() != kExternalScanner) {
            insert_key_ = it->key;
            have_insert_ = true;
            if (!make_scanner(p)) {
                it = started_.erase(it);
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
        it = more ? std::next(it) : started_.erase(it);
    }
    in_walk_ = false;
    have_insert_ = false;
    return stepped;
}
