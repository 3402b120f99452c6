/*
 * Keeps the request half of an image record: the raster region wanted, the matrix and options to
 * draw it with, and a flag saying that the region is opaquely covered. Requests of several
 * connections are merged into one union region, after which sources hidden below an opaque cover
 * have theirs emptied. A new request starts in set_transform, which also drops the old result.
 */
#include "CDataImageBase.h"

#include "CNodeOp.h"
#include "IntBuffer.h"

CDataImageBase::~CDataImageBase() = default;

void CDataImageBase::merge_request_from(CData& source, ProgressMonitor*) {
    auto* d = dynamic_cast<CDataImageBase*>(&source);
    if (d == nullptr || d->region_.is_empty()) return;
    if (region_.is_empty()) {
        region_ = d->region_;
        opaque_ = d->opaque_;
        return;
    }
    const BoundIntRect u = region_.united(d->region_);
    // When the source lies inside this region the flag stays as it was. A square 0..4 joined with
    // an opaque 2..6 gives 0..6, whose corner at (5, 1) neither covers, so the flag is cleared.
    if (d->region_ == u && d->opaque_) {
        opaque_ = true;
    } else if (region_ != u) {
        opaque_ = false;
    }
    region_ = u;
}

void CDataImageBase::merge_requests(OpInput& input, ProgressMonitor* progress, const IntBuffer& order) {
    int cover = -1;
    for (unsigned i = 0; i < order.length; ++i) {
        CData* d = input.connection_data(order.at(static_cast<int>(i)));
        if (d == nullptr) continue;
        merge_request_from(*d, progress);
        auto* img = dynamic_cast<CDataImageBase*>(d);
        // A later layer may widen the union, yet this cover stays valid: the regions merged before
        // it all lie within its own.
        if (img != nullptr && img->opaque_ && img->region_ == region_) cover = static_cast<int>(i);
    }
    // Nothing below an opaque layer covering the whole union is produced: its
    // sources get an empty request, passed on up their own subtrees.
    for (int i = 0; i < cover; ++i) {
        CNodeOp* s = input.source(order.at(i));
        if (s == nullptr || s->data() == nullptr) continue;
        s->data()->reset_request();
        s->request_inputs_again(progress);
    }
}

void CDataImageBase::init_merged(OpInput& input, ProgressMonitor* progress) {
    IntBuffer* order = input_order(input);
    if (order == nullptr) return;
    merge_requests(input, progress, *order);
    delete order;
}

void CDataImageBase::copy_request_from(const CData& other) {
    auto* o = dynamic_cast<const CDataImageBase*>(&other);
    // Data of another kind has just a frame to give. Otherwise opaque_ is the one field left
    // alone.
    if (o == nullptr) {
        frame_ = other.frame();
        return;
    }
    frame_ = o->frame();
    producer_option_ = o->producer_option_;
    sixteen_bit_ = o->sixteen_bit_;
    no_smooth_ = o->no_smooth_;
    transform_ = o->transform_;
    region_ = o->region_;
    no_blend_ = o->no_blend_;
}

void CDataImageBase::copy_description_to(CData& other) const {
    if (auto* o = dynamic_cast<CDataImageBase*>(&other)) o->set_region_and_opacity(region_, opaque_);
}

void CDataImageBase::reset_request() {
    region_ = BoundIntRect();
    opaque_ = false;
}

void CDataImageBase::set_transform(int frame, bool producer_option, bool sixteen_bit, int no_smooth,
                                   const Matrix44& transform, const BoundIntRect& region) {
    reset_request();
    release_result();
    frame_ = frame;
    producer_option_ = producer_option;
    sixteen_bit_ = sixteen_bit;
    no_smooth_ = static_cast<uint16_t>(no_smooth & 0xffff);
    transform_ = transform;
    region_ = region;
}

void CDataImageBase::multiply_matrix(const Matrix44& m) { transform_ = multiply(transform_, m); }
