// Registration editing of ink-and-paint levels in the drawing window: the
// level node's editor, its handle glyph, which hands a finished drag to the
// editor when the level's asset allows it, and the undoable move of one
// drawing's alignment position.
#pragma once
#include <memory>

#include "Change.h"
#include "DWEditor.h"
#include "DWLevelNodeGlyph.h"
#include "Matrix.h"
#include "Vector.h"

class CNodeInkPaint;
class RegistrationEditGlyph;

class RegistrationEditor : public DWNodeEditor {
public:
    RegistrationEditor(DWEditorHost* scene, CNodeInkPaint* node);
    ~RegistrationEditor() override;
    bool has_glyph() override { return true; }
    DWGlyph* glyph() override { return make_glyph(); }
    // The handle glyph, made on first request (the glyph scene owns it).
    DWGlyph* make_glyph();
    // Whether the level's asset lets its registration be edited.
    bool may_edit() const;
    // Moves the alignment of the selected keys' drawings and of the drawing at
    // the window's frame by the drag, as one undo step of the sheet.
    void apply_registration_edit(const Matrix44& drag);
    CNodeInkPaint* node() const { return node_; }

private:
    CNodeInkPaint* node_;
    // Points back to the editor until the editor goes; the glyph, which the
    // glyph scene may keep longer, reaches the editor through it.
    std::shared_ptr<RegistrationEditor*> self_;
    bool made_glyph_ = false;
    DWGlyph* glyph_ = nullptr;  // the glyph scene's, once made
};

class RegistrationEditGlyph : public DWLevelNodeGlyph {
public:
    RegistrationEditGlyph(std::shared_ptr<RegistrationEditor*> editor, DWGlyphScene* scene, CNodeInkPaint* node);
    ~RegistrationEditGlyph() override;
    // The level's bounds at the frame when the node gives none for the canvas.
    void compute_bounds() override;
    // The level box's own colours: the drawing window tells greys apart as
    // its chart's and camera frame's, and node boxes by their colour.
    void drag_point_hook(const Matrix44& drag) override;
    // Null once the editor went.
    RegistrationEditor* editor() const { return editor_ != nullptr ? *editor_ : nullptr; }

private:
    std::shared_ptr<RegistrationEditor*> editor_;
};

// One drawing's alignment position, old and new; undo and redo put one in
// place under the evaluation lock, so that a render reading it waits.
class RegistrationEditChange : public Change {
public:
    RegistrationEditChange(CNodeInkPaint* node, int drawing, const Vector2& old_position, const Vector2& new_position);
    void apply() override { place(new_); }
    void revert() override { place(old_); }
    int drawing() const { return drawing_; }

    // Sets the drawing's alignment position; false when it has no alignment.
    static bool set_alignment_position(int drawing, const Vector2& position);

private:
    void place(const Vector2& position);
    CNodeInkPaint* node_;
    int drawing_;
    Vector2 old_;
    Vector2 new_;
};
