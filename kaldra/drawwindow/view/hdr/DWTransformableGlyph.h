// The node glyphs that the transform tool can scale and rotate (kind 101):
// the tool writes its gesture here and the glyph turns it into its node's
// parameter. The node's tag is drawn with the drag feedback.
#pragma once
#include "DWNodeGlyph.h"

class DWTransformableGlyph : public DWNodeGlyph {
public:
    enum ToolMode { kNoTool = 0, kToolScale = 1, kToolRotate = 2 };

    using DWNodeGlyph::DWNodeGlyph;
    int inq_type() override { return kTransformableKind; }
    int tag_in_feedback() override { return 1; }

    virtual bool tool_scalable() { return false; }
    virtual bool tool_rotatable() { return false; }
    // Whether the tool's directional and volume-preserving scale modes apply.
    virtual bool tool_directional() { return false; }
    virtual Vector2 tool_pivot() { return Vector2(0, 0); }

    int tool_mode = kNoTool;
    Vector2 tool_scale{0, 0};
    double tool_angle = 0;
};
