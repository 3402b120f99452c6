/*
 * Builds and keeps the tree of glyphs that draws a node graph at one frame. From the canvas root's
 * content it runs through a tile group and a view glyph to the output node's glyph, with the input
 * nodes' glyphs below; the rendered image and the field chart also sit in the view glyph. View and
 * chart positions are passed around as lists of nodes, and path_to() turns such a list into a path
 * through the current tree. Paths and input lists point at glyphs, so they are cleared before the
 * glyphs are deleted.
 */
#include "DWGlyphScene.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CoverSheet.h"
#include "TrimmedXSheetConverter.h"
#include "CNodeGraph.h"
#include "AlertHandler.h"
#include "DWCameraGlyph.h"
#include "DWCanvas.h"
#include "DWEditor.h"
#include "DWNodeEditorRegistry.h"
#include "GlyphTreeWalker.h"
#include "KaldraApp.h"
#include "QORCamera.h"
#include "QORMessage.h"
#include "SceneWindowSet.h"
#include "XSheet.h"
#include "DWFieldChartGlyph.h"
#include "DWLevelNodeGlyph.h"
#include "DWNode.h"
#include "DWNodeGlyph.h"
#include "DWRenderedImageGlyph.h"
#include "DWView.h"
#include "DWViewGlyph.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphOffset.h"
#include "QORCamera.h"
#include "QORFieldChart.h"
#include "QORMessage.h"
#include "QORScene.h"

namespace {

// Places a scene in one cell of a grid over the visible canvas: the canvas's
// view shrunk by the grid's size about the cell's corner.
class DWTileGroup : public GlyphGroup {
public:
    explicit DWTileGroup(GlyphCanvasRoot* root) : root_(root) {}
    void set_cell(int columns, int rows, int column, int row) {
        columns_ = std::max(columns, 1);
        rows_ = std::max(rows, 1);
        column_ = column;
        row_ = row;
    }
    // A 1 by 1 grid needs no transform: the root's camera alone places the scene.
    bool has_transform() override { return columns_ > 1 || rows_ > 1; }
    Matrix44* inq_transform() override {
        matrix_.set_identity();
        if (root_ == nullptr || !has_transform()) return &matrix_;
        const QORRectangle visible = root_->inq_window_rect();
        const double s = root_->inq_zoom();
        const double ox = root_->inq_origin_x(), oy = root_->inq_origin_y();
        const double n = columns_;
        // content p -> canvas: cell corner + camera(p) / n; the root's camera
        // comes after this matrix, so it is undone here.
        const double cx = visible.min_x() + visible.width() / columns_ * column_;
        const double cy = visible.min_y() + visible.height() / rows_ * row_;
        // In a 2 by 2 grid with a visible width of 800 from 0, zoom 2 and origin 0, column 1 has
        // its corner at 400 and a shift of 400 / 2 = 200. Content x 100 becomes 0.5 * 100 + 200 =
        // 250, which the zoom puts at 500: the corner plus half of the usual 200.
        const double k = 1.0 / n;
        matrix_.elem(0, 0) = k;
        matrix_.elem(1, 1) = k;
        matrix_.elem(0, 3) = (cx + k * (-s * ox)) / s + ox - 0.0;
        matrix_.elem(1, 3) = (cy + k * (-s * oy)) / s + oy - 0.0;
        return &matrix_;
    }

private:
    GlyphCanvasRoot* root_;
    int columns_ = 1, rows_ = 1, column_ = 0, row_ = 0;
    Matrix44 matrix_;
};

}  // namespace

// A strength below 1.0 turns on fading, which fade() applies to the colours passed to it. The
// values are set before build(), so the glyphs made there meet the final ones.
DWGlyphScene::DWGlyphScene(DWView* view, int frame, double strength) : view_(view), frame_(frame) {
    faded_ = strength < 1.0;
    fade_ = strength;
    build();
}

DWGlyphScene::DWGlyphScene(DWView* view, int frame, int column, int row, int columns, int rows)
    : view_(view), frame_(frame), tile_scene_(true), columns_(columns), rows_(rows), column_(column), row_(row) {
    build();
}

// The chart and view paths go first because they refer to glyphs that destroy_glyphs() deletes.
// The image, view glyph and tile group follow, each before the group that holds it.
DWGlyphScene::~DWGlyphScene() {
    if (chart_ != nullptr) chart_->clear_path();
    chart_.reset();
    if (view_glyph_ != nullptr) view_glyph_->set_view_path(nullptr);
    destroy_glyphs();
    image_.reset();
    view_glyph_.reset();
    tile_group_.reset();
}

GlyphGraphicCanvas* DWGlyphScene::canvas() const { return view_ != nullptr ? view_->canvas() : nullptr; }

CNode* DWGlyphScene::output_node() const { return view_ != nullptr ? view_->output_node() : nullptr; }

// Assembles the tree from the top down. Without a canvas the same glyphs are made, but the tile
// group hangs from nothing.
void DWGlyphScene::build() {
    GlyphCanvasRoot* root = canvas() != nullptr ? canvas()->inq_root() : nullptr;
    auto tile = std::make_unique<DWTileGroup>(root);
    tile->set_cell(columns_, rows_, column_, row_);
    tile_group_ = std::move(tile);
    if (root != nullptr) root->inq_content()->add_sub(0, tile_group_.get());
    view_glyph_ = std::make_unique<DWViewGlyph>(this);
    tile_group_->add_sub(0, view_glyph_.get());
    image_ = std::make_unique<DWRenderedImageGlyph>(this);
    view_glyph_->add_sub(0, image_.get());
    chart_ = std::make_unique<DWFieldChartGlyph>();
    view_glyph_->add_sub(0, chart_.get());
    update_chart_settings();
    build_glyphs();
    update_render_source();
}

// Chooses the glyph for a node: the one its editor supplies, else a level glyph for a drawable
// DWNode, else a plain node glyph. The editor is kept in editors_ even when it has no glyph. The
// caller takes ownership of the result.
DWGlyph* DWGlyphScene::make_glyph(CNode* node) {
    std::unique_ptr<DWNodeEditor> editor = create_dw_node_editor(node->class_name(), this, node);
    DWGlyph* from_editor = editor != nullptr && editor->has_glyph() ? editor->glyph() : nullptr;
    if (editor != nullptr) editors_.push_back(std::move(editor));
    if (from_editor != nullptr) return from_editor;
    auto* drawn = dynamic_cast<DWNode*>(node);
    if (drawn != nullptr && drawn->is_drawable()) return new DWLevelNodeGlyph(node, this, true);
    return new DWNodeGlyph(node, this, true);
}

namespace {
// Children before parents, each glyph once: every box is computed from boxes
// that are already known.
void compute_from_inputs(DWGlyph* g, std::unordered_set<DWGlyph*>& done) {
    // A glyph is marked before its inputs are visited, so a loop among the inputs would end here
    // instead of recursing for ever.
    if (g == nullptr || !done.insert(g).second) return;
    if (auto* n = dynamic_cast<DWNodeGlyph*>(g)) {
        if (n->inputs() != nullptr)
            for (DWGlyph* input : *n->inputs()) compute_from_inputs(input, done);
    }
    g->compute_bounds();
}
}  // namespace

// Works in passes: collect the nodes, make their glyphs, link the glyphs along the node
// connections, then compute the boxes. Linking waits for the complete by_node_ map, since a
// connection may lead to a node later in the list.
void DWGlyphScene::build_glyphs() {
    CNode* out = output_node();
    if (out == nullptr) return;
    building_ = true;
    std::vector<CNode*> nodes;
    if (std::unique_ptr<QORLinkedList> up{out->upstream_nodes(true, true)}) {
        for (QORLinkOb* l = up->head(); l != nullptr; l = l->next()) nodes.push_back(static_cast<CNode*>(l->object()));
    }
    nodes.push_back(out);
    glyphs_.reserve(nodes.size());
    by_node_.reserve(nodes.size());
    for (CNode* n : nodes) {
        // A node listed twice keeps its first glyph, so by_node_ and glyphs_ stay in step.
        if (by_node_.count(n) != 0) continue;
        DWGlyph* g = make_glyph(n);
        glyphs_.emplace_back(g);
        by_node_[n] = g;
    }
    QORLinkedList connections(false);
    for (CNode* n : nodes) {
        DWGlyph* g = glyph_of(n);
        connections.clear();
        n->output_connections(connections);
        for (QORLinkOb* l = connections.head(); l != nullptr; l = l->next()) {
            const CNodeChannel* target = static_cast<CNodeConnection*>(l->object())->target();
            CNode* to = target != nullptr ? target->node() : nullptr;
            auto* parent = dynamic_cast<DWNodeGlyph*>(glyph_of(to));
            // A level glyph is given no inputs. A connection that leads outside the collected
            // nodes finds no glyph and is passed over.
            if (parent != nullptr && dynamic_cast<DWLevelNodeGlyph*>(parent) == nullptr) parent->add_input(g);
        }
    }
    output_glyph_ = glyph_of(out);
    std::unordered_set<DWGlyph*> done;
    done.reserve(glyphs_.size());
    compute_from_inputs(output_glyph_, done);
    building_ = false;
    if (output_glyph_ != nullptr) view_glyph_->add_sub(0, output_glyph_);
    camera_ = std::make_unique<DWCameraGlyph>(this);
    // The camera glyph now counts among the output's sub glyphs, which chart_selected() allows
    // for.
    if (output_glyph_ != nullptr) output_glyph_->add_sub(0, camera_.get());
    refresh_camera();
}

DWGlyph* DWGlyphScene::glyph_of(const CNode* node) const {
    auto found = by_node_.find(node);
    return found != by_node_.end() ? found->second : nullptr;
}

void DWGlyphScene::destroy_glyphs() {
    // The input lists point at glyphs about to go; the camera glyph leaves
    // the output glyph first; then each glyph is deleted once.
    destroying_ = true;
    for (auto& g : glyphs_) {
        if (auto* n = dynamic_cast<DWNodeGlyph*>(g.get())) n->forget_inputs();
    }
    camera_.reset();
    for (auto it = glyphs_.begin(); it != glyphs_.end(); ++it) {
        if (it->get() == output_glyph_) {
            it->reset();
            break;
        }
    }
    // The output's slot is already empty, so resetting it again does nothing.
    for (auto it = glyphs_.rbegin(); it != glyphs_.rend(); ++it) it->reset();
    glyphs_.clear();
    // Editors go after the glyphs because a handle glyph keeps a plain pointer to its editor.
    editors_.clear();
    by_node_.clear();
    output_glyph_ = nullptr;
    destroying_ = false;
}

// Drops the node glyphs, their editors and the camera glyph; the tile group, view glyph, image and
// chart stay.
void DWGlyphScene::release_glyphs() { destroy_glyphs(); }

QORColour DWGlyphScene::fade(const QORColour& colour) const {
    if (!faded_) return colour;
    QORColour c = colour;
    c.fade_to_white(fade_);
    return c;
}

bool DWGlyphScene::is_light_box() const { return view_ != nullptr && view_->display_mode() == DWView::kLightBox; }

void DWGlyphScene::begin_drawing_update(int node_serial) {
    KaldraApp* app = DWView::application();
    CNodeGraph* graph = view_ != nullptr ? view_->graph() : nullptr;
    if (app != nullptr) app->begin_drawing_update(graph != nullptr ? graph->node_by_serial(node_serial) : nullptr);
}

void DWGlyphScene::end_drawing_update() {
    if (KaldraApp* app = DWView::application()) app->end_drawing_update();
}

// The window set comes first and the scene's own xsheet is used only when there is none, so one
// change is not committed twice. A null key commits nothing.
void DWGlyphScene::commit(const char* message_key) {
    SceneWindowSet* set = view_ != nullptr ? view_->window_set() : nullptr;
    if (set != nullptr && message_key != nullptr) {
        set->commit_changes(QORMessage(message_key));
    } else if (view_ != nullptr && view_->scene() != nullptr && view_->scene()->xsheet() != nullptr &&
               message_key != nullptr) {
        view_->scene()->xsheet()->commit_changes(QORMessage(message_key));
    }
}

QORRectangle DWGlyphScene::camera_rect() const {
    QORScene* scene = view_ != nullptr ? view_->scene() : nullptr;
    if (scene != nullptr && scene->camera() != nullptr) return scene->camera()->frame();
    // Without a scene camera the frame is 720 by 540, centred on the origin.
    return QORRectangle(Vector2(-360, -270), Vector2(360, 270));
}

int DWGlyphScene::first_frame_offset() const {
    QORScene* scene = view_ != nullptr ? view_->scene() : nullptr;
    const CoverSheet* cover = scene != nullptr ? scene->cover_sheet() : nullptr;
    const TrimmedXSheetConverter* trims = cover != nullptr ? cover->trimmed_sheet() : nullptr;
    // A negative trim start counts as no offset: -3 gives 0, while 5 gives 5.
    return trims != nullptr ? std::max(trims->trim_start(), 0) : 0;
}

// Walks the tree under path and selects the first node or transformable glyph whose node is marked
// selected. When none qualifies it returns false and selects nothing.
bool DWGlyphScene::select_first_marked(GlyphCanvas* path) {
    if (path == nullptr) return false;
    for (GlyphTreeWalker walk(*path, GlyphTreeWalker::kAll); walk.has_current(); walk.next()) {
        GlyphCanvas* at = walk.current();
        auto* g = dynamic_cast<DWGlyph*>(at->inq_current());
        if (g == nullptr || g->node() == nullptr || !g->node()->is_selected()) continue;
        if (g->inq_type() != DWGlyph::kNodeKind && g->inq_type() != DWGlyph::kTransformableKind) continue;
        at->select(0);
        at->damage_bounds();
        return true;
    }
    return false;
}

// frame_ changes before the glyphs are told, so a glyph that asks the scene meanwhile gets the new
// frame. The view transform follows once they have all been moved to it.
void DWGlyphScene::set_frame(int frame) {
    frame_ = frame;
    refresh_camera();
    for (auto& g : glyphs_) {
        g->set_frame(frame);
        g->changed(0);
    }
    if (view_glyph_ != nullptr) view_glyph_->update_view_transform();
}

void DWGlyphScene::set_tile(int columns, int rows, int column, int row) {
    columns_ = columns;
    rows_ = rows;
    column_ = column;
    row_ = row;
    // The cast holds because build() puts a DWTileGroup here. Setting the cell asks for no redraw;
    // damage() does that.
    static_cast<DWTileGroup*>(tile_group_.get())->set_cell(columns, rows, column, row);
}

// Builds a path from the root's content through the tile group, view glyph and output glyph, then
// one step per node. The output node may head the list or be left out: {output, A, B} and {A, B}
// give the same path. Each node's glyph must sit directly in the one before it; otherwise the
// result is null. The caller owns the path.
GlyphCanvas* DWGlyphScene::path_to(const std::vector<CNode*>& nodes) {
    GlyphCanvasRoot* root = canvas() != nullptr ? canvas()->inq_root() : nullptr;
    if (root == nullptr || output_glyph_ == nullptr) return nullptr;
    auto path = std::make_unique<GlyphCanvas>();
    path->set_root(root);
    Glyph* previous = root;
    auto push = [&](Glyph* g) {
        auto* group = dynamic_cast<GlyphGroup*>(previous);
        // The record is looked up inside the previous group, so a glyph with several parents gets
        // the one that belongs to this route.
        GlyphOffset* record = group != nullptr && g != nullptr ? g->find_instance_in(group) : nullptr;
        if (record == nullptr) return false;
        path->push_instance(record);
        previous = g;
        return true;
    };
    if (!push(root->inq_content()) || !push(tile_group_.get()) || !push(view_glyph_.get()) || !push(output_glyph_))
        return nullptr;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i == 0 && nodes[0] == output_node()) continue;
        if (!push(glyph_of(nodes[i]))) return nullptr;
    }
    path->set_root(previous);
    return path.release();
}

// An empty list, or one that path_to() cannot follow, clears the view path. The image's source is
// chosen by the view glyph, so it is refreshed in either case.
void DWGlyphScene::restore_view_path(const std::vector<CNode*>& nodes) {
    if (view_glyph_ == nullptr) return;
    view_glyph_->set_view_path(nodes.empty() ? nullptr : path_to(nodes));
    update_render_source();
}

void DWGlyphScene::clear_view_path() {
    if (view_glyph_ != nullptr) view_glyph_->set_view_path(nullptr);
    update_render_source();
}

// Any kind but kCamera, or an output without a single camera input, leaves the list empty, and
// that clears the view path.
void DWGlyphScene::set_view_node(int kind) {
    std::vector<CNode*> nodes;
    if (kind == DWView::kCamera && output_glyph_ != nullptr) {
        // The output's one input when it is a camera node.
        CNode* camera = nullptr;
        int count = 0;
        for (Glyph* g : *output_glyph_->inq_sub_glyphs()) {
            auto* dg = dynamic_cast<DWGlyph*>(g);
            if (dg == nullptr) continue;
            ++count;
            camera = dg->node();
        }
        if (count == 1 && camera != nullptr && camera->is_camera()) nodes = {output_node(), camera};
    }
    restore_view_path(nodes);
}

void DWGlyphScene::view_next_node() {
    // One node further along the output's first inputs, wrapping to none.
    std::vector<CNode*> nodes{output_node()};
    CNode* current = view_glyph_ != nullptr ? view_glyph_->view_node() : nullptr;
    DWGlyph* at = output_glyph_;
    bool passed = current == nullptr;
    // With a chain of output, A, B: no view node leads to A, A leads to B, and B has no further
    // input, so the path is cleared. A current node that is not on this chain also ends in
    // clearing.
    while (at != nullptr) {
        DWGlyph* next = nullptr;
        for (Glyph* g : *at->inq_sub_glyphs()) {
            if ((next = dynamic_cast<DWGlyph*>(g)) != nullptr) break;
        }
        if (next == nullptr) break;
        nodes.push_back(next->node());
        if (passed) {
            restore_view_path(nodes);
            return;
        }
        if (next->node() == current) passed = true;
        at = next;
    }
    restore_view_path({});
}

void DWGlyphScene::update_render_source() {
    if (image_ == nullptr || view_glyph_ == nullptr) return;
    image_->set_source(view_glyph_->first_effective_node(), 0);
}

void DWGlyphScene::set_title(const QORString& text) {
    if (view_ != nullptr) view_->set_title(text);
}

void DWGlyphScene::damage() {
    if (tile_group_ != nullptr) tile_group_->damage_bounds();
}

QORScene* DWGlyphScene::scene_document() const { return view_ != nullptr ? view_->scene() : nullptr; }

void DWGlyphScene::refresh_camera() {
    QORScene* doc = scene_document();
    if (camera_ == nullptr || doc == nullptr || doc->camera() == nullptr) return;
    // Damage is reported before and after the change so that both the old and the new outline get
    // redrawn.
    camera_->damage_bounds();
    camera_->set_rect(doc->camera()->frame());
    camera_->damage_bounds();
}

void DWGlyphScene::update_chart_settings() {
    QORScene* doc = scene_document();
    const QORFieldChart* chart = doc != nullptr ? doc->field_chart() : nullptr;
    if (chart_ == nullptr || chart == nullptr) return;
    chart_->set_settings(chart->chart_type(), chart->field_size(), chart->aspect_ratio());
}

// Puts the field chart on the one selected node, or takes it off if it is already there. With
// nothing selected it falls back to the output or its camera input. Several selections, or a glyph
// of another kind, bring an alert and leave the chart as it was.
void DWGlyphScene::chart_selected() {
    GlyphCanvasRoot* root = canvas() != nullptr ? canvas()->inq_root() : nullptr;
    if (root == nullptr || output_glyph_ == nullptr || chart_ == nullptr) return;
    GlyphCanvas top;
    top.set_root(root);
    std::vector<GlyphCanvas*> selected;
    if (GlyphInstancePtrEDList* list = top.inq_selection()) selected.assign(list->begin(), list->end());
    // Declared outside the block because selected holds only a plain pointer to this path, which
    // is used until the end of the method.
    std::unique_ptr<GlyphCanvas> fallback;
    if (selected.empty()) {
        // The camera directly in front of the output, or the output itself.
        std::vector<CNode*> nodes{output_node()};
        int count = 0;
        CNode* front = nullptr;
        for (Glyph* g : *output_glyph_->inq_sub_glyphs()) {
            ++count;
            if (auto* dg = dynamic_cast<DWGlyph*>(g)) front = dg->node();
        }
        // Every sub glyph is counted, the scene's own camera glyph included, so 2 means that glyph
        // and one input.
        if (count == 2 && front != nullptr && front->is_camera()) nodes.push_back(front);
        fallback.reset(path_to(nodes));
        if (fallback == nullptr) return;
        fallback->select(1);
        selected.push_back(fallback.get());
    }
    if (selected.size() != 1) {
        alert(QORMessage("drawwindow/OneBorderChart"));
        return;
    }
    GlyphCanvas* path = selected.front();
    Glyph* glyph = path->inq_current();
    const int kind = glyph != nullptr ? glyph->inq_type() : 0;
    if (kind != DWGlyph::kNodeKind && kind != DWGlyph::kTransformableKind) {
        alert(QORMessage("drawwindow/ChartNodes"));
        return;
    }
    // The position is kept as nodes rather than glyphs, so restore_chart_path() can find it again
    // in a rebuilt tree.
    std::vector<CNode*> nodes;
    const auto& records = path->inq_path();
    for (size_t i = kOutputRecord; i < records.size(); ++i) {
        auto* g = dynamic_cast<DWGlyph*>(records[i]->inq_glyph());
        if (g != nullptr) nodes.push_back(g->node());
    }
    // view_ cannot be null here: root came from canvas(), which needs a view.
    if (view_->has_chart_path() && nodes == view_->chart_path()) {
        chart_->clear_path();
        view_->set_chart_path(nullptr);
    } else {
        view_->replace_chart_path(nodes);
        // The chart gets its own copy, since path may be the fallback that is deleted on return.
        chart_->set_path(new GlyphCanvas(*path));
    }
    if (canvas() != nullptr) canvas()->damage();
}

// Puts the chart back from the node list kept by the view. If that list no longer leads through
// the tree, both the list and the chart's path are dropped.
void DWGlyphScene::restore_chart_path() {
    if (chart_ == nullptr) return;
    GlyphCanvas* path = view_ != nullptr && view_->has_chart_path() ? path_to(view_->chart_path()) : nullptr;
    if (path == nullptr) {
        if (view_ != nullptr) view_->set_chart_path(nullptr);
        chart_->clear_path();
        return;
    }
    // A chart already on this path stays as it is.
    if (chart_->chart_path() != nullptr && GlyphCanvas::same_position(*path, *chart_->chart_path()) && chart_->visible()) {
        // This path belongs to the caller of path_to() and the chart is not taking it, so it is
        // freed here.
        delete path;
        return;
    }
    chart_->clear_path();
    chart_->set_path(path);
}

// Clears the glyph's path only. The view keeps its node list, so restore_chart_path() can bring
// the chart back.
void DWGlyphScene::clear_chart() {
    if (chart_ != nullptr) chart_->clear_path();
}
