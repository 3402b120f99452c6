// The glyph of a node that has no on-canvas editor and is not a level node: the
// glyphs of the nodes feeding it nested inside it, drawn in its coordinate
// frame; it shows a box (its inputs' boxes united and mapped by the node's
// matrix) when the node has more than one input connection.
#pragma once
#include <memory>
#include <vector>

#include "DWGlyph.h"
#include "DWInputBox.h"
#include "Matrix.h"

class DWNodeGlyph : public DWGlyph {
public:
    // An input's box angle above this keeps its box out of the union.
    static constexpr double kRotatedAngle = 0.0001;

    DWNodeGlyph(CNode* node, DWGlyphScene* scene, bool watch = false);
    ~DWNodeGlyph() override;

    void draw(GlyphPainter* painter) override;
    void draw_overlay(GlyphPainter* painter) override;
    // The node's matrix at the frame is read first (identity while switched off).
    void compute_bounds() override;
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    // An identity matrix is no transform: paths through the glyph skip it.
    bool has_transform() override { return !matrix_is_identity_; }
    Matrix44* inq_transform() override { return &node_matrix_; }
    void compute_box() override;
    const BoundRect& box() override { return outer_box_; }
    BoundRect inner_box() override { return inner_box_; }
    QORColour selected_colour() override;
    QORColour unselected_colour() override;

    // Nests the glyph and lists it as an input (once per connection).
    virtual void add_input(DWGlyph* glyph);
    // Forgets the inputs list (the glyphs stay).
    virtual void forget_inputs();

    const std::vector<DWGlyph*>* inputs() const { return inputs_.get(); }
    // Null unless an input's box is rotated.
    const std::vector<DWInputBox>* input_boxes() const { return input_boxes_.get(); }
    const Matrix44& node_matrix() const { return node_matrix_; }

protected:
    bool node_switched_off() const;

private:
    Matrix44 node_matrix_;
    bool matrix_is_identity_ = true;
    BoundRect outer_box_;
    BoundRect inner_box_;
    std::unique_ptr<std::vector<DWGlyph*>> inputs_;
    std::unique_ptr<std::vector<DWInputBox>> input_boxes_;
};
