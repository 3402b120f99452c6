/*
 * Keeps the transform that shows the drawing as seen from a chosen node: the inverse of the node
 * transforms multiplied along a glyph path. set_view_path copies the path and starts a watcher on
 * one copy; when the watched path changes, the watcher has the transform recomputed, asks the view
 * to redraw and updates the bounds. The matrix queries read their nodes from the watcher's cursor,
 * so once the path is cleared they work on an empty list.
 */
#include "DWViewGlyph.h"

#include "CNode.h"
#include "DWGlyph.h"
#include "DWGlyphScene.h"
#include "DWNode.h"
#include "DWView.h"
#include "GlyphCanvas.h"
#include "GlyphMatrix.h"
#include "GlyphOffset.h"

namespace {
// The node glyphs follow the output glyph's record.
constexpr size_t kFixedRecords = DWGlyphScene::kOutputRecord + 1;

Matrix44 node_transform(CNode* node, int frame) {
    auto* n = dynamic_cast<DWNode*>(node);
    return n != nullptr ? n->transform_at(frame) : Matrix44();
}

bool node_flat(CNode* node) {
    auto* n = dynamic_cast<DWNode*>(node);
    return n == nullptr || n->is_flat();
}
}  // namespace

DWViewPathWatcher::DWViewPathWatcher(GlyphCanvas* path, DWViewGlyph* glyph) : GlyphPathWatcher(path), glyph_(glyph) {}

void DWViewPathWatcher::path_changed() {
    glyph_->update_view_transform();
    DWGlyphScene* scene = glyph_->scene();
    if (scene != nullptr && scene->view() != nullptr) scene->view()->request_update(false);
    glyph_->update_bounds();
}

DWViewGlyph::DWViewGlyph(DWGlyphScene* scene) : scene_(scene) {}

DWViewGlyph::~DWViewGlyph() = default;

namespace {
// Compares glyph and parent record by record, since two separate cursors cannot be matched by
// address. Two null paths are equal; a null path differs from a real one.
bool same_path(const GlyphCanvas* a, const GlyphCanvas* b) {
    if (a == nullptr || b == nullptr) return a == b;
    const auto& pa = a->inq_path();
    const auto& pb = b->inq_path();
    if (pa.size() != pb.size()) return false;
    for (size_t i = 0; i < pa.size(); ++i) {
        if (pa[i]->inq_glyph() != pb[i]->inq_glyph() || pa[i]->inq_parent() != pb[i]->inq_parent()) return false;
    }
    return true;
}
}  // namespace

// Takes ownership of path and frees it on return; what stays are copies. Null drops the watcher
// and the stored path. In each case the transform is recomputed at the end.
void DWViewGlyph::set_view_path(GlyphCanvas* path) {
    std::unique_ptr<GlyphCanvas> given(path);
    if (given == nullptr) {
        watcher_.reset();
        view_path_.reset();
    } else if (same_path(given.get(), view_path_.get()) && watcher_ != nullptr) {
        // The same view node again keeps it (the watcher is not dropped).
    } else {
        watcher_.reset();
        view_path_ = std::make_unique<GlyphCanvas>(*given);
        view_path_->set_root(given->inq_current());
        auto* watched = new GlyphCanvas(*given);
        watched->set_root(given->inq_current());
        watcher_ = std::make_unique<DWViewPathWatcher>(watched, this);
        if (scene_ != nullptr && scene_->view() != nullptr) scene_->view()->request_update(false);
    }
    update_view_transform();
}

std::vector<CNode*> DWViewGlyph::path_nodes() {
    std::vector<CNode*> nodes;
    const GlyphCanvas* path = watcher_ != nullptr ? watcher_->inq_cursor() : nullptr;
    if (path == nullptr) return nodes;
    const auto& records = path->inq_path();
    for (size_t i = kFixedRecords; i < records.size(); ++i) {
        auto* g = dynamic_cast<DWGlyph*>(records[i]->inq_glyph());
        if (g != nullptr && g->node() != nullptr) nodes.push_back(g->node());
    }
    return nodes;
}

// Takes depth out of the matrix but leaves its third diagonal element at 1. With a 0 there the
// matrix would have no inverse, even if its x and y part had one.
void DWViewGlyph::flatten(Matrix44& m) {
    m.elem(0, 2) = 0.0;
    m.elem(1, 2) = 0.0;
    m.elem(2, 0) = 0.0;
    m.elem(3, 2) = 0.0;
    m.elem(2, 3) = 0.0;
    m.elem(2, 2) = 1.0;
}

Matrix44 DWViewGlyph::product(const std::vector<CNode*>& nodes, size_t first, int frame) {
    Matrix44 m;
    for (size_t i = first; i < nodes.size(); ++i) {
        const bool last = i + 1 == nodes.size();
        // The innermost node counts only when it is a camera: for {peg, level} the product is the
        // peg's transform alone, for {peg, camera} it is both.
        if (last && !nodes[i]->is_camera()) break;
        m = multiply(m, node_transform(nodes[i], frame));
    }
    flatten(m);
    return m;
}

void DWViewGlyph::update_view_transform() {
    if (watcher_ == nullptr) {
        view_transform_.set_identity();
    } else {
        const int frame = scene_ != nullptr ? scene_->frame() : 1;
        view_transform_ = inverse_or_identity(chain_matrix(frame), "DW failed to invert view transform");
    }
    changed(1);
}

Matrix44 DWViewGlyph::chain_matrix(int frame) {
    if (watcher_ == nullptr) return Matrix44();
    return product(path_nodes(), 0, frame);
}

bool DWViewGlyph::path_all_flat() {
    for (CNode* n : path_nodes()) {
        if (!node_flat(n)) return false;
    }
    return true;
}

// Searches from the innermost node outwards. If each node on the path is flat, the output node is
// returned, which is null without a scene.
CNode* DWViewGlyph::first_effective_node() {
    CNode* output = scene_ != nullptr ? scene_->output_node() : nullptr;
    const std::vector<CNode*> nodes = path_nodes();
    for (size_t i = nodes.size(); i-- > 0;) {
        if (!node_flat(nodes[i])) return nodes[i];
    }
    return output;
}

// With nodes {A, B, C} of which only B is not flat, the product starts at B and leaves A out; C,
// being last, joins only if it is a camera.
Matrix44 DWViewGlyph::view_matrix(int frame) {
    if (path_all_flat()) return chain_matrix(frame);
    const std::vector<CNode*> nodes = path_nodes();
    CNode* first = first_effective_node();
    size_t from = 0;
    while (from < nodes.size() && nodes[from] != first) ++from;
    return product(nodes, from, frame);
}

CNode* DWViewGlyph::view_node() {
    const std::vector<CNode*> nodes = path_nodes();
    return nodes.empty() ? nullptr : nodes.back();
}

QORString DWViewGlyph::view_node_name() {
    CNode* n = view_node();
    return n != nullptr ? n->name() : QORString("");
}
