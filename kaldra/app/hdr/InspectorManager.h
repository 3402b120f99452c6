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

class InspectorManager : public QORObject, public InspectorListener, public CNodeSelectionListener {
public:
    static constexpr int kMaxPages = 20;
    enum Kind { kNodeHandles2 = 1, kNodeHandles1 = 2, kMixedKeys = 4, kTiming = 8, kColumn = 16, kPath = 32, kNode = 64 };

    explicit InspectorManager(SceneWindowSet* set);
    ~InspectorManager() override;
    InspectorManager(const InspectorManager&) = delete;
    InspectorManager& operator=(const InspectorManager&) = delete;

    static void install_column_pages(ColumnTypePages* pages);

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

    const std::vector<SubColumn*>& column_list() const { return columns_; }
    const std::vector<SubColumn*>& path_list() const { return paths_; }
    const std::vector<SubColumn*>& node_list() const { return nodes_; }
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
    void choose_column_pages(const std::vector<SubColumn*>& items);
    void choose_node_pages(const std::vector<SubColumn*>& items);
    void apply_pages();
    void restore_page();

    InspectorPage* new_pages_[kMaxPages] = {};
    QORString new_titles_[kMaxPages];
    int new_flags_[kMaxPages] = {};
    int shown_count_ = 0;
    int new_count_ = 0;
    std::vector<SubColumn*> columns_, paths_, nodes_;
    SceneWindowSet* set_;
    CNodeGraph* graph_ = nullptr;  // whose selection is heard
    bool dirty_ = false;
    InspectorPage* shown_pages_[kMaxPages] = {};
    int remembered_[128];
    int kind_ = -1;
    std::vector<SubColumn*> selection_;
};
