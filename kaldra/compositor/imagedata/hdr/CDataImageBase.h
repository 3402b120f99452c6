// The request half of the scene graph's image data: the frame, the rectangle of
// the output raster wanted (y up), the matrix from the producer's scene to that
// raster and the quality switches, with the layering of the requests of several
// connections at one input (a covering opaque layer prunes those below it).
#pragma once
#include <cstdint>

#include "CData.h"
#include "IntRect.h"
#include "Matrix.h"

class CDataImageBase : public CData {
public:
    CDataImageBase() = default;
    ~CDataImageBase() override;

    void merge_requests(OpInput& input, ProgressMonitor* progress, const IntBuffer& order) override;
    void merge_request_from(CData& source, ProgressMonitor* progress) override;
    void init_merged(OpInput& input, ProgressMonitor* progress) override;
    // Frame, producer option, depth, no-smooth, matrix, region and no-blend;
    // not the opacity.
    void copy_request_from(const CData& other) override;
    void copy_description_to(CData& other) const override;
    void reset_request() override;
    int frame() const override { return frame_; }

    // Starts a request: reset_request and release_result, then the values
    // (no_smooth keeps its low 16 bits).
    void set_transform(int frame, bool producer_option, bool sixteen_bit, int no_smooth, const Matrix44& transform,
                       const BoundIntRect& region);
    void set_matrix(const Matrix44& m) { transform_ = m; }
    // transform = transform x m: the node nearest the source acts first.
    void multiply_matrix(const Matrix44& m);
    void set_region(const BoundIntRect& region) { region_ = region; }
    void set_region_and_opacity(const BoundIntRect& region, bool opaque) {
        region_ = region;
        opaque_ = opaque;
    }
    void set_opaque(bool opaque) { opaque_ = opaque; }
    int bits_per_sample() const { return sixteen_bit_ ? 16 : 8; }

    bool producer_option() const { return producer_option_; }
    bool sixteen_bit() const { return sixteen_bit_; }
    int no_blend() const { return no_blend_; }
    void set_no_blend(int v) { no_blend_ = v; }
    int no_smooth() const { return no_smooth_; }
    const Matrix44& transform() const { return transform_; }
    const BoundIntRect& region() const { return region_; }
    bool opaque() const { return opaque_; }

protected:
    int frame_ = 0;
    bool producer_option_ = false;
    bool sixteen_bit_ = false;
    int no_blend_ = 0;
    uint16_t no_smooth_ = 0;
    Matrix44 transform_;
    BoundIntRect region_;
    bool opaque_ = false;
};
