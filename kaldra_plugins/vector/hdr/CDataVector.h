// Vector data on the wires of the scene graph: an image request and one
// frame's curves, paint and paint order, which the producing op owns.
#pragma once
#include "CDataImageBase.h"

class FrameSet;
class PaintFrame;
class PaintLabelOrdering;

class CDataVector : public CDataImageBase {
public:
    CDataVector() = default;
    CDataTypeInfo* type_info() const override;
    int type() const override { return kDataVector; }
    // The request, then the same three pointers (shared, not copied).
    void copy_request_from(const CData& other) override;

    FrameSet* frame_set = nullptr;
    PaintFrame* paint = nullptr;
    PaintLabelOrdering* ordering = nullptr;
};

// The record of the vector data type, made on the first request.
CDataTypeInfo* register_vector_data_type();
