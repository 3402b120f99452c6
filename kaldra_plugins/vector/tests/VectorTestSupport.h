// Builds small vector levels for the node and rendering tests: a closed
// square of four knots with a fill on it, keyed at the frames asked for; and
// a level's frame 1 converted to an image.
#pragma once
#include <memory>
#include <vector>

#include "CDataImage.h"
#include "CDataVector.h"
#include "CNodeVector.h"
#include "CurveSubColumn.h"
#include "Column.h"
#include "Fill.h"
#include "FrameElements.h"
#include "FrameSet.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "ProgressMonitor.h"
#include "VectorImageConverter.h"

namespace vector_test {

// A closed curve through the corners, straight between them (handles on the knots).
inline FrameSquidge* polygon_curve(FrameSet* set, const std::vector<Vector2>& corners, bool closed = true) {
    auto* s = static_cast<FrameSquidge*>(set->new_set_curve());
    for (Vector2 p : corners) s->append(s->make_knot(p, p, p));
    if (closed) s->set_closed();
    set->add_squidge(s);
    return s;
}

inline std::vector<Vector2> square(double x0, double y0, double side) {
    return {Vector2(x0, y0), Vector2(x0 + side, y0), Vector2(x0 + side, y0 + side), Vector2(x0, y0 + side)};
}

// Keys the level's two tracks at the frame with the square under a fill of the colour.
inline void key_square(CNodeVector& node, int frame, const std::vector<Vector2>& corners, ColourValue colour,
                       double opacity = 1.0) {
    node.curves()->make_key_at(frame);
    FrameSet* set = node.curves()->frame_set_at(frame);
    SetSquidge* on[] = {polygon_curve(set, corners)};
    node.paint_track()->make_key_at(frame);
    auto* f = new Fill(1, on, colour, OpacityValue(opacity));
    node.paint_track()->paint_at(frame)->add_paint(f);
}

// Keys both tracks at the frame with an empty drawing shown on that frame alone.
inline void key_empty(CNodeVector& node, int frame) {
    KeyCell* empty = node.curves()->make_key_at(frame);
    empty->set_data(new CurveCellData(nullptr));
    empty->set_interpolation_mode(kKeyOwnFrame);
    node.paint_track()->make_key_at(frame)->set_interpolation_mode(kKeyOwnFrame);
}

// A level of the frame count showing a red square (0,0)-(10,10) from frame 1,
// and a key with an empty drawing at frame 4.
inline std::unique_ptr<CNodeVector> square_level() {
    auto node = std::make_unique<CNodeVector>();
    node->column()->adopt_frame_count(10);
    key_square(*node, 1, square(0, 0, 10), ColourValue(1, 0, 0));
    key_empty(*node, 4);
    return node;
}

struct Converted {
    std::unique_ptr<CDataImage> image;
    BoundIntRect area;
};

// Frame 1 of the level converted at identity placement into a request of (-50,-50)-(50,50).
inline Converted convert(CNodeVector& node, int mode, bool sixteen, ProgressMonitor* progress = nullptr) {
    CNodeVectorOp op(&node);
    CDataVector vector;
    Converted out;
    out.image = std::make_unique<CDataImage>();
    out.image->set_transform(1, false, sixteen, mode, Matrix44(),
                             BoundIntRect(IntRect(IntVector2(-50, -50), IntVector2(50, 50), 0)));
    VectorImageConverter converter(&op);
    converter.convert_request_data_from(vector, *out.image);
    op.prepare(node, vector.frame(), vector);
    converter.convert_immediate_data_to(vector, *out.image);
    out.area = out.image->region();
    converter.convert_generated_data_to(vector, *out.image, progress);
    return out;
}

}  // namespace vector_test
