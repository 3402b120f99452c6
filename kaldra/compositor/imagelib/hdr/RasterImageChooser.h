// How the raster image node asks the user for image files: an object that the
// interface module installs for the process (tests install their own). The
// image node library clears the slot when it starts.
#pragma once
#include <vector>

#include "QORString.h"

class QORStringSet;
class XSheet;

class RasterImageChooser {
public:
    virtual ~RasterImageChooser() = default;
    // The chosen files in the user's order; empty when the user cancels.
    virtual std::vector<QORString> choose_files(const QORStringSet& extensions, bool several) = 0;
    // Lets the user lengthen the scene to last_frame; beyond is how many chosen
    // files are numbered past the scene's end.
    virtual void offer_lengthen(XSheet& sheet, int last_frame, int beyond) = 0;

    // The installed chooser (not owned), or null.
    static RasterImageChooser* installed();
    static void install(RasterImageChooser* chooser);
};
