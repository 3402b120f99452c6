// The file an image input of a registration shows at a frame. The image nodes
// live in a library this one does not link: the program installs the lookup
// at start-up, and without it image inputs name no file.
#pragma once
#include "QORString.h"

class CNode;

// The raster-image node's file at the frame ("None" or empty for none).
using RegImageNameLookup = QORString (*)(CNode& raster_node, int frame);

void set_reg_image_name_lookup(RegImageNameLookup lookup);
// The image file of the raster-image node at the frame; empty without one or
// without a lookup installed.
QORString reg_image_name_at(CNode& raster_node, int frame);
