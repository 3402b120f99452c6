// The drawing device of EPS import: every path the program strokes or fills
// becomes curves of a drawing and a stroke or fill in its paint list.
#pragma once
#include <vector>

#include "PsInterpreter.h"

class FrameSet;
class FrameSquidge;
class PaintList;

class EpsImportDevice : public VectorDevice {
public:
    // Neither is owned; without a frame set the device paints nothing.
    EpsImportDevice(FrameSet* curves, PaintList* paint) : curves_(curves), paint_(paint) {}
    void stroke(const PsPath& path, const PsGState& gs) override;
    void fill(const PsPath& path, const PsGState& gs) override;
    std::unique_ptr<PsImageSink> begin_image(int width, int height, int bits_per_sample,
                                             int samples_per_pixel) override;
    // The curves of the current path, one per subpath.
    const std::vector<FrameSquidge*>& path_curves() const { return path_list_; }

private:
    void convert_path(const PsPath& path);

    FrameSet* curves_;
    PaintList* paint_;
    bool cached_ = false;
    std::vector<FrameSquidge*> path_list_;  // the frame set's curves
    bool enabled_ = true;
};
