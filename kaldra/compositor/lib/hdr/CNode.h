// CNode: the base of every node of the scene graph. It owns its input and
// output channel sets, knows its graph, keeps its box in the scene-graph window,
// a few flags and a process-wide serial, and offers the hooks through which node
// types take part in editing, connecting, evaluating and drawing.
#pragma once
#include "CData.h"
#include "CNodeDescriptor.h"
#include "MessageText.h"
#include "QORLinkedList.h"
#include "Rectangle.h"
#include "Vector.h"

class CNodeGraph;
class CNodeChannelSet;
class CNodeChannel;
class CNodeOp;
class cdata_tDArray;
class DAGOpParticipant;

// Bits of CNode::flags.
enum : int {
    kNodeSelected = 0x01,
    kNodeOnPath = 0x02,
    kNodeIncomplete = 0x04,
    kNodeCollected = 0x08,
    kNodeModified = 0x80,
    // The in-memory states that streams do not keep.
    kNodeUnstoredFlags = 0x20 | 0x40 | kNodeModified | kNodeSelected,
};

// Whether the drawing-window tag is read from streams older than the tag; the
// scene loader clears it while it reads a scene that holds no tags.
bool drawing_window_tags_present();
void set_drawing_window_tags_present(bool present);

class CNode : public QORObject {
    QOR_DECLARE_CLASS(CNode)
public:
    CNode();
    CNode(const CNode& other);
    CNode& operator=(const CNode&) = delete;
    explicit CNode(QORIStream& in);
    ~CNode() override;
    void storer(QOROStream& out) const override;

    // The descriptor of the node's class (null for a class registered otherwise).
    CNodeDescriptor* node_class_descriptor() const;

    virtual void frames_changed(int first, int last);
    virtual void create_channels();
    virtual void owner_bound();
    // True on failure.
    virtual bool bind_to_owner();
    virtual void refresh();
    virtual void create_parameters();
    virtual void update_parameters();
    virtual void added_to_graph();
    virtual void removed_from_graph();
    virtual int type_id() const = 0;
    virtual int input_count() const;
    virtual int output_count() const;
    virtual bool default_true_query() const;
    virtual QORString type_label() const;
    virtual void add_to_graph(CNodeGraph* graph);
    virtual void remove_from_graph();
    virtual void inputs_changed();
    virtual void upstream_changed();
    virtual void outputs_changed();
    virtual CNodeOp* make_op(int output_index) = 0;
    virtual bool is_fully_connected() const;
    virtual bool accepts_input_connection(int input_index) const;
    virtual bool is_joint() const;
    virtual void set_group_node(CNode* node);
    virtual void clear_group_node();
    virtual CNode* get_group_node() const;
    virtual void refresh_group();
    virtual void set_outer_node(CNode* node);
    virtual void clear_outer_node();
    virtual CNode* get_outer_node() const;
    virtual bool has_flagged_channel() const;
    virtual QORString name() const = 0;
    virtual QORString description() const;
    virtual QORString source_description() const;
    // Where the node sits in nested graphs; empty for a node of the top graph.
    virtual QORString path() const;
    virtual bool is_selected() const;
    virtual void set_selected(bool selected);
    virtual double channel_pitch() const;
    virtual double stub_length() const;
    virtual MessageText output_channel_label(int output_index) const;
    virtual MessageText input_channel_label(int input_index) const;
    // A new non-owning list of the nodes upstream, each once, nearest first.
    virtual QORLinkedList* upstream_nodes(bool include_grouped, bool through_hidden) const;
    virtual bool is_structural() const;
    virtual bool follows_input_type() const;
    virtual bool is_terminal() const;
    virtual bool is_camera() const;
    virtual int kind_code() const;

    // Every connection of every input (output) channel, channel by channel.
    void input_connections(QORLinkedList& list) const;
    void output_connections(QORLinkedList& list) const;
    // New lists of the node at the far end of each connection, one per connection.
    QORLinkedList* upstream_direct() const;
    QORLinkedList* downstream_direct() const;
    int input_index_at(const Vector2& point) const;
    void set_position(const Vector2& p) { position_ = p; }
    const Vector2& position() const { return position_; }
    double get_height() const { return box_height_; }
    double get_width() const { return box_width_; }
    void set_width(double w);
    void update_height(double minimum);
    void set_in_group(bool in_group);
    bool in_group() const { return in_group_; }
    // Changes whenever any graph may have gained or lost a group member, so
    // that a cache of which nodes are collapsed groups knows when to rebuild.
    static unsigned group_generation();
    static void group_membership_changed();
    QORRectangle box_rect() const;
    QORRectangle bounds_rect() const;
    // True when notified and upstream of the graph's output node.
    bool set_modified(bool modified, bool notify);
    bool is_modified() const { return (flags_ & kNodeModified) != 0; }
    void frames_changed_downstream(int first, int last);
    // A new list of every output connection of every node upstream, recursively.
    QORLinkedList* upstream_connections() const;
    void set_graph_glyph(void* glyph) { graph_glyph_ = glyph; }
    void* graph_glyph() const { return graph_glyph_; }
    // Refuse null; the node owns the set from then on.
    bool set_inputs(CNodeChannelSet* set);
    bool set_outputs(CNodeChannelSet* set);
    CNodeChannelSet* inputs() const { return inputs_; }
    CNodeChannelSet* outputs() const { return outputs_; }
    CNodeChannel* input_channel(int i) const;
    CNodeChannel* output_channel(int i) const;
    double channel_inset() const { return 1.0; }
    bool has_marked_channel() const;
    // The names of the sources upstream, joined with ", ".
    QORString source_names() const;
    // For "type_checker": a new participant of the kind the node's queries
    // choose; null for any other key.
    DAGOpParticipant* type_participant(const QORString& key) const;
    DAGOpParticipant* type_participant(const QORObject* key) const;

    CNodeGraph* graph() const { return graph_; }
    void set_graph(CNodeGraph* g) { graph_ = g; }
    bool disabled() const { return disabled_; }
    void set_disabled(bool d) { disabled_ = d; }
    bool view_disabled() const { return view_disabled_; }
    void set_view_disabled(bool d) { view_disabled_ = d; }
    bool inputs_hidden() const { return inputs_hidden_; }
    void set_inputs_hidden(bool h) { inputs_hidden_ = h; }
    bool outputs_shown() const { return outputs_shown_; }
    void set_outputs_shown(bool s) { outputs_shown_ = s; }
    const cdata_tDArray* resolved_types() const { return resolved_types_; }
    // Takes the set (null clears it).
    void set_resolved_types(cdata_tDArray* types);
    int flags() const { return flags_; }
    void set_flag_bits(int bits) { flags_ |= bits; }
    void clear_flag_bits(int bits) { flags_ &= ~bits; }
    double drawing_window_tag() const { return drawing_window_tag_; }
    void set_drawing_window_tag(double t) { drawing_window_tag_ = t; }
    int serial() const { return serial_; }

    // Traversal marks, cleared by the graph before use.
    void clear_collected_upstream();
    void collect_upstream(QORLinkedList& list);
    // False when a walk upstream meets a node marked on the path.
    bool walk_without_loop();
    void mark_incomplete_downstream();

private:
    // No other node as its group or outer node, and no wire on a channel.
    bool holds_only_itself() const;
    // Calls visit with the node at the far end of each output connection.
    template <class Visit>
    void each_downstream(Visit&& visit) const;

    bool disabled_ = false;
    bool view_disabled_ = false;
    CNodeGraph* graph_ = nullptr;
    CNodeChannelSet* inputs_ = nullptr;
    CNodeChannelSet* outputs_ = nullptr;
    bool inputs_hidden_ = false;
    cdata_tDArray* resolved_types_ = nullptr;
    Vector2 position_;
    double box_height_ = 25.0;
    double box_width_ = 24.0;
    bool in_group_ = false;
    CNode* group_node_ = nullptr;
    CNode* outer_node_ = nullptr;
    int flags_ = 0;
    bool outputs_shown_ = true;
    void* graph_glyph_ = nullptr;
    double drawing_window_tag_ = 0.0;
    int serial_;
};
