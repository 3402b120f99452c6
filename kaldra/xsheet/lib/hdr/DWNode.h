// The base of the nodes drawn in the drawing window, with the queries the
// window uses to frame a node's output on the canvas.
#pragma once
#include "Matrix.h"
#include "Rectangle.h"
#include "XSNode.h"

class ProgressMonitor;

class DWNode : public XSNode {
public:
    DWNode() = default;
    explicit DWNode(Column* column) : XSNode(column) {}
    DWNode(const DWNode& other) = default;
    explicit DWNode(QORIStream& in) : XSNode(in) {}
    ~DWNode() override;

    static ClassDescriptor* descriptor();
    // Abstract node bases of other libraries register under this class.
    static void set_descriptor(ClassDescriptor* d);
    static QORObject* read_function(QORIStream&) { return nullptr; }
    const char* class_name() const override { return "DWNode"; }
    ClassDescriptor* class_descriptor() const override { return descriptor(); }
    void store_class_name(QOROStream& out) const override;

    virtual bool is_drawable() const { return false; }
    virtual bool draws() const { return is_drawable(); }
    virtual BoundRect canvas_bounds(int) const { return BoundRect(); }
    virtual Matrix44 canvas_transform(int) const { return Matrix44(); }
    // The node's own transform at the frame; the transform nodes give theirs.
    virtual Matrix44 transform_at(int) { return Matrix44(); }
    bool is_camera() const override { return false; }
    virtual double depth(int) const { return 0.0; }
    virtual bool limits_depth() const { return false; }
    virtual double depth_limit(int) const { return 0.0; }
    virtual bool is_flat() const { return true; }

    // The canvas rectangle a node's output covers at the frame under m.
    static BoundRect output_bounds(int frame, CNode* node, const Matrix44& m, bool depth_set, double depth,
                                   ProgressMonitor* monitor);
};
