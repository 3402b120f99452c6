// The colour corrector's operation for one evaluation: reads the settings at
// the frame, builds one pixel modifier and applies it to an image, or hands it
// to a painted drawing, which applies it when the drawing becomes pixels.
#pragma once
#include <memory>

#include "CNodeOp.h"
#include "ColourGraph.h"
#include "QORColour.h"

class CDataImage;
class PixMod;

class CNodeCCorrectorOp : public CNodeOp {
public:
    explicit CNodeCCorrectorOp(CNode* node);
    ~CNodeCCorrectorOp() override;

    // The settings of the track's mode at the frame of the output data.
    void reset(CNode& node) override;
    void generate_data(ProgressMonitor* progress) override;

    // A new modifier (the caller's) for the mode; null for an unknown mode.
    PixMod* make_pixmod() const;
    // Takes the image from one data and gives the other the corrected one, or
    // the image itself when the modifier gives none; the taken image is
    // deleted only when the result is another pixmap.
    static void correct_image(PixMod& modifier, CDataImage& from, CDataImage& to);

    double factor = 0.0;
    int rgb_contrast = 0;
    int rgb_selector = 6;
    int hsv_contrast = 0;
    int hsv_selector = 0;
    QORColour tint_colour{0.0, 0.0, 0.0, 1.0, false};
    unsigned char preserve_contrast = 1;
    double saturation_change = 0.0;
    // Brightness, opacity, red, green, blue.
    ColourGraph curves[5];
    int mode = 3;
};
