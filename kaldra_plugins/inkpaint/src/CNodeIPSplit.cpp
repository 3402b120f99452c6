/*
 * Splits a drawing into two images, ink and paint, one for each output. Each op makes a converter
 * set to its half when the request is passed up, uses it to describe the output and then to draw
 * it, and drops it at the end. The calls must therefore run in that order: request, init_data,
 * generate_data.
 */
#include "CNodeIPSplit.h"

#include "CDataDrawing.h"
#include "CDataDrawingToImageConvertor.h"
#include "CDataImage.h"
#include "DrawingProvider.h"
#include "InkPaintPlugin.h"
#include "QORMessage.h"
#include "QORPixmap.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeIPSplit, ink_paint_plugin_start_up)

CNodeIPSplit::~CNodeIPSplit() = default;

// Any index other than kInk gives an op for the paint half.
CNodeOp* CNodeIPSplit::make_op(int output_index) {
    return new (std::nothrow) CNodeIPSplitOp(this, output_index == kInk);
}

MessageText CNodeIPSplit::output_channel_label(int output_index) const {
    switch (output_index) {
    case kInk: return QORMessage("kalinkpaint/ChannelInk");
    case kPaint: return QORMessage("kalinkpaint/ChannelPaint");
    default: return MessageText();
    }
}

CNodeIPSplitOp::~CNodeIPSplitOp() = default;

void CNodeIPSplitOp::reset(CNode&) { converter_.reset(); }

bool CNodeIPSplitOp::connected() const { return input(0) != nullptr && input(0)->count() > 0; }

void CNodeIPSplitOp::copy_request_data_to_inputs() {
    DrawingProviderSection section("CNodeIPSplitOp::copy_request_data_to_inputs");
    // Made before the connection test, and anew for each request; without it the two later steps
    // convert nothing.
    converter_ = std::make_unique<CDataDrawingToImageConvertor>(this);
    converter_->set_mode_override(true, is_ink());
    // This op holds the lock sections.
    converter_->set_use_provider_lock(false);
    CData* out = own_data();
    if (!connected() || out == nullptr) return;
    if (CData* in = input(0)->connection_data(0)) converter_->convert_request_data_from(*in, *out);
    input(0)->release_merged();
}

void CNodeIPSplitOp::init_data(ProgressMonitor*) {
    DrawingProviderSection section("CNodeIPSplitOp::init_data");
    auto* out = dynamic_cast<CDataImage*>(own_data());
    CData* in = connected() ? input(0)->data() : nullptr;
    auto* drawing = dynamic_cast<CDataDrawing*>(in);
    if (out == nullptr || drawing == nullptr || converter_ == nullptr) return;
    // The converter writes its description into a temporary, and the output takes only the
    // drawing's region and opacity.
    CDataImage scratch;
    scratch.copy_request_from(*out);
    converter_->convert_immediate_data_to(*drawing, scratch);
    out->set_region_and_opacity(drawing->region(), drawing->opaque());
}

void CNodeIPSplitOp::generate_data(ProgressMonitor* progress) {
    DrawingProviderSection section("CNodeIPSplitOp::generate_data");
    auto* out = dynamic_cast<CDataImage*>(own_data());
    // Released before the input is tested, so an unconnected op does not keep an earlier result.
    if (out != nullptr) out->release_result();
    CData* in = connected() ? input(0)->data() : nullptr;
    auto* drawing = dynamic_cast<CDataDrawing*>(in);
    if (out != nullptr && drawing != nullptr && converter_ != nullptr) {
        // With no_smooth set the converter gets the output itself; otherwise it gets a temporary
        // with the same request, region and opacity.
        if (out->no_smooth() != 0) {
            converter_->convert_generated_data_to(*drawing, *out, progress);
        } else {
            CDataImage scratch;
            scratch.copy_request_from(*out);
            scratch.set_region_and_opacity(out->region(), out->opaque());
            converter_->convert_generated_data_to(*drawing, scratch, progress);
            // The converter may have drawn straight into the output: only an
            // image of the temporary's own replaces what the output holds.
            if (QORPixmap* image = scratch.take_image()) out->set_image(image);
        }
    }
    // Reached on every path, as nothing above returns early; the next run needs a new request
    // first.
    converter_.reset();
}
