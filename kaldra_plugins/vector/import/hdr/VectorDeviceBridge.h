// The interpreter's device over the import's drawing device: hands every
// painted path, with the graphics state it was painted in, and every image's
// samples to a VectorDevice.
#pragma once
#include <memory>
#include <vector>

#include "PSDevice.h"
#include "PsInterpreter.h"

class VectorDeviceBridge : public PSDevice {
public:
    // Not owned; null paints nothing.
    explicit VectorDeviceBridge(VectorDevice* device);
    void stroke(const PSPath& p) override;
    void fill(const PSPath& p) override;
    std::unique_ptr<PSImageSink> image_begin(int w, int h, int bits, int components) override;

private:
    bool changed(const PSPath& p);

    VectorDevice* device_;
    std::vector<PSPathElement> last_;
};
