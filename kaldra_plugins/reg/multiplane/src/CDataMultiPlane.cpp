/*
 * Appends, filters and orders the layers that travel down to the camera, and copies the request
 * that travels up. Depth operations add a layer through the depth test, merged connections are
 * concatenated by init_merged, and the camera sorts the result afterwards. Layers hold plain
 * pointers, so the image data must outlive them.
 */
#include "CDataMultiPlane.h"

#include <algorithm>
#include <new>

#include "CNodeOp.h"

CDataMultiPlane::~CDataMultiPlane() = default;

CDataTypeInfo* CDataMultiPlane::info() {
    static CDataTypeInfo* record =
        new CDataTypeInfo("CDataMultiPlane", "CDataMultiPlane", kDataMultiPlane,
                          []() -> CData* { return new (std::nothrow) CDataMultiPlane(); }, false, false, false);
    return record;
}

void CDataMultiPlane::init_merged(OpInput& input, ProgressMonitor*) {
    layers_.clear();
    for (int i = 0; i < input.count(); ++i) {
        if (auto* d = dynamic_cast<CDataMultiPlane*>(input.connection_data(i))) merge(*d);
    }
}

void CDataMultiPlane::merge(const CDataMultiPlane& other) {
    // Appending to the vector being walked could reallocate it under the loop.
    if (&other == this) return;
    for (const MultiPlaneLayer& l : other.layers_) layers_.push_back({l.data, l.depth, l.source, -1});
}

void CDataMultiPlane::copy_request_from(const CData& other) {
    if (auto* o = dynamic_cast<const CDataMultiPlane*>(&other)) {
        layer_depth_ = o->layer_depth_;
        camera_depth_ = o->camera_depth_;
    }
    CDataImageBase::copy_request_from(other);
}

void CDataMultiPlane::pass_result_to(CData& other, ProgressMonitor*) {
    if (auto* o = dynamic_cast<CDataMultiPlane*>(&other)) o->merge(*this);
}

void CDataMultiPlane::reset_request() {
    layers_.clear();
    CDataImageBase::reset_request();
}

void CDataMultiPlane::add_layer(CData* data, double depth, CNodeOp* source) {
    // The strict test drops a layer on the camera plane, where f / (z - D) would divide by zero.
    if (static_cast<double>(camera_depth_) < depth) layers_.push_back({data, depth, source, -1});
}

void CDataMultiPlane::sort_layers() {
    std::stable_sort(layers_.begin(), layers_.end(),
                     [](const MultiPlaneLayer& a, const MultiPlaneLayer& b) { return a.depth > b.depth; });
}
