// What the handle glyphs of the one-parameter transform nodes ask of their
// editors: the node's value at the editor's frame and its write, live
// (commit false) on every drag step and filed once (commit true, with the
// value from before the drag as the old value) at the release.
#pragma once
#include "DWEditor.h"
#include "Vector.h"

class DWAxisTranslateEditor : public DWNodeEditor {
public:
    enum Kind { kNorthSouth = 0, kEastWest = 1 };
    using DWNodeEditor::DWNodeEditor;
    virtual int kind() const = 0;
    virtual Vector2 origin() = 0;
    virtual void apply_move(bool commit, const Vector2& old_origin, const Vector2& new_origin) = 0;
};

class DWScaleEditor : public DWNodeEditor {
public:
    enum Kind { kUniform = 0, kXScale = 1, kYScale = 2, kXYScale = 3 };
    using DWNodeEditor::DWNodeEditor;
    virtual int kind() const = 0;
    virtual Vector2 scale_value() = 0;
    virtual void apply_scale(bool commit, const Vector2& old_scale, const Vector2& new_scale) = 0;
};

class DWRotateEditor : public DWNodeEditor {
public:
    using DWNodeEditor::DWNodeEditor;
    // Radians.
    virtual double angle() = 0;
    virtual void set_angle(bool commit, double old_angle, double new_angle) = 0;
};
