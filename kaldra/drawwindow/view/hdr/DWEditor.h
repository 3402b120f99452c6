// The base of on-canvas editors (DWEditor) and of node editors (DWNodeEditor):
// the glyph scene edited in, an optional enclosing editor, and the bracket
// that makes nested edits one edit and drops re-entrant requests.
#pragma once
#include "QORObject.h"

class CNode;
class DWCameraGlyph;
class SubColumn;
class DWEditorHost;
class DWGlyph;

class DWEditor : public QORObject {
public:
    explicit DWEditor(DWEditorHost* scene, DWEditor* parent = nullptr) : scene_(scene), parent_(parent) {}
    DWEditor(const DWEditor&) = delete;
    DWEditor& operator=(const DWEditor&) = delete;

    virtual void refresh() {}
    virtual void edit_hook() {}
    // True when the editor was active already (the request is then dropped);
    // otherwise it and its parents become active and the answer is false.
    virtual bool begin_edit();
    // False when not active; otherwise the parent's end (true without one).
    virtual bool end_edit();

    DWEditorHost* scene() const { return scene_; }
    DWEditor* parent() const { return parent_; }
    bool active() const { return active_; }

private:
    DWEditorHost* scene_;
    DWEditor* parent_;
    bool active_ = false;
};

class DWNodeEditor : public DWEditor {
public:
    explicit DWNodeEditor(DWEditorHost* scene) : DWEditor(scene) {}

    virtual void first_hook() {}
    virtual void second_hook() {}
    virtual bool has_glyph() { return false; }
    // The glyph that shows the node; it owns the editor once taken.
    virtual DWGlyph* glyph() { return nullptr; }
    virtual void notify(int) {}

    // The frame shown by the editor's scene (1 without a scene).
    int inq_frame() const;
    // The scene's camera glyph; null outside a drawing-window scene.
    DWCameraGlyph* inq_camera_glyph() const;
    // Whether the scene's view shows the node in the light box.
    bool in_light_box(int node_serial) const;

protected:
    // The track's key at the editor's frame from old to new through the key
    // edits: live with commit clear, filed (and committed under a non-empty
    // message) with it set. Non-finite values are refused: nothing is written.
    bool write_value(SubColumn* track, double old_value, double new_value, bool commit, const char* message) const;
    // Commits the filed writes under the message as one undo step.
    void commit_step(const char* message) const;
};
