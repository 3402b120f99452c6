// The exposure-sheet window's own clipboard, one per program: copied key
// cells as a key bundle, or copies of columns without a node (columns of
// nodes travel with their nodes through the scene graph's pasteboard).
#pragma once
#include <memory>
#include <vector>

#include "QORLinkedList.h"

class Column;
class KeyCell;
class QORScene;
class SceneWindowSet;
class SubColumn;
class XSheet;
class XSheetKeyBundle;
class XSheetView;

// The scene graph's side of column copies, installed by the scene-graph
// window: its selected nodes copied, pasted and deleted (one step of its own).
class XSheetNodePasteboard {
public:
    virtual ~XSheetNodePasteboard() = default;
    virtual void copy_selected(SceneWindowSet& set) = 0;
    virtual void paste(SceneWindowSet& set) = 0;
    virtual void remove_selected(SceneWindowSet& set) = 0;
    // Every node of another scene's graph, for a paste into the set.
    virtual void copy_graph(SceneWindowSet& set, QORScene& other) = 0;
};

class XSheetClipboard {
public:
    enum Kind { kKeys = 1, kColumns = 2, kEmpty = 3 };

    static XSheetClipboard& instance();
    static void set_node_pasteboard(XSheetNodePasteboard* board);

    // 1 selected keys, 2 selected columns (not move columns), 3 nothing.
    int classify_selection(XSheetView* view) const;
    void copy(XSheetView* view, int kind);
    void remove(XSheetView* view, int kind);
    void copy_command(XSheetView* view);
    // Each one undo step.
    void cut(XSheetView* view);
    void erase(XSheetView* view);
    void paste(XSheetView* view, int spacing);
    // The cells (owned now) as the keys of one sub-column, frames 1 to n.
    void set_level_keys(XSheet* sheet, Column* column, SubColumn* subcolumn, const std::vector<KeyCell*>& cells);
    // The other scene's node-less notes columns join the list (nothing cleared).
    void copy_scene_columns(QORScene& other);
    // Pastes the columns into the current scene's window, then empties.
    void paste_scene_columns();
    void clear();

    int kind() const { return kind_; }
    XSheetKeyBundle* key_bundle() const { return bundle_.get(); }
    const QORLinkedList* column_copies() const { return columns_.get(); }

private:
    XSheetClipboard();
    ~XSheetClipboard();
    void copy_keys(XSheetView& view);
    void copy_columns(XSheetView& view);
    void remove_keys(XSheetView& view);
    void remove_columns(XSheetView& view);
    void paste_columns(XSheetView& view);

    int kind_ = kEmpty;
    std::unique_ptr<QORLinkedList> columns_;
    std::unique_ptr<XSheetKeyBundle> bundle_;
};

// Pastes the bundle at the view's current frame: into the current sub-column,
// the current column's same-numbered sub-columns or the sheet's same-numbered
// columns, making room (asking first) when later keys are in the way. Refusals
// are alerts and change nothing; the caller commits.
void paste_keys(XSheetKeyBundle& bundle, XSheetView& view, int spacing);
