// The group through which a glyph scene is drawn: the view through a chosen node
// (the view path from the output glyph down to the node's glyph) as the inverse
// of that chain's flattened matrix, and the node to render from when a node of
// the chain is not flat.
#pragma once
#include <memory>

#include "GlyphGroup.h"
#include "GlyphPathWatcher.h"
#include "Matrix.h"
#include "QORString.h"

class CNode;
class DWGlyphScene;
class DWViewGlyph;
class GlyphCanvas;

// Follows the glyphs of the view path; a change recomputes the view transform.
class DWViewPathWatcher : public GlyphPathWatcher {
public:
    DWViewPathWatcher(GlyphCanvas* path, DWViewGlyph* glyph);
    void path_changed() override;

private:
    DWViewGlyph* glyph_;
};

class DWViewGlyph : public GlyphGroup {
public:
    explicit DWViewGlyph(DWGlyphScene* scene);
    ~DWViewGlyph() override;

    bool has_transform() override { return true; }
    Matrix44* inq_transform() override { return &view_transform_; }

    // Takes the path over (null drops the view node). Entries after the first
    // four (canvas root, tile group, view glyph, output glyph) are the nodes.
    // Choosing the same path again keeps the view node.
    void set_view_path(GlyphCanvas* path);
    void update_view_transform();
    // The flattened product of the path nodes' transforms at the frame, the
    // last node only when it is a camera; the identity without a view node.
    Matrix44 chain_matrix(int frame);
    bool path_all_flat();
    // The scene graph's output node unless a node of the path is not flat: then
    // the deepest such node.
    CNode* first_effective_node();
    Matrix44 view_matrix(int frame);
    // The view node's name; empty without one.
    QORString view_node_name();
    // The view node (the glyph the path leads to), null without one.
    CNode* view_node();
    bool has_view_node() const { return watcher_ != nullptr; }
    DWGlyphScene* scene() const { return scene_; }
    const Matrix44& view_transform() const { return view_transform_; }

    // Elements (0,2), (1,2), (2,0), (3,2), (2,3) set to 0 and (2,2) to 1.
    static void flatten(Matrix44& m);

private:
    // The nodes of the watched path, from the output's first input down.
    std::vector<CNode*> path_nodes();
    Matrix44 product(const std::vector<CNode*>& nodes, size_t first, int frame);

    std::unique_ptr<DWViewPathWatcher> watcher_;
    std::unique_ptr<GlyphCanvas> view_path_;
    Matrix44 view_transform_;
    DWGlyphScene* scene_;
};
