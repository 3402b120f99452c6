#include "RepositoryWindow.h"

#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "CanvasHostWidget.h"
#include "CNodeCategory.h"
#include "CNodeDescriptor.h"
#include "CNodeGenericOp.h"
#include "MFCRepositoryWindowForm.h"
#include "NodeDragOutTool.h"
#include "NodeGlyph.h"
#include "NodeGlyphRegistry.h"
#include "NodeGraphCanvas.h"
#include "NodeQueries.h"
#include "SceneGraphGlyphManager.h"
#include "StandInCNode.h"

namespace {

template <class F>
void for_each_glyph(NodeGraphCanvas& canvas, F f) {
    for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr; d = d->next())
        if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->node() != nullptr) f(*g);
}

}  // namespace

RepositoryWindow::RepositoryWindow() = default;

RepositoryWindow::~RepositoryWindow() {
    if (canvas_ != nullptr) {
        canvas_->clear_graphics();
        canvas_->set_event_handler(nullptr);
    }
    form_.reset();
    if (canvas_widget_ != nullptr) canvas_widget_->set_graphic_canvas(nullptr);
}

QWidget* RepositoryWindow::widget() const { return form_ != nullptr ? form_->widget() : nullptr; }

GraphicCanvas* RepositoryWindow::canvas() const { return canvas_.get(); }

void RepositoryWindow::update() {
    if (canvas_ != nullptr) canvas_->damage();
}

QORString RepositoryWindow::display_name(const CNode& prototype) {
    if (const auto* macro = dynamic_cast<const StandInMacroCNode*>(&prototype)) {
        std::string path = macro->name().c_str() != nullptr ? macro->name().c_str() : "";
        const std::size_t slash = path.find_last_of("/\\");
        if (slash != std::string::npos) path.erase(0, slash + 1);
        const std::size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot > 0) path.erase(dot);
        return QORString(path.c_str());
    }
    return sgraph::class_menu_name(prototype);
}

void RepositoryWindow::set_up() {
    if (set_up_) return;
    set_up_ = true;
    canvas_ = std::make_unique<NodeGraphCanvas>();
    canvas_widget_ = std::make_unique<CanvasHostWidget>();
    canvas_widget_->resize(360, 300);
    canvas_widget_->set_graphic_canvas(canvas_.get());
    canvas_->attach(nullptr);
    manager_ = std::make_unique<SceneGraphGlyphManager>(nullptr, canvas_.get());
    canvas_->set_manager(manager_.get());
    controller_ = std::make_unique<RepositoryToolkit>(this);
    canvas_->set_event_handler(controller_.get());
    controller_->select_default_tool();
    form_ = std::make_unique<MFCRepositoryWindowForm>(canvas_widget_.get());
    form_->widget()->setWindowTitle(QStringLiteral("Node Panel"));
    form_->widget()->resize(360, 330);
    form_->set_selection_hook([this] { refresh(); });
    form_->set_resize_hook([this] { layout(); });

    for (const QORString& name : category_names()) add_category(name);
    for (CNodeDescriptor* d : CNodeGenericOpRegistry::instance().node_descriptors()) {
        if (d == nullptr || d->hidden()) continue;
        auto n = std::make_unique<StandInCNode>(d);
        n->create_channels();
        const QORString category = category_name(d->category());
        const int index = category_index(category);
        insert_prototype(std::move(n), index);
        select_category(category, true);
    }
    cell_width_ = cell_height_ = 0;
    shown_count_ = 0;
    refresh();
    install_key_handler();
}

void RepositoryWindow::insert_prototype(std::unique_ptr<StandInCNode> prototype, int category) {
    if (prototype == nullptr) return;
    Entry e{prototype.get(), display_name(*prototype), category};
    // After the equal names: before the first one that compares greater.
    auto at = std::upper_bound(entries_.begin(), entries_.end(), e.name, [](const QORString& name, const Entry& x) {
        return compare_strings(name, x.name) < 0;
    });
    const int index = static_cast<int>(at - entries_.begin());
    if (index < prototype_list_.count())
        prototype_list_.insert_at(index, e.node);
    else
        prototype_list_.append(e.node);
    entries_.insert(at, std::move(e));
    owned_.push_back(std::move(prototype));
}

void RepositoryWindow::remove_prototypes(int category) {
    if (canvas_ != nullptr) canvas_->clear_graphics();
    shown_count_ = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->category != category) {
            ++it;
            continue;
        }
        prototype_list_.remove(it->node);
        StandInCNode* gone = it->node;
        it = entries_.erase(it);
        owned_.erase(std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == gone; }));
    }
}

int RepositoryWindow::category_of(const CNode& prototype) const {
    for (const Entry& e : entries_)
        if (e.node == &prototype) return e.category;
    return -1;
}

void RepositoryWindow::add_category(const QORString& name, void*) {
    if (form_ == nullptr || name.is_empty() || form_->index_of(name) >= 0) return;
    form_->append(name);
}

int RepositoryWindow::category_index(const QORString& name) const {
    return form_ != nullptr ? form_->index_of(name) : 0;
}

void RepositoryWindow::select_category(const QORString& name, bool) {
    if (form_ != nullptr) form_->select(name);
}

int RepositoryWindow::current_category() const { return form_ != nullptr ? form_->selected() : 0; }

void RepositoryWindow::refresh() {
    if (canvas_ == nullptr) return;
    canvas_->clear_graphics();
    shown_count_ = 0;
    fill();
}

void RepositoryWindow::fill() {
    cell_width_ = cell_height_ = 0;
    const int c = current_category();
    for (const Entry& e : entries_) {
        if (e.category < 0 || (c >= 0 && e.category != c)) continue;
        const CNodeDescriptor* d = e.node->node_class_descriptor();
        NodeGlyph* g = make_node_glyph(d != nullptr ? d->name() : QORString(e.node->class_name()), e.node, manager_.get());
        if (g == nullptr) continue;
        canvas_->add_graphic(g);
        g->relayout();
        ++shown_count_;
        cell_width_ = std::max(cell_width_, e.node->get_height());
        cell_height_ = std::max(cell_height_, e.node->get_width());
    }
    const double stub = entries_.empty() ? 8.0 : entries_.back().node->stub_length();
    cell_height_ += 10 + 2 * stub;
    cell_width_ += 10;
    layout();
}

void RepositoryWindow::layout() {
    if (canvas_ == nullptr || cell_width_ <= 0 || cell_height_ <= 0) return;
    const QORRectangle device = canvas_->inq_device_rect();
    const int columns = std::max(1, static_cast<int>(std::floor(device.width() / cell_width_)));
    const int rows = std::max(1, (shown_count_ + columns - 1) / columns);
    int row = rows - 1, column = 0;
    for_each_glyph(*canvas_, [&](NodeGlyph& g) {
        g.node()->set_position(Vector2((column + 0.5) * cell_width_, (row + 0.5) * cell_height_));
        g.sync_position();
        g.relayout();
        if (++column == columns) {
            column = 0;
            --row;
        }
    });
    const double total = rows * cell_height_;
    canvas_->set_view(0, total - device.height(), canvas_->inq_scale(), false);
    canvas_->damage();
}

void RepositoryWindow::install_key_handler() {
    if (form_ != nullptr) form_->set_key_handler([this](int key) { return key_jump(key); });
}

bool RepositoryWindow::key_jump(int key) {
    if (canvas_ == nullptr || !((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
    NodeGlyph* first = nullptr;
    NodeGlyph* found = nullptr;
    int limit = 1000;
    for (DisplayGraphic* d = canvas_->inq_display_list().first(); d != nullptr; d = d->next()) {
        auto* g = dynamic_cast<NodeGlyph*>(d);
        if (g == nullptr || g->node() == nullptr) continue;
        if (first == nullptr) first = g;
        const QORString menu = sgraph::class_menu_name(*g->node());
        const int f = menu.c_str() != nullptr && menu.c_str()[0] != 0
                          ? std::toupper(static_cast<unsigned char>(menu.c_str()[0]))
                          : 0;
        if (f < key || f - key >= limit) continue;
        limit = f - key;
        found = g;
        if (limit == 0) break;
    }
    if (first == nullptr) return true;
    const double floor_y = first->node()->position().y - first->node()->get_width();
    double y = floor_y;
    if (found != nullptr)
        y = std::max(floor_y, found->node()->position().y + found->node()->get_width() -
                                  canvas_->inq_world_rect().height());
    canvas_->set_view(canvas_->inq_origin().x, y, canvas_->inq_scale(), false);
    canvas_->damage();
    return true;
}
