// CNodeGraph: the scene graph of one scene. It owns its nodes and their
// connections, makes and breaks connections with type checks and notices to
// its watchers, answers the editors' structural questions and records edits
// as undo steps.
#pragma once
#include <memory>
#include <vector>

#include "QORLinkedList.h"
#include "MessageText.h"
#include "Vector.h"

class CNode;
class CNodeChannel;
class CNodeConnection;
class CNodeGraph;
class Change;
class ChangeRecorder;

// Told when the graph changes; registers itself with its graph while it lives.
class CNodeGraphWatcher : public QORObject {
public:
    explicit CNodeGraphWatcher(CNodeGraph* graph);
    ~CNodeGraphWatcher() override;
    virtual void frames_changed(bool reaches_output) = 0;
    // Before a node leaves the graph or a wire is made or taken away: whatever
    // holds the graph's nodes in a running evaluation stops it first.
    virtual void structure_changing() {}
    virtual void structure_changed() = 0;
    virtual void soundtrack_changed();
    CNodeGraph* graph() const { return graph_; }
    // The graph is going: forget it.
    void detach() { graph_ = nullptr; }

private:
    CNodeGraph* graph_;
};

// Told when a node's selection changes.
class CNodeSelectionListener {
public:
    virtual ~CNodeSelectionListener();
    virtual void selection_changed() = 0;
};

class CNodeGraph : public QORObject {
    QOR_DECLARE_CLASS(CNodeGraph)
public:
    explicit CNodeGraph(QORObject* owner = nullptr);
    CNodeGraph(const CNodeGraph&) = delete;
    CNodeGraph& operator=(const CNodeGraph&) = delete;
    // A graph whose nodes, channels and connections do not fit together leaves
    // the stream in error and holds nothing.
    explicit CNodeGraph(QORIStream& in);
    ~CNodeGraph() override;
    void storer(QOROStream& out) const override;

    virtual void refresh();

    QORObject* owner() const { return owner_; }
    void set_owner(QORObject* o) { owner_ = o; }
    const QORLinkedList& nodes() const { return *nodes_; }
    void add_node(CNode* node);
    CNode* remove_node(CNode* node);
    void set_output_node(CNode* node) { output_node_ = node; }
    CNode* output_node() const { return output_node_; }
    bool contains_serial(int serial) const;
    CNode* node_by_serial(int serial) const;

    CNodeConnection* connect(CNodeChannel* source, CNodeChannel* target, bool notify);
    CNodeConnection* connect_at(CNodeChannel* source, int source_position, CNodeChannel* target,
                                int target_position, bool notify);
    void disconnect(CNodeConnection* connection, bool notify);
    void delete_connection(CNodeConnection* connection);
    bool check_connection(CNodeChannel* source, CNodeChannel* target) const;
    bool connects_without_loop(CNodeChannel* source, CNodeChannel* target) const;
    bool neither_is_joint(CNodeChannel* source, CNodeChannel* target) const;
    bool check_all_types();
    void stop_type_checking() { type_checking_ = false; }
    bool type_checking() const { return type_checking_; }
    bool single_output_connection() const { return single_output_connection_; }
    void set_single_output_connection(bool s) { single_output_connection_ = s; }
    bool load_option() const { return load_option_; }
    void set_load_option(bool o) { load_option_ = o; }
    // Set for the graph of a scene opened read-only.
    bool read_only() const { return read_only_; }
    void set_read_only(bool r) { read_only_ = r; }
    // Set while a scene is opened in its reduced mode: nodes then skip
    // loading their media and rebuilding what they show.
    bool reduced_open() const { return reduced_open_; }
    void set_reduced_open(bool r) { reduced_open_ = r; }

    // The load step: binds every node to its owner, checks the types of the
    // whole graph, then refreshes every node in two passes (a node may look at
    // others refreshed in the first). True on failure, and then nothing after
    // the failing bind runs.
    bool bind_to_scene(QORObject* scene);

    bool is_upstream_of_output(const CNode* node) const;
    QORLinkedList* nodes_feeding_output() const;
    QORLinkedList* source_nodes() const;
    QORLinkedList* connections_of(const QORLinkedList& nodes) const;
    bool has_marked_channel() const;
    CNodeChannel* channel_at(const Vector2& point) const;
    CNodeChannel* channel_at_shifted(const Vector2& point, const Vector2& shift) const;

    void frames_changed(bool reaches_output);
    void notify_frames_changed(bool reaches_output);
    void structure_changing();
    void structure_changed();
    void soundtrack_changed();
    void selection_changed();
    void add_watcher(CNodeGraphWatcher* w);
    void remove_watcher(CNodeGraphWatcher* w);
    void add_selection_listener(CNodeSelectionListener* l);
    void remove_selection_listener(CNodeSelectionListener* l);
    void invalidate_downstream(CNode* node);

    void set_change_recorder(ChangeRecorder* r) { recorder_ = r; }
    ChangeRecorder* change_recorder() const { return recorder_; }
    void add_change(Change* change);
    // Puts a change made not done in place (its first toggle) and records it.
    void record_change(Change* change);
    void commit_changes(const MessageText& message);
    void set_default_message(const MessageText& message);
    const MessageText* default_message() const { return default_message_; }

    CNode* last_changed_node() const { return last_changed_; }
    void set_last_changed_node(CNode* n) { last_changed_ = n; }
    QORObject* scene() const { return scene_; }

    // Entry points of the type check for the scene-graph window: 0 when the
    // edit is allowed, else the check's code.
    static bool check_graph(CNodeGraph& graph);
    static int check_connect(CNodeGraph& graph, CNodeChannel* source, CNodeChannel* target,
                             CNodeConnection* moved);
    static int check_reconnect(CNodeGraph& graph, CNodeConnection* connection, CNodeChannel* source,
                               CNodeChannel* target);

private:
    void break_all_connections();
    void recompute_incomplete_marks();
    void clear_marks(int bits) const;
    // Whether the node list, channel sets and connections read fit together.
    bool read_parts_fit(class GraphReadArena& arena) const;

    QORObject* owner_ = nullptr;
    QORObject* scene_ = nullptr;
    QORLinkedList* nodes_;  // the nodes are owned, the list object too
    // What an old stream's header held; kept until the graph goes, since later
    // records of the stream may refer back to it.
    std::vector<std::unique_ptr<QORObject>> legacy_;
    Vector2 legacy_position_;
    CNode* output_node_ = nullptr;
    ChangeRecorder* recorder_ = nullptr;
    QORLinkedList watchers_{false};
    std::vector<CNodeSelectionListener*> selection_listeners_;
    bool single_output_connection_ = false;
    bool type_checking_ = true;
    bool load_option_ = false;
    bool read_only_ = false;
    bool reduced_open_ = false;
    MessageText* default_message_ = nullptr;
    CNode* last_changed_ = nullptr;
};

// Remembers which nodes a view shows, by node, index and serial.
class NodeRef : public QORObject {
public:
    NodeRef(CNode* n, int i, int s) : node(n), index(i), serial(s) {}
    CNode* node;
    int index;
    int serial;
};

class NodeRefList {
public:
    NodeRefList() = default;
    NodeRefList(const NodeRefList&) = delete;
    NodeRefList& operator=(const NodeRefList&) = delete;
    ~NodeRefList() { release(); }
    void start(CNode* node);
    void add(CNode* node, int index);
    bool all_present() const;
    bool same_as(const NodeRefList* other) const;
    void clear() {
        list_ = nullptr;
        graph_ = nullptr;
    }
    void release();
    const QORLinkedList* list() const { return list_; }

private:
    QORLinkedList* list_ = nullptr;  // owning its entries
    CNodeGraph* graph_ = nullptr;
};
