// The process-wide store behind Cut, Copy, Paste and Delete of nodes in the
// scene-graph windows and behind macro insertion: private clones of the
// copied nodes and of the wires among them, pasted as undoable steps.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "QORLinkedList.h"
#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

class CNode;
class CNodeGraph;
class NodeGlyph;
class SceneGraphWindow;

// Bit of a clone's flag word: every input of its source joined two copied nodes.
inline constexpr int kNodeAllInputsCopied = 0x10;

class SceneGraphPasteboard {
public:
    static SceneGraphPasteboard& instance();
    virtual ~SceneGraphPasteboard();
    SceneGraphPasteboard(const SceneGraphPasteboard&) = delete;
    SceneGraphPasteboard& operator=(const SceneGraphPasteboard&) = delete;

    virtual const QORLinkedList& copied_nodes() const { return copied_nodes_; }
    virtual const QORLinkedList& pasted_nodes() const { return pasted_nodes_; }

    void copy(SceneGraphWindow& view);
    // Every copyable node of the graph, centred on 0,0.
    void copy_graph(SceneGraphWindow& view, CNodeGraph& graph);
    // False when the graph's type check failed afterwards; flag 1 binds
    // column nodes to their columns (a macro's columns).
    bool paste(SceneGraphWindow& view, int flag);
    // The same without the hooks' end and the step: a macro's insertion
    // commits its own.
    bool paste_nodes(SceneGraphWindow& view, int flag);
    // False when the type check failed afterwards.
    bool cut(SceneGraphWindow& view);
    void remove(SceneGraphWindow& view);
    void set_paste_position(const Vector2& position);
    void clear_selection_list() { selected_glyphs_.clear(); }

    const QORLinkedList& copied_connections() const { return copied_connections_; }
    int paste_count() const { return paste_count_; }
    const QORString& source_kind() const { return source_kind_; }
    // Drops what was copied (a test starts afresh).
    void clear();

    // Gives a clone its references among the clones: `clone_of` maps a
    // source node to its clone, null when it was not copied. The macro
    // library installs the macro members' step.
    using ReferenceMapper = std::function<void(const CNode& source, CNode& clone,
                                               const std::function<CNode*(const CNode*)>& clone_of)>;
    static void set_reference_mapper(ReferenceMapper mapper);

private:
    SceneGraphPasteboard();
    void collect_selection(SceneGraphWindow& view);
    std::vector<CNode*> working_list(bool include_fixed) const;
    void reset_copy();
    void make_clones(const std::vector<CNode*>& sources);
    // True when the user let the removal go on.
    bool delete_selection(SceneGraphWindow& view);

    QORLinkedList copied_nodes_{true};
    QORLinkedList copied_connections_{true};
    QORLinkedList pasted_nodes_{false};
    std::vector<NodeGlyph*> selected_glyphs_;
    SceneGraphWindow* source_view_ = nullptr;
    std::unique_ptr<BoundRect> copied_bounds_;
    bool paste_position_set_ = false;
    Vector2 paste_position_;
    Vector2 base_offset_;
    int paste_count_ = 0;
    QORString source_kind_;
};
