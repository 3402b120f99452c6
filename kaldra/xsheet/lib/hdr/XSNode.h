// The scene-graph nodes that have a column in the exposure sheet. The node
// makes or receives its column and points at it; the sheet owns the column.
#pragma once
#include "CNode.h"

class CNodeGraph;
class Column;
class SubColumn;
class XSheet;

class XSNode : public CNode {
    QOR_DECLARE_CLASS(XSNode)
public:
    // A new column with its header cells.
    XSNode();
    // Takes the column (made by the caller) as its own.
    explicit XSNode(Column* column);
    XSNode(const XSNode& other);
    explicit XSNode(QORIStream& in);
    // A column that never joined a sheet goes with the node; one in a sheet stays.
    ~XSNode() override;
    void storer(QOROStream& out) const override;

    void create_channels() override;
    // Re-binds the column through its id after reading; false (no failure).
    bool bind_to_owner() override;
    void add_to_graph(CNodeGraph* graph) override;
    void remove_from_graph() override;
    QORString name() const override;
    // A column of one track is summed up by that track's title.
    QORString description() const override;

    virtual void remember_column_id();
    virtual void forget_column_id() { column_id_ = 0; }
    // Whether the output is the same at both frames as far as the sheet goes.
    virtual bool same_at(int a, int b);

    Column* column() const { return column_; }
    int column_id() const { return column_id_; }
    bool node_flag() const { return node_flag_; }
    void set_node_flag(bool f) { node_flag_ = f; }
    SubColumn* get_sub_column(int id) const;
    SubColumn* first_sub_column() const { return get_sub_column(1); }
    void add_sub_column(int id, SubColumn* sub, const QORString& name);
    // The file of the node type's column preferences; with create, its folder is made.
    QORString column_prefs_path(bool create) const;
    // Applies the stored preferences to the tracks; nothing when there is no file.
    void load_column_prefs();
    // True when written (atomically: the old file stays on failure).
    bool save_column_prefs() const;
    // The columns of the graph's nodes that have one.
    static std::vector<Column*> graph_columns(const CNodeGraph& graph);

    // The exposure sheet of a graph: the graph's owner when it is one, else what
    // the installed lookup (the scene document's) answers.
    using SheetLookup = XSheet* (*)(const CNodeGraph& graph);
    static void set_sheet_lookup(SheetLookup lookup);
    static XSheet* sheet_of(const CNodeGraph* graph);

private:
    friend class Column;
    void link(Column* column);

    Column* column_ = nullptr;
    bool node_flag_ = false;
    int column_id_ = 0;
};
