/*
 * Shows prototype nodes, one per visible node class plus macros, as glyphs in a tabbed panel.
 * set_up() builds the canvas, frame, glyph manager and tool, then one prototype per descriptor.
 * Prototypes are owned in one list and described in a second, which is sorted by name lazily, when
 * something reads it. refresh() clears the canvas and fills it with the chosen category, and
 * layout() places the glyphs in a grid. The frame can be destroyed from outside, so categories and
 * selection are kept here and a new frame is filled from them.
 */
#include "RepositoryWindow.h"

#include <QSignalBlocker>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "CanvasHostWidget.h"
#include "CNodeCategory.h"
#include "CNodeDescriptor.h"
#include "CNodeGenericOp.h"
#include "LayoutMemberWindow.h"
#include "NodeDragOutTool.h"
#include "NodeGlyph.h"
#include "NodeGlyphRegistry.h"
#include "NodePanel.h"
#include "NodeQueries.h"
#include "SceneGraphGlyphManager.h"
#include "StandInCNode.h"

namespace {

// A category name as its tab shows it: a lone "&" would mark a mnemonic.
QString tab_text(const QORString& name) { return QString::fromUtf8(name.c_str()).replace('&', "&&"); }

// The upper-case first letter of a name; 0 for none.
int first_letter(const QORString& name) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    return name.c_str() != nullptr && name.c_str()[0] != 0 ? std::toupper(static_cast<unsigned char>(name.c_str()[0])) : 0;
}

// The key jump's letter: that of the node's class menu name.
int jump_letter(const CNode& node) { return first_letter(sgraph::class_menu_name(node)); }

template <class F>
void for_each_glyph(NodeGraphCanvas& canvas, F f) {
    for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr; d = d->next())
        if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->node() != nullptr) f(*g);
}

}  // namespace

RepositoryWindow::RepositoryWindow() = default;

// The glyphs are cleared while the prototypes they show are still alive, and the event handler is
// detached before the controller is destroyed with the members.
RepositoryWindow::~RepositoryWindow() {
    layout_window_.reset();
    delete frame_.data();
    if (canvas_ != nullptr) {
        canvas_->clear_graphics();
        canvas_->set_event_handler(nullptr);
    }
}

MFCRepositoryWindowForm* RepositoryWindow::form() const { return frame_ != nullptr ? frame_->form() : nullptr; }

NodePanelTabCtrl* RepositoryWindow::tabs() const { return form() != nullptr ? form()->tabs() : nullptr; }

CanvasHostWidget* RepositoryWindow::canvas_widget() const {
    return form() != nullptr ? CanvasHostWidget::of(form()->canvas_control()) : nullptr;
}

// Returns null before set_up(). Afterwards it makes a new frame if the old one was destroyed, so
// callers should ask again and not keep the pointer.
NodePanelFrame* RepositoryWindow::frame() {
    if (set_up_ && frame_ == nullptr) make_frame();
    return frame_;
}

void RepositoryWindow::make_frame() {
    layout_window_.reset();
    frame_ = new NodePanelFrame(this);
    frame_->setAttribute(Qt::WA_DeleteOnClose, false);
    frame_->setWindowTitle(QString::fromUtf8(NodePanelFrame::kTitle));
    frame_->create_client();
    // Drawn into the form's canvas control, which it has to be bound to first.
    canvas_->attach(nullptr);
    frame_->resize(360, 240);
    if (NodePanelTabCtrl* t = tabs()) {
        // On the first call categories_ is still empty and the loop adds nothing; for a remade
        // frame it restores the tabs in their old order. Signals are held so that filling the
        // strip does not count as a choice of tab.
        const QSignalBlocker quiet(t);
        for (const QORString& name : categories_) t->addTab(tab_text(name));
        if (selected_ >= 0) t->setCurrentIndex(selected_);
    }
    layout_window_ = std::make_unique<LayoutMemberWindow>(frame_, QORString(kWindowName));
    // The frame goes with the main frame's area: the layouts must not reach it then.
    QObject::connect(frame_, &QObject::destroyed, [this] { layout_window_.reset(); });
}

GraphicCanvas* RepositoryWindow::canvas() const { return canvas_.get(); }

void RepositoryWindow::update() {
    if (canvas_ != nullptr) canvas_->damage();
}

// A macro is named after its scene file, without folder or last extension: "lib/fog.v2.abc"
// becomes "fog.v2.abc" and then "fog.v2". A dot in first place is kept, so ".abc" stays as it is.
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

// Runs once. The canvas must exist before make_frame(), which attaches it, and the manager before
// refresh(), which makes glyphs with it.
void RepositoryWindow::set_up() {
    if (set_up_) return;
    set_up_ = true;
    canvas_ = std::make_unique<NodePanelCanvas>(this);
    make_frame();
    manager_ = std::make_unique<SceneGraphGlyphManager>(nullptr, canvas_.get());
    canvas_->set_manager(manager_.get());
    controller_ = std::make_unique<RepositoryToolkit>(this);
    canvas_->set_event_handler(controller_.get());
    controller_->select_default_tool();

    for (const QORString& name : category_names()) add_category(name);
    for (CNodeDescriptor* d : CNodeGenericOpRegistry::instance().node_descriptors()) {
        if (d == nullptr || d->hidden()) continue;
        auto n = std::make_unique<StandInCNode>(d);
        n->create_channels();
        const QORString category = category_name(d->category());
        const int index = category_index(category);
        insert_prototype(std::move(n), index);
        // Selecting does not refill the canvas, so the loop stays cheap and the category of the
        // last class inserted is the one that refresh() shows.
        select_category(category, true);
    }
    cell_width_ = cell_height_ = 0;
    shown_count_ = 0;
    refresh();
    install_key_handler();
}

// The entry holds a plain pointer and owned_ holds the node itself, so the two lists must gain and
// lose prototypes together. Sorting is put off until order() runs, which lets many inserts share
// one sort.
void RepositoryWindow::insert_prototype(std::unique_ptr<StandInCNode> prototype, int category) {
    if (prototype == nullptr) return;
    QORString name = display_name(*prototype);
    // A class's display name is its menu name; a macro's is its scene's.
    const bool macro = dynamic_cast<const StandInMacroCNode*>(prototype.get()) != nullptr;
    const int letter = macro ? jump_letter(*prototype) : first_letter(name);
    entries_.push_back(Entry{prototype.get(), std::move(name), category, letter});
    ordered_ = false;
    owned_.push_back(std::move(prototype));
}

// Brings entries_ into name order if an insert has happened since the last sort. The sort is
// stable, so equal names keep their order of insertion. Clearing listed_ makes prototypes()
// rebuild its list as well.
void RepositoryWindow::order() const {
    if (ordered_) return;
    ordered_ = true;
    listed_ = false;
    // The entries' places are sorted, then the entries moved once each.
    std::vector<std::size_t> by_name(entries_.size());
    std::iota(by_name.begin(), by_name.end(), std::size_t{0});
    std::stable_sort(by_name.begin(), by_name.end(), [this](std::size_t a, std::size_t b) {
        return compare_strings(entries_[a].name, entries_[b].name) < 0;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    for (std::size_t i : by_name) sorted.push_back(std::move(entries_[i]));
    entries_ = std::move(sorted);
}

const QORLinkedList& RepositoryWindow::prototypes() const {
    order();
    if (!listed_) {
        listed_ = true;
        prototype_list_.clear();
        for (const Entry& e : entries_) prototype_list_.append(e.node);
    }
    return prototype_list_;
}

// Glyphs and remembered letters go first because they point at nodes about to be deleted. The
// canvas is left empty, even of other categories, until refresh() is called. Erasing keeps the
// remaining entries sorted.
void RepositoryWindow::remove_prototypes(int category) {
    if (canvas_ != nullptr) canvas_->clear_graphics();
    shown_count_ = 0;
    shown_letters_.clear();
    order();
    listed_ = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->category != category) {
            ++it;
            continue;
        }
        // The pointer is saved because erasing the entry ends access to it; erasing the match in
        // owned_ then destroys the node.
        StandInCNode* gone = it->node;
        it = entries_.erase(it);
        owned_.erase(std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == gone; }));
    }
}

// Gives -1 for a node that is not listed, and also for one inserted without a valid category.
int RepositoryWindow::category_of(const CNode& prototype) const {
    for (const Entry& e : entries_)
        if (e.node == &prototype) return e.category;
    return -1;
}

// Empty and duplicate names are ignored. Names and tabs are appended together, so a category's
// index is also its tab's index. The current tab is set again afterwards in case adding one moved
// it.
void RepositoryWindow::add_category(const QORString& name, void*) {
    if (name.is_empty() || category_index(name) >= 0) return;
    categories_.push_back(name);
    if (NodePanelTabCtrl* t = tabs()) {
        const QSignalBlocker quiet(t);
        t->addTab(tab_text(name));
        if (selected_ >= 0) t->setCurrentIndex(selected_);
    }
}

int RepositoryWindow::category_index(const QORString& name) const {
    for (std::size_t i = 0; i < categories_.size(); ++i)
        if (categories_[i] == name) return static_cast<int>(i);
    return -1;
}

void RepositoryWindow::select_category(const QORString& name, bool) { select_index(category_index(name)); }

// A negative index is accepted and makes fill() show each entry that has a category, while the
// strip keeps its tab. An index past the end changes nothing. The canvas is not refilled here,
// unlike in tab_chosen().
void RepositoryWindow::select_index(int index) {
    if (index >= static_cast<int>(categories_.size())) return;
    selected_ = index;
    if (NodePanelTabCtrl* t = tabs(); t != nullptr && index >= 0) {
        const QSignalBlocker quiet(t);
        t->setCurrentIndex(index);
    }
}

void RepositoryWindow::tab_chosen(int index) {
    if (index < 0 || index == selected_) return;
    selected_ = index;
    refresh();
}

int RepositoryWindow::current_category() const { return selected_; }

void RepositoryWindow::refresh() {
    if (canvas_ == nullptr) return;
    canvas_->clear_graphics();
    shown_count_ = 0;
    shown_letters_.clear();
    fill();
}

void RepositoryWindow::fill() {
    cell_width_ = cell_height_ = 0;
    order();
    const int c = current_category();
    for (const Entry& e : entries_) {
        // Entries with a negative category are not shown under any selection.
        if (e.category < 0 || (c >= 0 && e.category != c)) continue;
        const CNodeDescriptor* d = e.node->node_class_descriptor();
        NodeGlyph* g = make_node_glyph(d != nullptr ? d->name() : QORString(e.node->class_name()), e.node, manager_.get());
        if (g == nullptr) continue;
        // Laid out as the canvas takes it.
        canvas_->add_graphic(g);
        // Recorded in the order the glyphs are added, which lets key_jump() walk this list
        // alongside the display list.
        shown_letters_.emplace_back(g, e.letter);
        ++shown_count_;
        // A node's width runs along y in this panel, so width and height trade places. With a
        // largest width of 60, a largest height of 20 and a stub of 8, a cell is 20 + 10 = 30 wide
        // and 60 + 10 + 16 = 86 high.
        cell_width_ = std::max(cell_width_, e.node->get_height());
        cell_height_ = std::max(cell_height_, e.node->get_width());
    }
    const double stub = entries_.empty() ? 8.0 : entries_.back().node->stub_length();
    cell_height_ += 10 + 2 * stub;
    cell_width_ += 10;
    layout();
}

// Fills rows from the highest y downwards, left to right. With cells of 30 by 86, a device 100
// wide and 7 glyphs, there are 3 columns and (7 + 2) / 3 = 3 rows; the first glyph lands at x 15,
// y 2.5 * 86 = 215. At least one column is used, however narrow the device. Before the first fill
// the cell size is zero and nothing happens.
void RepositoryWindow::layout() {
    if (canvas_ == nullptr || cell_width_ <= 0 || cell_height_ <= 0) return;
    const QORRectangle device = canvas_->inq_device_rect();
    const int columns = std::max(1, static_cast<int>(std::floor(device.width() / cell_width_)));
    const int rows = std::max(1, (shown_count_ + columns - 1) / columns);
    int row = rows - 1, column = 0;
    for_each_glyph(*canvas_, [&](NodeGlyph& g) {
        g.node()->set_position(Vector2((column + 0.5) * cell_width_, (row + 0.5) * cell_height_));
        g.follow_node();
        if (++column == columns) {
            column = 0;
            --row;
        }
    });
    const double total = rows * cell_height_;
    canvas_->set_view(0, total - device.height(), canvas_->inq_scale(), false);
    canvas_->damage();
}

// The tab strip passes its typed letters on itself.
void RepositoryWindow::install_key_handler() {}

// Takes upper-case letters and digits; other keys return false and are left to the caller. The
// glyph chosen has the nearest letter at or after the key, and the first one wins a tie. With
// letters A, C and M, key B skips A, takes C at distance 1 and passes over M at distance 11.
bool RepositoryWindow::key_jump(int key) {
    if (canvas_ == nullptr || !((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
    NodeGlyph* first = nullptr;
    NodeGlyph* found = nullptr;
    int limit = 1000;
    // The fill's glyphs come in the display list's order; any other is asked.
    std::size_t next_shown = 0;
    for (DisplayGraphic* d = canvas_->inq_display_list().first(); d != nullptr; d = d->next()) {
        NodeGlyph* g = nullptr;
        int f = 0;
        // The index moves on only when the glyph matches, so a graphic that fill() did not add
        // leaves the two lists in step.
        if (next_shown < shown_letters_.size() && shown_letters_[next_shown].first == d) {
            g = shown_letters_[next_shown].first;
            f = shown_letters_[next_shown++].second;
        } else {
            g = dynamic_cast<NodeGlyph*>(d);
            if (g == nullptr || g->node() == nullptr) continue;
            f = jump_letter(*g->node());
        }
        if (first == nullptr) first = g;
        if (f < key || f - key >= limit) continue;
        limit = f - key;
        found = g;
        if (limit == 0) break;
    }
    // An empty canvas still counts as having handled the key.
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
