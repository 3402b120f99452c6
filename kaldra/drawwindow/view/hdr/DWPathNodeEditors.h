// The editors of the nodes that move along a motion path (camera, transform,
// translate): each owns a path editor on the node's "Move" column and a
// watcher on the node's column, makes its glyph once, and keys the angle,
// scale, size or centre its glyph and the transform tool hand it.
#pragma once
#include <memory>

#include "DWEditor.h"
#include "Vector.h"

class CNode;
class CNodeCamera;
class CNodeTransform;
class CNodeTranslate;
class Column;
class DWEditorColumnWatcher;
class DWPathEditor;
class DWPathNodeGlyph;
class MoveColumn;
class SquidgeSet;

class DWPathNodeEditor : public DWNodeEditor {
public:
    // Events of notify.
    enum Event { kUpdate = 1, kPathPositionChanged = 3, kShowPath = 5, kHidePath = 6 };

    DWPathNodeEditor(DWEditorHost* scene, CNode* node);
    ~DWPathNodeEditor() override;

    void refresh() override;
    bool has_glyph() override { return true; }
    // Made on the first call; the same glyph afterwards.
    DWGlyph* glyph() override;
    void notify(int event) override;

    Vector2 path_position();
    // The node's position from `from` to `to` in its "Move" column.
    bool move_node(const Vector2& from, const Vector2& to, bool commit);
    bool uses_path() const;
    DWPathEditor* path_editor() const { return path_editor_.get(); }
    SquidgeSet* path_squidges() const;
    CNode* node() const { return node_; }
    // The glyph is going (the glyph scene deletes it before its editors).
    void forget_glyph(const DWPathNodeGlyph* glyph) {
        if (glyph == glyph_) glyph_ = nullptr;
    }

    // What the glyph offers the transform tool, and its gesture: the values of
    // the press are kept by begin_gesture and are the old values of the writes.
    virtual bool turns() const { return false; }
    virtual bool scales() const { return false; }
    virtual Vector2 pivot() { return path_position(); }
    virtual void begin_gesture() {}
    virtual void gesture_turn(double, bool) {}
    virtual void gesture_scale(double, bool) {}

protected:
    // The glyph of this kind of node, made once by glyph().
    virtual DWPathNodeGlyph* make_glyph() = 0;
    // Builds the column watcher: the track of this number holds the "Move" column (any: -1).
    void watch(int move_track);
    MoveColumn* move_column() const;

private:
    CNode* node_;
    std::unique_ptr<DWPathEditor> path_editor_;
    std::unique_ptr<DWEditorColumnWatcher> watcher_;
    DWPathNodeGlyph* glyph_ = nullptr;
};

class DWCameraEditor : public DWPathNodeEditor {
public:
    DWCameraEditor(DWEditorHost* scene, CNodeCamera* node);
    // Radians; always one undo step.
    void rotate_by(double delta);
    void scale_by(double factor);
    CNodeCamera* camera() const { return camera_; }

    bool turns() const override { return true; }
    bool scales() const override { return true; }
    void gesture_turn(double delta, bool commit) override;
    void gesture_scale(double factor, bool commit) override;

protected:
    DWPathNodeGlyph* make_glyph() override;

private:
    CNodeCamera* camera_;
};

class DWTransformEditor : public DWPathNodeEditor {
public:
    DWTransformEditor(DWEditorHost* scene, CNodeTransform* node);
    // The node's position plus its centre at the frame.
    Vector2 pivot() override;
    // Filed, not committed.
    void set_center(const Vector2& center);
    // Puts the pivot under the point, as one undo step of its own.
    void move_center(const Vector2& point);
    double rotation();
    void set_rotation(double old_angle, double new_angle, bool commit);
    double scale();
    void set_scale(double old_scale, double new_scale, bool commit);
    CNodeTransform* transform() const { return transform_; }

    bool turns() const override { return true; }
    bool scales() const override { return true; }
    void begin_gesture() override;
    void gesture_turn(double delta, bool commit) override;
    void gesture_scale(double factor, bool commit) override;

protected:
    DWPathNodeGlyph* make_glyph() override;

private:
    CNodeTransform* transform_;
    double start_angle_ = 0;
    double start_scale_ = 1;
};

class DWTranslateEditor : public DWPathNodeEditor {
public:
    DWTranslateEditor(DWEditorHost* scene, CNodeTranslate* node);

protected:
    DWPathNodeGlyph* make_glyph() override;
};
