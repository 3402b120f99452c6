/*
 * Implements the operations behind the test nodes and registers their classes. Each source first
 * narrows its requested region to what it can cover, in init_data, and draws in generate_data, so
 * the first must run before the second. The flat source fills its own data, while the mipmap
 * source may draw straight into data further downstream. The layering node uses the plain CNodeOp.
 */
#include "ImageDataTestNodes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "ClassManager.h"
#include "QORPixmap.h"

namespace imagetest {
namespace {

template <class T>
CNode* factory(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

class FlatSourceOp : public CNodeOp {
public:
    explicit FlatSourceOp(FlatSource* node) : CNodeOp(node), source_(node) {}
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr) return;
        d->set_region_and_opacity(d->region().intersection(BoundIntRect(source_->covers)), source_->opaque);
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        QORPixmap* p = d->fill_region(source_->colour, QORPixmap::RGBA8);
        if (p == nullptr) return;
        // Counted after the early returns, so a source whose request was emptied keeps its count
        // at 0.
        ++source_->drawings;
        source_->last_drawn = p;
    }

private:
    FlatSource* source_;
};

class MipSourceOp : public CNodeOp {
public:
    explicit MipSourceOp(MipSource* node) : CNodeOp(node), source_(node) {}
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || source_->mipmap == nullptr) return;
        const QORRectangle& e = source_->mipmap->extent();
        const Vector2 scene[4] = {Vector2(e.min_x(), e.max_y()), Vector2(e.max_x(), e.max_y()),
                                  Vector2(e.max_x(), e.min_y()), Vector2(e.min_x(), e.min_y())};
        // The bounds start inverted so that the first corner sets all four. A matrix may turn the
        // image, hence the search over every corner.
        double lo_x = 1e300, lo_y = 1e300, hi_x = -1e300, hi_y = -1e300;
        for (int i = 0; i < 4; ++i) {
            corners_[i] = project_point(d->transform(), scene[i]);
            lo_x = std::min(lo_x, corners_[i].x);
            lo_y = std::min(lo_y, corners_[i].y);
            hi_x = std::max(hi_x, corners_[i].x);
            hi_y = std::max(hi_y, corners_[i].y);
        }
        // Rounds outward so that partly covered pixels count: 0.2..3.1 becomes 0..4. The region is
        // never marked opaque, as edges and image may let the layers below show.
        const IntRect covered(static_cast<int>(std::ceil(hi_y)), static_cast<int>(std::floor(lo_y)),
                              static_cast<int>(std::floor(lo_x)), static_cast<int>(std::ceil(hi_x)));
        d->set_region_and_opacity(d->region().intersection(BoundIntRect(covered)), false);
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || source_->mipmap == nullptr || d->region().is_empty()) return;
        auto* into = dynamic_cast<CDataImage*>(find_data_downstream(100));
        if (into == nullptr) into = d;
        QORPixmap* t = into->target_for_region(QORPixmap::RGBA8);
        if (t == nullptr) return;
        // corners_ are raster positions, but the target starts at its region's lower-left corner.
        // With a region from x = 3, a corner at x = 5 lands at 2. The base comes from into, not d,
        // because the two regions can differ.
        const Vector2 base(into->region().rect().min_x(), into->region().rect().min_y());
        const Vector2 local[4] = {corners_[0] - base, corners_[1] - base, corners_[2] - base, corners_[3] - base};
        d->render_mipmap(*source_->mipmap, local, t);
    }

private:
    MipSource* source_;
    Vector2 corners_[4];
};

}  // namespace

CNodeOp* MipSource::make_op(int) { return new MipSourceOp(this); }
CNodeOp* FlatSource::make_op(int) { return new FlatSourceOp(this); }
CNodeOp* Layers::make_op(int) { return new CNodeOp(this); }

}  // namespace imagetest

using imagetest::FlatSource;
using imagetest::Layers;
using imagetest::MipSource;
CNODE_DEFINE_CLASS_COMMON(FlatSource, "CNode", -1, "Flat", 30, false, 0, 1, 100, &imagetest::factory<FlatSource>)
CNODE_DEFINE_CLASS_COMMON(MipSource, "CNode", -1, "Mip", 30, false, 0, 1, 100, &imagetest::factory<MipSource>)
CNODE_DEFINE_CLASS_COMMON(Layers, "CNode", -1, "Layers", 20, false, 1, 1, 100, &imagetest::factory<Layers>)
