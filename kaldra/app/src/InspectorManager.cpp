/*
 * Chooses the inspector pages that suit the current selection and puts them in the inspector
 * window. Changes merely mark the manager dirty; update() later gathers the selection, picks one
 * case by priority and lets the choose methods stage pages, which apply_pages() compares with
 * those shown. The choices cascade: keys lead on to their columns, and columns to paths and nodes.
 * Meanwhile the lists of considered items are filled, and the free functions above the class offer
 * them to the pages through listing_manager(). The active tab is remembered for each combination
 * of page kinds.
 */
#include "InspectorManager.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "CNode.h"
#include "CNodeGraph.h"
#include "Column.h"
#include "KaldraApp.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "KeyCellTimingInspector_WIN32.h"
#include "KeyCellView.h"
#include "MFCNodeColumnInspector.h"
#include "NodeColumnUI.h"
#include "SubColumnInspector.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include "SubColumnView.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QORLinkedList.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "WindowRegistry.h"
#include "XSNode.h"
#include "XSheet.h"

namespace {

// Returning a reference to the pointer lets one accessor serve both for installing and for
// reading. The pages stay the installer's: nothing here deletes them, and readers must allow for
// null.
ColumnTypePages*& column_pages() {
    static ColumnTypePages* pages = nullptr;
    return pages;
}

KeyTypePages*& key_pages() {
    static KeyTypePages* pages = nullptr;
    return pages;
}

NodeHandleSelection*& node_handles() {
    static NodeHandleSelection* handles = nullptr;
    return handles;
}

// The manager whose lists the node-column interfaces read: the last to update.
InspectorManager*& listing_manager() {
    // Set by update() and cleared by the destructor of the manager it names, so it is null before
    // the first update and may become null again.
    static InspectorManager* manager = nullptr;
    return manager;
}

// The node columns that hold the node tab's entries: each entry's nearest
// enclosing column with a node, once each.
std::vector<SubColumn*> listed_node_columns() {
    std::vector<SubColumn*> out;
    if (listing_manager() == nullptr) return out;
    for (SubColumn* entry : listing_manager()->node_list()) {
        // The climb starts at the entry itself. An entry with no such column at or above it is
        // left out.
        SubColumn* c = entry;
        while (c != nullptr && !(c->is_column() && c->column_node() != nullptr)) c = c->parent();
        if (c != nullptr && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

std::vector<KeyCell*> listed_key_cells() {
    std::vector<KeyCell*> cells;
    if (listing_manager() == nullptr) return cells;
    for (KeyCellView* view : listing_manager()->key_list())
        if (view != nullptr && view->cell() != nullptr) cells.push_back(view->cell());
    return cells;
}

// The plain sub-columns among the column tab's entries, with the tracks of
// the whole columns among them, which the column types' pages act on.
std::vector<SubColumn*> listed_subcolumns() {
    std::vector<SubColumn*> out;
    if (listing_manager() == nullptr) return out;
    for (SubColumn* entry : listing_manager()->column_list()) {
        auto* column = dynamic_cast<Column*>(entry);
        if (column == nullptr) {
            // The search is needed because a track can be selected by itself and also come in
            // through its column.
            if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
            continue;
        }
        // One level is opened: a track that is itself a column is listed as it stands, not
        // replaced by its own tracks.
        ListWalker w(column->tracks());
        while (w.next() != nullptr) {
            auto* track = static_cast<SubColumn*>(w.current());
            if (std::find(out.begin(), out.end(), track) == out.end()) out.push_back(track);
        }
    }
    return out;
}

std::vector<SubColumn*> listed_column_list() {
    return listing_manager() != nullptr ? listing_manager()->path_list() : std::vector<SubColumn*>{};
}

// The key selection of the current set's exposure-sheet view, which the timing page edits.
KeySelection* current_key_selection() {
    // The application's current window set comes first; the listing manager's set is the fallback
    // when there is no controller or it has no set.
    auto* controller = dynamic_cast<SceneController*>(QORApp_PBC::instance());
    SceneWindowSet* set = controller != nullptr ? controller->scene_window_set() : nullptr;
    if (set == nullptr && listing_manager() != nullptr) set = listing_manager()->window_set();
    XSheetView* view = set != nullptr ? set->xsheet_view() : nullptr;
    return view != nullptr ? view->inq_key_selection() : nullptr;
}

// The text pages, made on first use and kept until the process ends.
enum Message {
    kMultipleKeys,
    kNoKeyInspector,
    kMultipleColumns,
    kMultiplePaths,
    kNoColumnInspector,
    kMultipleNodes,
    kMessages
};
MessagePage& message_page(Message m) {
    // The texts are indexed by Message, so a new value needs its text at the same position.
    static const char* const kTexts[kMessages] = {"Multiple Key types selected",    "No key inspector available",
                                                  "Multiple Column types selected", "Multiple Column types selected",
                                                  "No column inspector defined",    "Multiple Node types selected"};
    static MessagePage* pages[kMessages] = {};
    if (pages[m] == nullptr) pages[m] = new MessagePage(QORString(kTexts[m]));
    return *pages[m];
}

QMdiArea* frame_area() {
    auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
    return app != nullptr && app->main_frame() != nullptr ? app->main_frame()->mdi_area() : nullptr;
}

template <class T>
void append_once(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

SubColumn* first_child(SubColumn* entry) {
    auto* column = dynamic_cast<Column*>(entry);
    // The count is tested first because head() is dereferenced below.
    if (column == nullptr || column->track_count() == 0) return nullptr;
    return static_cast<SubColumn*>(column->tracks().head()->object());
}

SubColumn* last_child(SubColumn* entry) {
    // Follows the last track down to the deepest level. For a column whose last track is a column
    // ending in track t, the result is t; a plain sub-column or an empty column is its own result.
    for (;;) {
        auto* column = dynamic_cast<Column*>(entry);
        if (column == nullptr || column->track_count() == 0) return entry;
        entry = static_cast<SubColumn*>(column->tracks().tail()->object());
    }
}

// The page of the back-end the track's view answers, else the installed column pages'.
InspectorPage* type_page(SubColumn* track) {
    // Callers pass the result of first_child() straight in, and that can be null.
    if (track == nullptr) return nullptr;
    SubColumnView* view = SubColumnView::view_of(track);
    SubColumnInspector* backend = view != nullptr ? view->inq_column_ui() : nullptr;
    if (InspectorPage* page = backend != nullptr ? backend->inspector_page() : nullptr) return page;
    return column_pages() != nullptr ? column_pages()->page_of(track) : nullptr;
}

// The "Key" page of a key cell: its view's back-end's, else the installed key pages'.
InspectorPage* key_page_of(const KeyItem& item) {
    KeyCellInspector* backend = item.cell != nullptr ? item.cell->inspector() : nullptr;
    if (InspectorPage* page = backend != nullptr ? backend->inspector_page() : nullptr) return page;
    return key_pages() != nullptr && item.column != nullptr ? key_pages()->key_page(item.column) : nullptr;
}

InspectorPage* timing_page_of(const KeyItem& item) {
    KeyCellTimingInspector_PBC* backend = item.cell != nullptr ? item.cell->timing_inspector() : nullptr;
    if (InspectorPage* page = backend != nullptr ? backend->inspector_page() : nullptr) return page;
    return key_pages() != nullptr && item.column != nullptr ? key_pages()->timing_page(item.column) : nullptr;
}

CNode* node_of(SubColumn* entry) {
    // A node of the entry's own wins over the one it is showing. The entry itself must not be
    // null.
    CNode* node = entry->column_node();
    return node != nullptr ? node : entry->showing_node();
}

InspectorPage* node_page(CNode* node) {
    // The interface is looked up by the node's class name, not by the node, and its page is
    // refreshed each time it is asked for here.
    XSNodeColumnUI* ui = node != nullptr ? make_node_column_ui(node->class_name()) : nullptr;
    if (ui == nullptr) return nullptr;
    ui->refresh_page();
    return ui->inspector_page();
}

// The pages of the items compared: the common one, or null with mixed set when they differ.
template <class PageOf>
InspectorPage* common_page(const std::vector<SubColumn*>& items, PageOf page_of, bool& mixed) {
    // A null page counts as a value in the comparison: pages P and null are mixed, while null and
    // null give null without mixed. No items at all also give null without mixed, so callers must
    // test both results.
    InspectorPage* common = nullptr;
    mixed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        InspectorPage* p = page_of(items[i]);
        if (i == 0)
            common = p;
        else if (p != common)
            mixed = true;
    }
    return mixed ? nullptr : common;
}

}  // namespace

InspectorManager::InspectorManager(SceneWindowSet* set) : set_(set) {
    // -1 means that no tab has been remembered yet for that combination of kinds.
    std::fill(std::begin(remembered_), std::end(remembered_), -1);
    WindowRegistry::instance().insert(WindowRegistry::kWindows, this);
    inspector_window(frame_area()).add_listener(this);
    // These are plain functions without a manager argument, so they find their lists through
    // listing_manager(). A further manager installs the same functions again, which changes
    // nothing.
    install_inspected_columns(&listed_node_columns);
    install_inspected_key_cells(&listed_key_cells);
    install_inspected_subcolumns(&listed_subcolumns);
    install_inspected_column_list(&listed_column_list);
    KeyCellTimingInspector_WIN32::install_selection_source(&current_key_selection);
    install_timing_inspectors();
    PlainNodeColumnUI::register_ui();
    // The graph is kept so that the destructor detaches from the very one joined here; it has to
    // live at least as long as the manager.
    graph_ = set_ != nullptr && set_->scene() != nullptr ? set_->scene()->graph() : nullptr;
    if (graph_ != nullptr) graph_->add_selection_listener(this);
}

InspectorManager::~InspectorManager() {
    if (graph_ != nullptr) graph_->remove_selection_listener(this);
    WindowRegistry::instance().remove(this);
    InspectorWindow& window = inspector_window(frame_area());
    // The listener goes before the pages are cleared, since clearing reports activations that
    // would otherwise reach a manager being destroyed.
    window.remove_listener(this);
    // The pages may read the set's columns: none stays shown once it goes.
    window.clear_pages();
    window.show_empty();
    window.set_refresh_pending();
    // Another manager may have updated since; its claim on the lists must then stay.
    if (listing_manager() == this) {
        listing_manager() = nullptr;
        if (column_pages() != nullptr) column_pages()->inspect({});
    }
}

void InspectorManager::install_column_pages(ColumnTypePages* pages) { column_pages() = pages; }
void InspectorManager::install_key_pages(KeyTypePages* pages) { key_pages() = pages; }
void InspectorManager::install_node_handles(NodeHandleSelection* handles) { node_handles() = handles; }

void InspectorManager::mark_dirty() {
    // No page changes here. Several changes before the next update() therefore cost one pass.
    dirty_ = true;
    if (QORApp_PBC* app = QORApp_PBC::instance()) app->set_updates_pending(true);
}

void InspectorManager::page_activated(int index) {
    // kind_ is a set of bits used as an index, so the test keeps it between 0 and 127.
    if (kind_ != -1 && kind_ < 128) remembered_[kind_] = index;
}

void InspectorManager::page_changed(InspectorPage* page) {
    if (page != nullptr && page->window() != nullptr) page_activated(page->index());
}

void InspectorManager::set_column_selection(const std::vector<SubColumn*>& entries) {
    // An empty selection is meaningful: selected_entries() then turns to the nodes selected in the
    // scene graph.
    selection_ = entries;
    mark_dirty();
}

void InspectorManager::forget_columns_out_of_sheet() {
    QORScene* scene = set_ != nullptr ? set_->scene() : nullptr;
    XSheet* sheet = scene != nullptr ? scene->xsheet() : nullptr;
    if (selection_.empty() || sheet == nullptr) return;
    // Compared as pointers only: an entry out of the sheet may be gone.
    const std::vector<SubColumn*> held = sheet->all_sub_columns();
    const auto out = [&held](SubColumn* e) { return std::find(held.begin(), held.end(), e) == held.end(); };
    const auto gone = std::remove_if(selection_.begin(), selection_.end(), out);
    // With nothing removed, the manager is not marked dirty and the pages stay as they are.
    if (gone == selection_.end()) return;
    selection_.erase(gone, selection_.end());
    mark_dirty();
}

std::vector<SubColumn*> InspectorManager::selected_entries() const {
    // The sheet's selection hides the graph's: selected nodes count when no column is selected.
    if (!selection_.empty()) return selection_;
    std::vector<SubColumn*> out;
    QORScene* scene = set_ != nullptr ? set_->scene() : nullptr;
    CNodeGraph* graph = scene != nullptr ? scene->graph() : nullptr;
    if (graph == nullptr) return out;
    ListWalker w(graph->nodes());
    while (w.next() != nullptr) {
        auto* node = dynamic_cast<XSNode*>(static_cast<CNode*>(w.current()));
        if (node != nullptr && node->is_selected() && node->column() != nullptr) out.push_back(node->column());
    }
    return out;
}

void InspectorManager::update() {
    if (!dirty_) return;
    // A node editor is between the two halves of a drawing update.
    auto* app = dynamic_cast<KaldraApp*>(QORApp_PBC::instance());
    // dirty_ is still set on this return, so a later call does the work.
    if (app != nullptr && app->is_drawing_update_in_progress()) return;
    kind_ = 0;
    node_instances_.clear();
    keys_.clear();
    columns_.clear();
    paths_.clear();
    nodes_.clear();
    auto* controller = dynamic_cast<SceneController*>(QORApp_PBC::instance());
    SceneWindowSet* current = controller != nullptr ? controller->scene_window_set() : set_;
    if (current != nullptr && current->scene() != nullptr && current->scene()->read_only()) return;
    // This must come before the choosing, because pages refreshed during it read their lists
    // through this pointer.
    listing_manager() = this;

    if (node_handles() != nullptr) node_instances_ = node_handles()->selected_handles();
    const std::vector<KeyItem> keys = set_ != nullptr ? set_->xsheet_key_selection() : std::vector<KeyItem>{};
    // The sheet's selected columns give the column case; nodes selected in
    // the scene graph stand for their column headers, the node case.
    const std::vector<SubColumn*> entries = selected_entries();
    // The first case that applies decides. With node handles and keys both selected, the handles
    // win, and the selected keys are not used. selection_ is tested apart from entries because
    // entries may hold columns of graph nodes, which belong to the last case.
    if (!node_instances_.empty())
        choose_drawing_window_pages();
    else if (!keys.empty())
        choose_key_pages(keys);
    else if (!selection_.empty())
        choose_column_pages(entries);
    else if (!entries.empty())
        choose_node_pages(entries);
    // This waits until choose_column_pages() has filled columns_. In the node case the list is
    // empty, which tells the pages that no column is inspected.
    if (column_pages() != nullptr) column_pages()->inspect(columns_);

    // Swapping pages can move the keyboard focus, so the widget that had it gets it back
    // afterwards.
    QWidget* focus = QApplication::focusWidget();
    apply_pages();
    if (kind_ != 0) restore_page();
    if (focus != nullptr) focus->setFocus();

    InspectorWindow& window = inspector_window(frame_area());
    window.set_refresh_pending();
    window.refresh();
    if (controller != nullptr) controller->notify_scene_list_listeners();
    dirty_ = false;
}

void InspectorManager::add_page(const QORString& title, int flag, InspectorPage* page) {
    // Null pages are dropped quietly, which lets choose_key_pages() pass on a timing page that may
    // not exist.
    if (new_count_ >= kMaxPages || page == nullptr) return;
    new_pages_[new_count_] = page;
    new_titles_[new_count_] = title;
    new_flags_[new_count_] = flag;
    ++new_count_;
}

bool InspectorManager::add_compared(const char* title, InspectorPage* page, bool mixed, InspectorPage* mixed_page,
                                    int kind) {
    // False means there is neither a common page nor a conflict. The caller then decides: "Column"
    // shows a text instead, while "Path" and "Node" get no tab.
    if (!mixed && page == nullptr) return false;
    add_page(QORString(title), 1, mixed ? mixed_page : page);
    kind_ |= kind;
    return true;
}

void InspectorManager::choose_drawing_window_pages() {
    std::vector<InspectorPage*> firsts, seconds;
    for (const NodeHandleSelection::Pages& p : node_instances_) {
        if (p.first != nullptr) append_once(firsts, p.first);
        if (p.second != nullptr) append_once(seconds, p.second);
    }
    // The second pages are staged ahead of the first ones, and append_once() has already reduced
    // pages shared by several handles to one tab.
    for (InspectorPage* page : seconds) {
        add_page(page->title(), 1, page);
        kind_ |= kNodeHandles2;
    }
    for (InspectorPage* page : firsts) {
        add_page(page->title(), 1, page);
        kind_ |= kNodeHandles1;
    }
    // The handles' current key adds its own tabs behind these, including those of its column, path
    // and node.
    const KeyItem key = node_handles() != nullptr ? node_handles()->current_key() : KeyItem{};
    if (key.cell != nullptr && key.column != nullptr) choose_key_pages({key});
}

void InspectorManager::choose_key_pages(const std::vector<KeyItem>& items) {
    InspectorPage* key_type = nullptr;
    bool mixed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        append_once(keys_, items[i].cell);
        InspectorPage* type = key_page_of(items[i]);
        // The first item sets the type the others are compared with. Key pages K, K and L are
        // mixed, which gives a single "Key" tab with a text and no "Timing" tab.
        if (i == 0)
            key_type = type;
        else if (type != key_type)
            mixed = true;
    }
    if (items.empty()) {
        add_page(QORString("Key"), 1, &message_page(kNoKeyInspector));
    } else if (mixed) {
        add_page(QORString("Key"), 1, &message_page(kMultipleKeys));
        kind_ |= kMixedKeys;
    } else {
        // All items share one key page here, or all lack one, so the first item stands for them.
        add_page(QORString("Timing"), 1, timing_page_of(items.front()));
        if (key_type == nullptr) {
            kind_ |= kTiming;
            add_page(QORString("Key"), 1, &message_page(kNoKeyInspector));
        } else {
            add_page(QORString("Key"), 1, key_type);
            kind_ |= kTimingWithKey;
        }
    }
    // Several keys in one track name the same view, so views are reduced to one each before their
    // tracks go on to the column pass.
    std::vector<SubColumnView*> views;
    for (const KeyItem& item : items)
        if (item.column != nullptr) append_once(views, item.column);
    std::vector<SubColumn*> tracks;
    for (SubColumnView* view : views)
        if (view->subcolumn() != nullptr) tracks.push_back(view->subcolumn());
    choose_column_pages(tracks);
}

void InspectorManager::choose_column_pages(const std::vector<SubColumn*>& items) {
    bool has_columns = false;
    for (SubColumn* entry : items) {
        append_once(columns_, entry);
        has_columns = true;
    }
    if (has_columns) {
        std::vector<SubColumn*> with_children;
        for (SubColumn* entry : items)
            if (first_child(entry) != nullptr) with_children.push_back(entry);
        bool mixed = false;
        // A column is compared by the page of its first track, not by a page of its own.
        InspectorPage* page = common_page(with_children, [](SubColumn* e) { return type_page(first_child(e)); }, mixed);
        if (!add_compared("Column", page, mixed, &message_page(kMultipleColumns), kColumn))
            add_page(QORString("Column"), 1, &message_page(kNoColumnInspector));
    }
    // Path pass: the considered entries that hold tracks of their own.
    std::vector<SubColumn*> considered;
    for (SubColumn* entry : items) {
        // The pass looks one level down. For column A whose first track is column B with first
        // track t, B goes into paths_ and the page compared is that of t.
        SubColumn* c = has_columns ? first_child(entry) : entry;
        if (c != nullptr && first_child(c) != nullptr) {
            append_once(paths_, c);
            considered.push_back(c);
        }
    }
    bool mixed = false;
    InspectorPage* path = common_page(considered, [](SubColumn* e) { return type_page(first_child(e)); }, mixed);
    add_compared("Path", path, mixed, &message_page(kMultiplePaths), kPath);
    // Nodes are sought at the deepest last track. Entries that end in the same sub-column yield it
    // once.
    std::vector<SubColumn*> last;
    for (SubColumn* entry : items) append_once(last, last_child(entry));
    choose_node_pages(last);
}

void InspectorManager::choose_node_pages(const std::vector<SubColumn*>& items) {
    std::vector<SubColumn*> with_node;
    for (SubColumn* entry : items) {
        // nodes_ is filled before any page is looked up, because the node-column interfaces read
        // it while node_page() refreshes them.
        append_once(nodes_, entry);
        if (node_of(entry) != nullptr) with_node.push_back(entry);
    }
    if (with_node.empty()) return;
    bool mixed = false;
    InspectorPage* page = common_page(with_node, [](SubColumn* e) { return node_page(node_of(e)); }, mixed);
    add_compared("Node", page, mixed, &message_page(kMultipleNodes), kNode);
}

void InspectorManager::apply_pages() {
    InspectorWindow& window = inspector_window(frame_area());
    if (shown_count_ == 0 && new_count_ == 0) return;
    if (new_count_ == 0) {
        window.clear_pages();
        window.show_empty();
        window.set_refresh_pending();
        shown_count_ = 0;
        return;
    }
    // The same pages in the same order are left in place, which spares the window a rebuild.
    // Titles are not compared. Staging is still reset, as the next pass must start from zero.
    if (new_count_ == shown_count_ && std::equal(new_pages_, new_pages_ + new_count_, shown_pages_)) {
        new_count_ = 0;
        return;
    }
    // The window reports activations while pages go and come.
    const int kept = kind_ >= 0 && kind_ < 128 ? remembered_[kind_] : -1;
    window.clear_pages();
    for (int i = new_count_ - 1; i >= 0; --i) window.insert_page(new_pages_[i], new_titles_[i]);
    std::copy(new_pages_, new_pages_ + new_count_, shown_pages_);
    shown_count_ = new_count_;
    if (kind_ >= 0 && kind_ < 128) remembered_[kind_] = kept;
    new_count_ = 0;
}

void InspectorManager::restore_page() {
    InspectorWindow& window = inspector_window(frame_area());
    // apply_pages() must have run first, since the index refers to shown_pages_.
    int& remembered = remembered_[kind_];
    // A combination seen for the first time records tab 0 and leaves the window's choice alone. An
    // index past the end, such as 2 with two pages shown, is neither applied nor changed.
    if (remembered == -1)
        remembered = 0;
    else if (remembered < shown_count_)
        window.set_active_page(shown_pages_[remembered]);
    window.set_refresh_pending();
}
