// Lighting data (type 104, "Backlight Image"): image data that also says how
// it is laid onto what lies below it, by a lighting mode and an exposure.
// Where several connections meet at one input, lights merged after the first
// data are laid onto everything merged before them; mode 0 is composited over
// like any image.
#pragma once
#include "CDataImage.h"

class QORDataBacklight : public CDataImage {
public:
    static constexpr int kType = 104;

    QORDataBacklight() = default;
    ~QORDataBacklight() override;

    // The record of type 104, made and registered on the first call.
    static CDataTypeInfo* register_type();
    CDataTypeInfo* type_info() const override { return register_type(); }
    int type() const override { return kType; }

    // The connections in their order: each laid onto those before it.
    IntBuffer* input_order(OpInput& input) const override;
    void merge_result_from(CData& source, ProgressMonitor* progress) override;
    // As image data; into lighting data also the exposure and mode.
    void pass_result_to(CData& other, ProgressMonitor* progress) override;

    // What a converter does last: lighting data it made from other data is
    // laid down as an ordinary image (mode 0).
    static void arrive_as_image(CData& data);

    double exposure = 0.0;
    int lighting_mode = 0;
};

// Registers the data-type pairs by which image and painted-drawing data feed
// an input that wants lighting data, arriving with mode 0. Once per process.
// Vector data's pair is registered where vector data is seen too.
void register_backlight_conversions();
