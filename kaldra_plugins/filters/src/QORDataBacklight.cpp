/*
 * Carries a light image with its lighting mode and exposure, and lays it on another image when
 * merged. A result passed from one backlight to another takes the mode and exposure along. One
 * converted from a plain image gets mode 0, which sends the merge to the ordinary image merge.
 * Registration adds the image and drawing conversions once per process.
 */
#include "QORDataBacklight.h"

#include <new>

#include "CDataDrawingToImageConvertor.h"
#include "CNodeGenericOp.h"
#include "CNodeOp.h"
#include "IntBuffer.h"
#include "LightingOp.h"
#include "QORPixmap.h"
#include "ToBacklight.h"
#include "Vector.h"

namespace {

CData* new_backlight_data() { return new (std::nothrow) QORDataBacklight(); }

class CDataImageToBacklightConvertor : public CDataConvertor {
public:
    void convert_request_data_from(CData& data, CData& requested) override { data.copy_request_from(requested); }
    void convert_immediate_data_to(CData& data, CData& requested) override { data.copy_description_to(requested); }
    void convert_generated_data_to(CData& data, CData& requested, ProgressMonitor* progress) override {
        data.pass_result_to(requested, progress);
        // Cleared after the pass, since passing from another backlight would write its mode here.
        QORDataBacklight::arrive_as_image(requested);
    }
};

class ImageToBacklight : public CDataTypeCompat {
public:
    ImageToBacklight() : CDataTypeCompat(kDataImage, QORDataBacklight::kType) {}
    CDataConvertor* make_converter(CNodeOp&) override { return new (std::nothrow) CDataImageToBacklightConvertor; }
};

}  // namespace

QORDataBacklight::~QORDataBacklight() = default;

CDataTypeInfo* QORDataBacklight::register_type() {
    // The static makes the record on the first call; later calls share it and nobody frees it.
    static CDataTypeInfo* const record =
        new CDataTypeInfo("QORDataBacklight", "Backlight Image", kType, &new_backlight_data, true, false, true);
    return record;
}

// Lists the inputs by ascending index, 0, 1, 2 for three of them; null if the list can't be
// allocated.
IntBuffer* QORDataBacklight::input_order(OpInput& input) const {
    auto* order = new (std::nothrow) IntBuffer;
    if (order == nullptr) return nullptr;
    for (int i = 0; i < input.count(); ++i) order->append(i);
    return order;
}

void QORDataBacklight::merge_result_from(CData& source, ProgressMonitor* progress) {
    auto* light = dynamic_cast<QORDataBacklight*>(&source);
    if (image() == nullptr || light == nullptr || light->lighting_mode == 0) {
        CDataImage::merge_result_from(source, progress);
        return;
    }
    const BoundIntRect area = light->region();
    QORPixmap* p = light->take_image();
    // The light is a scene image, premultiplied already: laid on as it is.
    if (p != nullptr && !area.is_empty() && !region().is_empty()) {
        // Regions have y up but the offset counts down from the top: an image at min_x 10, max_y
        // 100 and a light at min_x 15, max_y 90 give (5, 10).
        const IntVector2 offset(area.rect().min_x() - region().rect().min_x(),
                                region().rect().max_y() - area.rect().max_y());
        LightingOp::apply(image(), *p, offset, light->lighting_mode, light->exposure);
    }
    // The taken pixmap belongs to this method, so it is freed even when an empty region kept it
    // from being laid on.
    delete p;
}

void QORDataBacklight::pass_result_to(CData& other, ProgressMonitor* progress) {
    CDataImage::pass_result_to(other, progress);
    if (auto* b = dynamic_cast<QORDataBacklight*>(&other)) {
        b->exposure = exposure;
        b->lighting_mode = lighting_mode;
    }
}

void QORDataBacklight::arrive_as_image(CData& data) {
    if (auto* b = dynamic_cast<QORDataBacklight*>(&data)) b->lighting_mode = 0;
}

void register_backlight_conversions() {
    // Kept for the process: the registry holds the pairs.
    static const bool done = [] {
        (void)new (std::nothrow) ImageToBacklight;
        (void)new (std::nothrow) ToBacklightPair<CDataDrawingToBacklightConvertor>(kDataDrawing);
        return true;
    }();
    (void)done;
}
