// What an on-canvas node editor asks of the glyph scene it edits in: the frame
// shown, the redraw restricted to one node during a drag, the commit that
// names the undo step of the filed writes, and the camera rectangle.
#pragma once
#include "Rectangle.h"

class DWEditorHost {
public:
    virtual ~DWEditorHost() = default;
    virtual int frame() const = 0;
    // Redraws only the node of this serial number until the update ends.
    virtual void begin_drawing_update(int node_serial) = 0;
    virtual void end_drawing_update() = 0;
    // The filed writes since the last commit become one undo step of this name.
    virtual void commit(const char* message_key) = 0;
    // The scene's camera frame in world units, centred on the origin.
    virtual QORRectangle camera_rect() const = 0;
    // What the scene subtracts from a frame to show its number (its trimmed head).
    virtual int first_frame_offset() const { return 0; }
};
