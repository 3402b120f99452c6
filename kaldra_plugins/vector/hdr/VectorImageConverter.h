// Stands between vector data and an input that wants image data: hands the
// image request to the vector data, works out the pixels the frame's curves
// and paint cover, and renders the paint into an RGBA pixmap row by row.
#pragma once
#include "CNodeOp.h"
#include "Matrix.h"

class CDataVector;

class VectorImageConverter : public CDataConvertor {
public:
    explicit VectorImageConverter(CNodeOp* op) : op_(op) {}
    VectorImageConverter(const VectorImageConverter&) = delete;
    VectorImageConverter& operator=(const VectorImageConverter&) = delete;

    // The image request (frame, depth, mode word, placement, bounds) becomes the vector data's.
    void convert_request_data_from(CData& data, CData& requested) override;
    // The covered pixels, within the request, into both data; empty clears the vector data.
    void convert_immediate_data_to(CData& data, CData& requested) override;
    // The paint rendered into the image data; an abort leaves it without an image. Drawn
    // into the consumer's image instead when the consumer designates one.
    void convert_generated_data_to(CData& data, CData& requested, ProgressMonitor* progress) override;
    // Always: vector data is drawn whatever the frame holds, so a consumer
    // may let this source draw into its image.
    bool is_satisfied() const override { return true; }

    // The 3x3 view from level points to pixels of an area whose top-left is
    // (min_x, max_y), through the placement.
    static Matrix33 pixel_view(const Matrix44& placement, int min_x, int max_y);

    CNodeOp* op() const { return op_; }

private:
    CNodeOp* op_;  // kept, not used
};
