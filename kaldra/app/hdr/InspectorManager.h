// Chooses the pages the Properties inspector window shows for one window
// set's selection, fills the lists of inspected items that the column types'
// pages read, and remembers the page last looked at for each kind of choice.
// Until the exposure-sheet window exists, its column selection is kept here.
#pragma once
#include <vector>

#include "CNodeGraph.h"
#include "InspectorWindow.h"
#include "QORObject.h"
#include "QORString.h"

#include "XSheetWindowSeam.h"

class SceneWindowSet;
class SubColumn;

// The inspector pages of the column types, installed by the program that
// links them.
class ColumnTypePages {
public:
    virtual ~ColumnTypePages() = default;
    // The page of the track's column type; null for none.
    virtual InspectorPage* page_of(SubColumn* track) = 0;
    // The inspected tracks were gathered again (empty when the manager goes).
    virtual void inspect(const std::vector<SubColumn*>& tracks) = 0;
};

// The "Key" and "Timing" pages of the sub-column view types, installed by the
// program that links them.
class KeyTypePages {
public:
    virtual ~KeyTypePages() = default;
    // Null for a type without one.
    virtual InspectorPage* key_page(SubColumnView* view) = 0;
    virtual InspectorPage* timing_page(SubColumnView* view) = 0;
};

// The drawing window's node handles as the inspector manager reads them,
// installed by the drawing window (none yet).
class NodeHandleSelection {
public:
    // The first and second inspector pages of one selected handle's glyph.
    struct Pages {
        InspectorPage* first = nullptr;
        InspectorPage* second = nullptr;
    };
    virtual ~NodeHandleSelection() = default;
    // Empty unless the window shows node handles: the selected handles whose
    // glyph offers a first page, in selection order.
    virtual std::vector<Pages> selected_handles() = 0;
    // The window's current key cell with its sub-column view; cell null for none.
    virtual KeyItem current_key() = 0;
};

class InspectorManager : public QORObject, public InspectorListener, public CNodeSelectionListener {
public:
    static constexpr int kMaxPages = 20;
    enum Kind { kNodeHandles2 = 1, kNodeHandles1 = 2, kMixedKeys = 4, kTiming = 8, kTimingWithKey = 12, kColumn = 16, kPath = 32, kNode = 64 };

    explicit InspectorManager(SceneWindowSet* set);
    ~InspectorManager() override;
    InspectorManager(const InspectorManager&) = delete;
    InspectorManager& operator=(const InspectorManager&) = delete;

    static void install_column_pages(ColumnTypePages* pages);
    static void install_key_pages(KeyTypePages* pages);
    static void install_node_handles(NodeHandleSelection* handles);

    void mark_dirty();
    bool dirty() const { return dirty_; }
    void update() override;
    // The user picked the page at the index.
    virtual void page_activated(int index);
    void page_changed(InspectorPage* page) override;
    // The scene graph's selection changed.
    void selection_changed() override { mark_dirty(); }

    // The exposure sheet's column selection (columns or tracks), in order.
    void set_column_selection(const std::vector<SubColumn*>& entries);
    // Drops the selected columns that the set's sheet no longer holds (an add
    // undone), which the history may delete.
    void forget_columns_out_of_sheet();
    const std::vector<SubColumn*>& column_selection() const { return selection_; }


    const std::vector<KeyCellView*>& key_list() const { return keys_; }
    const std::vector<SubColumn*>& column_list() const { return columns_; }
    const std::vector<SubColumn*>& path_list() const { return paths_; }
    const std::vector<SubColumn*>& node_list() const { return nodes_; }
    SceneWindowSet* window_set() const { return set_; }
    int page_kind() const { return kind_; }
    int remembered_page(int kind) const { return kind >= 0 && kind < 128 ? remembered_[kind] : -1; }
    int shown_count() const { return shown_count_; }

private:
    // The selected entries: the sheet's column selection, else the columns of
    // the nodes selected in the scene graph.
    std::vector<SubColumn*> selected_entries() const;
    void add_page(const QORString& title, int flag, InspectorPage* page);
    // The items' common page, or the text page when they differ; false (nothing added) for neither.
    bool add_compared(const char* title, InspectorPage* page, bool mixed, InspectorPage* mixed_page, int kind);
    // The pages of the node handles selected in the drawing window, then
    // those of its current key cell.
    void choose_drawing_window_pages();
    // The "Timing" and "Key" pages of the items, then the column pages of
    // their sub-columns.
    void choose_key_pages(const std::vector<KeyItem>& items);
    void choose_column_pages(const std::vector<SubColumn*>& items);
    void choose_node_pages(const std::vector<SubColumn*>& items);
    void apply_pages();
    void restore_page();

    InspectorPage* new_pages_[kMaxPages] = {};
    QORString new_titles_[kMaxPages];
    int new_flags_[kMaxPages] = {};
    int shown_count_ = 0;
    int new_count_ = 0;
    std::vector<NodeHandleSelection::Pages> node_instances_;
    std::vector<KeyCellView*> keys_;
    std::vector<SubColumn*> columns_, paths_, nodes_;
    SceneWindowSet* set_;
    CNodeGraph* graph_ = nullptr;  // whose selection is heard
    bool dirty_ = false;
    InspectorPage* shown_pages_[kMaxPages] = {};
    int remembered_[128];
    int kind_ = -1;
    std::vector<SubColumn*> selection_;
};
