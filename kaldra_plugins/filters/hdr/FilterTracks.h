// What the filter nodes share: making their parameter tracks with the node's
// limits, reading them at a frame (safe against a track missing from an old
// or damaged record), and their ops' image inputs.
#pragma once
#include "QORColour.h"
#include "QORString.h"

class CDataImage;
class OpInput;
class ScaleSubColumn;
class XSNode;

// A one-component scale track with the node's limits and default.
ScaleSubColumn* filter_scale_track(double minimum, double maximum, double def);
// Component 0 of numeric track id at the frame; fallback without the track or
// for a value that is not finite.
double track_value(const XSNode& node, int id, int frame, double fallback);
// Colour track id at the frame; grey 0.5 without one.
QORColour track_colour(const XSNode& node, int id, int frame);
// The value text of track id; "" without one.
QORString track_title(const XSNode& node, int id);

// The image data of an op input; null without input or data of another kind.
CDataImage* image_of(OpInput* input);
