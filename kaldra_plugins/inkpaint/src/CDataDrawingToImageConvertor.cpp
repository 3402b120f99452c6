#include "CDataDrawingToImageConvertor.h"

#include <cmath>
#include <new>

#include "CDataDrawing.h"
#include "CDataImage.h"
#include "CNodeInkPaint.h"
#include "ColourIndexSet.h"
#include "Drawing.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "LockedDrawing.h"
#include "PaletteLookupTable.h"
#include "ProgressMonitor.h"
#include "ProvidedDrawing.h"
#include "QORPixmap.h"
#include "Rectangle.h"
#include "RenderedDrawing.h"

namespace {

constexpr const char* kRequestLabel = "CDataDrawingToImageConvertor::convert_request_data_from";
constexpr const char* kImmediateLabel = "CDataDrawingToImageConvertor::convert_immediate_data_to";
constexpr const char* kGeneratedLabel = "CDataDrawingToImageConvertor::convert_generated_data_to";
constexpr const char* kDestructorLabel = "CDataDrawingToImageConvertor::~CDataDrawingToImageConvertor";

// A provider lock section for a scope, when asked for one.
class OptionalSection {
public:
    OptionalSection(bool on, const char* label) : label_(on ? label : nullptr) {
        if (label_ != nullptr) drawing_provider_lock(label_);
    }
    ~OptionalSection() {
        if (label_ != nullptr) drawing_provider_unlock(label_);
    }
    OptionalSection(const OptionalSection&) = delete;
    OptionalSection& operator=(const OptionalSection&) = delete;

private:
    const char* label_;
};


bool has_content(const IntRect& r) { return r.width() > 0 && r.height() > 0; }

IntRect enclosing(const Vector2* p, int n) {
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    IntRect r;
    r.set_min_x(static_cast<int>(std::floor(x0)));
    r.set_min_y(static_cast<int>(std::floor(y0)));
    r.set_max_x(static_cast<int>(std::ceil(x1)));
    r.set_max_y(static_cast<int>(std::ceil(y1)));
    return r;
}

// The 2D part has no inverse: the drawing collapses to a line or a point.
bool singular(const Matrix44& m) {
    const double det = m.at(0, 0) * m.at(1, 1) - m.at(0, 1) * m.at(1, 0);
    return !(std::fabs(det) > 1e-12) || !std::isfinite(det);
}

}  // namespace

CDataDrawingToImageConvertor::CDataDrawingToImageConvertor(CNodeOp* context) : context_(context) {}

CDataDrawingToImageConvertor::~CDataDrawingToImageConvertor() {
    if (entry_ >= 0) {
        OptionalSection section(true, kDestructorLabel);
        provider(entry_depth_).release(entry_);
    }
}

DrawingProvider& CDataDrawingToImageConvertor::provider(int depth) const {
    return depth == 16 ? rendered_drawing_provider_16() : rendered_drawing_provider();
}

void CDataDrawingToImageConvertor::set_drawing(int id) {
    if (id == drawing_) return;
    reset();
    drawing_ = id;
}

void CDataDrawingToImageConvertor::set_lookup(PaletteLookupTable* table) { lookup_.reset(table); }

void CDataDrawingToImageConvertor::acquire_entry() {
    int found = -1;
    if (drawing_ >= 0) {
        LockedDrawing d(drawing_);
        if (d.get() != nullptr) found = find_or_add(provider(depth_), drawing_, lookup_.get(), entry_flag_);
    }
    // Each find adds a reference; the one held before, perhaps at the previous
    // depth and so in the other provider, goes.
    if (entry_ >= 0) provider(entry_depth_).release(entry_);
    entry_ = found;
    entry_depth_ = depth_;
}

void CDataDrawingToImageConvertor::reset() {
    if (entry_ >= 0) provider(entry_depth_).release(entry_);
    entry_ = -1;
    previous_depth_ = -1;
    drawing_ = -1;
    lookup_.reset();
}

RenderedDrawing* CDataDrawingToImageConvertor::rendered() {
    return entry_ >= 0 ? rendered_drawing(provider(entry_depth_), entry_) : nullptr;
}

void CDataDrawingToImageConvertor::unlock_rendered() {
    if (entry_ >= 0) provider(entry_depth_).unlock_object(entry_);
}

PaletteLookupTable* CDataDrawingToImageConvertor::lookup_in_use() {
    RenderedDrawing* r = rendered();
    PaletteLookupTable* t = r != nullptr && has_content(r->bounds()) ? r->palettes() : nullptr;
    if (r != nullptr) unlock_rendered();
    return t;
}

void CDataDrawingToImageConvertor::convert_request_data_from(CData& data, CData& requested) {
    OptionalSection section(use_lock_, kRequestLabel);
    data.copy_request_from(requested);
    if (auto* image = dynamic_cast<CDataImageBase*>(&requested)) {
        previous_depth_ = depth_;
        depth_ = image->sixteen_bit() ? 16 : 8;
    }
}

bool CDataDrawingToImageConvertor::map_corners(const Matrix44& transform) {
    if (drawing_ < 0) return false;
    LockedDrawing d(drawing_);
    if (d.get() == nullptr) return false;
    const double w = d.get()->width(), h = d.get()->height();
    const Matrix44 m = multiply(transform, CNodeInkPaint::drawing_matrix(drawing_));
    const Vector2 whole[4] = {{0, h}, {w, h}, {w, 0}, {0, 0}};
    IntRect content(IntVector2(0, 0), IntVector2(static_cast<int>(w), static_cast<int>(h)), 0);
    if (RenderedDrawing* r = rendered()) {
        if (has_content(r->bounds())) content = r->bounds();
        unlock_rendered();
    }
    const Vector2 inner[4] = {{static_cast<double>(content.min_x()), static_cast<double>(content.max_y())},
                              {static_cast<double>(content.max_x()), static_cast<double>(content.max_y())},
                              {static_cast<double>(content.max_x()), static_cast<double>(content.min_y())},
                              {static_cast<double>(content.min_x()), static_cast<double>(content.min_y())}};
    for (int i = 0; i < 4; ++i) {
        drawing_corners_[i] = project_point(m, whole[i]);
        content_corners_[i] = project_point(m, inner[i]);
    }
    return true;
}

bool CDataDrawingToImageConvertor::opaque_inside(const CDataDrawing& drawing, const BoundIntRect& area,
                                                 const IntRect& content) {
    if (area.is_empty() || lookup_ == nullptr || !has_content(content)) return false;
    Matrix44 back = multiply(drawing.request_transform(), CNodeInkPaint::drawing_matrix(drawing_));
    // A placement that flattens the drawing has no inside to test.
    if (singular(back) || !back.invert()) return false;
    const IntRect& a = area.rect();
    const Vector2 corners[4] = {project_point(back, Vector2(a.min_x(), a.min_y())),
                                project_point(back, Vector2(a.max_x(), a.min_y())),
                                project_point(back, Vector2(a.min_x(), a.max_y())),
                                project_point(back, Vector2(a.max_x(), a.max_y()))};
    const BoundIntRect d = BoundIntRect(enclosing(corners, 4)).intersection(BoundIntRect(content));
    if (d.is_empty() || !has_content(d.rect())) return false;
    LockedDrawing locked(drawing_);
    auto* painted = dynamic_cast<Drawing*>(locked.get());
    if (painted == nullptr || !painted->load_fill_layers()) return false;
    const std::unique_ptr<ColourIndexSet> used = painted->used_colours(0, d.rect());
    if (used == nullptr || used->is_empty()) return false;
    for (ColourIndexSetIterator it(*used); it.valid(); it.next())
        if (lookup_->colour_of(it.inq_code()).alpha() < 1.0) return false;
    return true;
}

void CDataDrawingToImageConvertor::convert_immediate_data_to(CData& data, CData& requested) {
    auto* drawing = dynamic_cast<CDataDrawing*>(&data);
    auto* image = dynamic_cast<CDataImageBase*>(&requested);
    if (drawing == nullptr || image == nullptr) return;
    OptionalSection section(use_lock_, kImmediateLabel);
    set_drawing(drawing->drawing());
    set_lookup(drawing->lookup() != nullptr ? new (std::nothrow) PaletteLookupTable(*drawing->lookup()) : nullptr);
    acquire_entry();
    IntRect bounds;
    if (RenderedDrawing* r = rendered()) {
        bounds = r->bounds();
        unlock_rendered();
    }
    if (map_corners(drawing->request_transform())) {
        const BoundIntRect covered(enclosing(content_corners_, 4));
        const BoundIntRect area = drawing->region().intersection(covered);
        drawing->set_region_and_opacity(area, opaque_inside(*drawing, area, bounds));
    } else {
        drawing->set_region_and_opacity(BoundIntRect(), false);
    }
    image->set_region_and_opacity(drawing->region(), drawing->opaque());
}

void CDataDrawingToImageConvertor::convert_generated_data_to(CData& data, CData& requested,
                                                             ProgressMonitor* progress) {
    if (progress != nullptr && progress->poll(0)) return;
    auto* drawing = dynamic_cast<CDataDrawing*>(&data);
    auto* image = dynamic_cast<CDataImage*>(&requested);
    if (drawing == nullptr || image == nullptr || drawing->region().is_empty()) return;
    OptionalSection section(use_lock_, kGeneratedLabel);
    generate(*drawing, *image);
}

void CDataDrawingToImageConvertor::generate(CDataDrawing& drawing, CDataImage& image) {
    if (image.region().is_empty() || drawing_ < 0 || entry_ < 0) return;
    LockedDrawing locked(drawing_);
    RenderedDrawing* r = rendered();
    if (r == nullptr) return;
    if (has_content(r->bounds()) && r->width() > 0 && r->height() > 0) {
        r->set_line_colour(drawing.colour());
        CData* designated = context_ != nullptr ? context_->find_data(kDataImage) : nullptr;
        auto* target = dynamic_cast<CDataImage*>(designated);
        if (target == nullptr) target = &image;
        if (!target->region().is_empty()) {
            const IntRect& t = target->region().rect();
            const Vector2 origin(t.min_x(), t.min_y());
            Vector2 relative[4];
            for (int i = 0; i < 4; ++i) relative[i] = content_corners_[i] - origin;
            QORPixmap* pixels = target->target_for_region(image.sixteen_bit() ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
            if (pixels != nullptr) image.render_mipmap(*r, relative, pixels);
        }
    }
    unlock_rendered();
}
