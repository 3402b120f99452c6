// Other data at a lighting input: a converter that converts as the data's own
// image converter does and lets the lighting data arrive as an ordinary image
// (mode 0), and the pair that registers it for one data type.
#pragma once
#include <new>

#include "CDataDrawingToImageConvertor.h"
#include "CNodeGenericOp.h"
#include "CNodeOp.h"
#include "QORDataBacklight.h"

template <class ImageConvertor>
class ToBacklightConvertor : public ImageConvertor {
public:
    explicit ToBacklightConvertor(CNodeOp* op) : ImageConvertor(op) {}
    void convert_generated_data_to(CData& data, CData& requested, ProgressMonitor* progress) override {
        ImageConvertor::convert_generated_data_to(data, requested, progress);
        QORDataBacklight::arrive_as_image(requested);
    }
};

// Painted drawings at a lighting input.
using CDataDrawingToBacklightConvertor = ToBacklightConvertor<CDataDrawingToImageConvertor>;

template <class Convertor>
class ToBacklightPair : public CDataTypeCompat {
public:
    explicit ToBacklightPair(int data_type) : CDataTypeCompat(data_type, QORDataBacklight::kType) {}
    CDataConvertor* make_converter(CNodeOp& op) override { return new (std::nothrow) Convertor(&op); }
};
