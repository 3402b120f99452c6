/*
 * Copies, cuts, pastes and deletes nodes together with the wires between them. A copy clones the
 * selected nodes into a private set that belongs to no graph, and each paste clones that set
 * again, so one copy can be pasted many times. Both passes work alike: clone all nodes, repoint
 * their references through a CloneMap, then rebuild the wires by channel index. The board is a
 * single shared object, so nodes can go from one window to another whose host has the same kind
 * name. The public edits close with one commit, which makes each a single undo step.
 */
#include "SceneGraphPasteboard.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "AlertHandler.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "NodeQueries.h"
#include "ProgramError.h"
#include "QORMessage.h"
#include "SceneGraphChanges.h"
#include "SceneGraphHost.h"
#include "SceneGraphWindow.h"

namespace {

constexpr char kSource[] = "SceneGraphPasteboard";

// One mapper serves all copies and pastes. Being a function's static, it exists on first use, so a
// mapper can be installed even during static initialisation.
SceneGraphPasteboard::ReferenceMapper& reference_mapper() {
    static SceneGraphPasteboard::ReferenceMapper m;
    return m;
}

template <class F>
void for_each_object(const QORLinkedList& list, F f) {
    ListWalker w(list);
    while (w.next() != nullptr) f(w.current());
}

// The vector is a snapshot: a caller may change the list it came from while it walks the result.
std::vector<CNode*> nodes_of(const QORLinkedList& list) {
    std::vector<CNode*> v;
    v.reserve(static_cast<std::size_t>(list.count()));
    for_each_object(list, [&](QORObject* o) { v.push_back(static_cast<CNode*>(o)); });
    return v;
}

std::vector<CNodeConnection*> connections_at(const CNode& n, bool inputs) {
    QORLinkedList list(false);
    if (inputs)
        n.input_connections(list);
    else
        n.output_connections(list);
    std::vector<CNodeConnection*> v;
    for_each_object(list, [&](QORObject* o) { v.push_back(static_cast<CNodeConnection*>(o)); });
    return v;
}

int channel_index(const CNodeChannel* c) { return c != nullptr ? c->index() : -1; }

// Clones of the sources, and of each clone's references, matched through an
// index map so that large copies stay linear.
class CloneMap {
public:
    CloneMap(const std::vector<CNode*>& sources, const std::vector<CNode*>& clones) {
        // The two lists must be parallel, with clones[i] made from sources[i]; a source missing
        // from them maps to null later.
        index_.reserve(sources.size());
        for (std::size_t i = 0; i < sources.size() && i < clones.size(); ++i) index_.emplace(sources[i], clones[i]);
    }
    CNode* operator()(const CNode* source) const {
        auto it = index_.find(source);
        return it != index_.end() ? it->second : nullptr;
    }
    // The group and outer links, then whatever the installed mapper knows.
    void repoint(const std::vector<CNode*>& sources, const std::vector<CNode*>& clones) const {
        const std::function<CNode*(const CNode*)> look = [this](const CNode* n) { return (*this)(n); };
        for (std::size_t i = 0; i < sources.size() && i < clones.size(); ++i) {
            CNode* clone = clones[i];
            // A link is carried over only if its target was copied too. A member copied without
            // its group loses the link, as it would otherwise still name the group of the
            // original.
            if (CNode* group = sources[i]->get_group_node())
                (*this)(group) != nullptr ? clone->set_group_node((*this)(group)) : clone->clear_group_node();
            if (CNode* outer = sources[i]->get_outer_node())
                (*this)(outer) != nullptr ? clone->set_outer_node((*this)(outer)) : clone->clear_outer_node();
            // The mapper gets the lookup itself, so it can translate references this class does
            // not know; the lookup gives null for a node outside the copy.
            if (reference_mapper()) reference_mapper()(*sources[i], *clone, look);
        }
    }

private:
    std::unordered_map<const CNode*, CNode*> index_;
};

CNode* clone_node(const CNode& n) { return dynamic_cast<CNode*>(n.copy()); }

// The hidden members of a collapsed group, in graph order.
void append_inner_nodes(const CNode& group, std::vector<CNode*>& list, std::unordered_set<const CNode*>& seen) {
    const CNodeGraph* g = group.graph();
    if (g == nullptr) return;
    for_each_object(g->nodes(), [&](QORObject* o) {
        auto* m = static_cast<CNode*>(o);
        // The insert into seen stands last, so only real members are marked, and a member that was
        // also selected directly is listed once.
        if (m != &group && m->in_group() && m->get_group_node() == &group && seen.insert(m).second) list.push_back(m);
    });
}

bool copyable(const CNode& n) {
    if (sgraph::is_fixed(n)) return false;
    // Refuses a foldable source only when it has no inputs and its single output wire feeds a
    // fixed node. With two output wires, or one that ends at no node, it is copied.
    if (!sgraph::is_foldable_source(n) || !connections_at(n, true).empty()) return true;
    const std::vector<CNodeConnection*> out = connections_at(n, false);
    if (out.size() != 1) return true;
    CNode* fed = out.front()->target() != nullptr ? out.front()->target()->node() : nullptr;
    return fed == nullptr || !sgraph::is_fixed(*fed);
}

void add_change(CNodeGraph& g, Change* c) {
    // For changes not yet carried out: the toggle applies the change, then the graph records it. A
    // change whose effect already exists must go to add_change of the graph directly, or the
    // toggle would undo it.
    c->toggle();
    g.add_change(c);
}

}  // namespace

SceneGraphPasteboard& SceneGraphPasteboard::instance() {
    // Never destroyed: nodes it holds may outlive their classes' libraries.
    static SceneGraphPasteboard* board = new SceneGraphPasteboard;
    return *board;
}

SceneGraphPasteboard::SceneGraphPasteboard() : copied_bounds_(std::make_unique<BoundRect>()) {}

SceneGraphPasteboard::~SceneGraphPasteboard() = default;

void SceneGraphPasteboard::set_reference_mapper(ReferenceMapper mapper) { reference_mapper() = std::move(mapper); }

void SceneGraphPasteboard::collect_selection(SceneGraphWindow& view) {
    selected_glyphs_.clear();
    // The display id is tested as well as the class, so a glyph derived from NodeGlyph under
    // another id is passed over.
    for (DisplayGraphic* d : view.canvas_view().inq_selection())
        if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->inq_id() == NodeGlyph::kDisplayId)
            selected_glyphs_.push_back(g);
}

std::vector<CNode*> SceneGraphPasteboard::working_list(bool include_fixed) const {
    std::vector<CNode*> list;
    std::unordered_set<const CNode*> seen;
    for (NodeGlyph* g : selected_glyphs_) {
        CNode* n = g->node();
        // Copying leaves fixed nodes out; deleting passes true to get them, as their keys are to
        // be cleared.
        if (n == nullptr || (!include_fixed && sgraph::is_fixed(*n)) || !seen.insert(n).second) continue;
        list.push_back(n);
        // Only a copy may touch the bounds. A cut lists the nodes a second time to delete them,
        // and the bounds of the copy just made must survive that for the next paste.
        if (!include_fixed) copied_bounds_->unite(BoundRect(g->bounds()));
        // Members of a collapsed group have no selection of their own, so the group brings them
        // along, listed after it.
        if (!sgraph::is_hidden(*n) && sgraph::is_collapsed_group(*n)) append_inner_nodes(*n, list, seen);
    }
    return list;
}

void SceneGraphPasteboard::reset_copy() {
    // The wires go before the nodes because their ends are channels of those nodes.
    copied_connections_.clear_and_delete();
    copied_nodes_.clear_and_delete();
    // Forgotten, not deleted: pasted nodes were handed to a graph.
    pasted_nodes_.clear();
    paste_count_ = 0;
    copied_bounds_ = std::make_unique<BoundRect>();
}

void SceneGraphPasteboard::clear() {
    reset_copy();
    selected_glyphs_.clear();
    source_view_ = nullptr;
    paste_position_set_ = false;
    source_kind_ = QORString();
}

void SceneGraphPasteboard::make_clones(const std::vector<CNode*>& sources) {
    std::vector<CNode*> kept_sources, clones;
    // Holds all sources, including those that turn out not to be copyable, so an input from such a
    // node still counts as inside the set.
    std::unordered_set<const CNode*> in_set(sources.begin(), sources.end());
    for (CNode* s : sources) {
        CNode* c = clone_node(*s);
        // A node class that cannot be copied is left out.
        if (c == nullptr) continue;
        // A node without inputs keeps true. One input from outside the set, or with no source
        // node, makes it false, and the paste then tells the node that its inputs changed.
        bool all_in = true;
        for (CNodeConnection* i : connections_at(*s, true)) {
            CNode* from = i->source() != nullptr ? i->source()->node() : nullptr;
            all_in = all_in && from != nullptr && in_set.count(from) != 0;
        }
        all_in ? c->set_flag_bits(kNodeAllInputsCopied) : c->clear_flag_bits(kNodeAllInputsCopied);
        c->clear_flag_bits(kNodeSelected);
        // The clone may have taken these over from the source; left in place they would tie it to
        // the source's graph and glyph.
        c->set_graph(nullptr);
        c->set_graph_glyph(nullptr);
        kept_sources.push_back(s);
        clones.push_back(c);
        copied_nodes_.append(c);
    }
    const CloneMap map(kept_sources, clones);
    // Runs only when all clones exist, since a member can come before its group in the list.
    map.repoint(kept_sources, clones);
    std::unordered_set<const CNodeConnection*> done;
    for (CNode* s : kept_sources) {
        for (bool in : {true, false}) {
            for (CNodeConnection* k : connections_at(*s, in)) {
                // A wire between two copied nodes turns up twice, as an output of one and an input
                // of the other.
                if (!done.insert(k).second) continue;
                CNode* a = k->source() != nullptr ? map(k->source()->node()) : nullptr;
                CNode* b = k->target() != nullptr ? map(k->target()->node()) : nullptr;
                CNodeChannel* out = a != nullptr ? a->output_channel(channel_index(k->source())) : nullptr;
                CNodeChannel* inp = b != nullptr ? b->input_channel(channel_index(k->target())) : nullptr;
                // A wire with an end outside the copy is dropped here.
                if (out == nullptr || inp == nullptr) continue;
                auto* c = new CNodeConnection(out, inp);
                // Keeps a wire's place among its neighbours as far as those were copied. A wire at
                // index 2 whose two predecessors were left out finds a count of 0 and goes in at
                // 0.
                out->add_connection(c, std::min(k->source()->index_of_connection(k), out->connection_count()));
                inp->add_connection(c, std::min(k->target()->index_of_connection(k), inp->connection_count()));
                copied_connections_.append(c);
            }
        }
    }
}

void SceneGraphPasteboard::copy(SceneGraphWindow& view) {
    SceneGraphHost* host = view.host();
    source_kind_ = QORString(host != nullptr ? host->kind_name() : "XSNode");
    if (host != nullptr) host->begin_copy();
    collect_selection(view);
    source_view_ = &view;
    // Must come before working_list, which unites the glyph bounds into the fresh copied_bounds_
    // made here.
    reset_copy();
    make_clones(working_list(false));
    if (host != nullptr) host->end_copy();
}

void SceneGraphPasteboard::copy_graph(SceneGraphWindow& view, CNodeGraph& graph) {
    SceneGraphHost* host = view.host();
    source_kind_ = QORString(host != nullptr ? host->kind_name() : "XSNode");
    if (host != nullptr) host->begin_copy();
    selected_glyphs_.clear();
    source_view_ = &view;
    reset_copy();
    std::vector<CNode*> sources;
    for_each_object(graph.nodes(), [&](QORObject* o) {
        auto* n = static_cast<CNode*>(o);
        if (!copyable(*n)) return;
        // This flags the nodes of the given graph itself; make_clones clears the flag on the
        // clones alone.
        n->set_flag_bits(kNodeSelected);
        sources.push_back(n);
        copied_bounds_->include_point(n->position());
    });
    // The nodes are recentred before they are cloned, so the clones lie around the origin. With
    // bounds from (100, 0) to (300, 200) the centre is (200, 100), and a node at (300, 200) moves
    // to (100, 100). Hidden nodes keep their positions, because a paste adds those to the position
    // of their group.
    if (!copied_bounds_->is_empty()) {
        const Vector2 centre = copied_bounds_->rect().centre();
        for (CNode* n : sources)
            if (!sgraph::is_hidden(*n)) n->set_position(n->position() - centre);
    }
    make_clones(sources);
    if (host != nullptr) host->end_copy();
}

void SceneGraphPasteboard::set_paste_position(const Vector2& position) {
    paste_position_ = position;
    paste_position_set_ = true;
}

bool SceneGraphPasteboard::paste(SceneGraphWindow& view, int flag) {
    // The result speaks of type checking alone: a paste that was refused also returns true.
    const bool typed = paste_nodes(view, flag);
    SceneGraphHost* host = view.host();
    if (host != nullptr) host->paste_done();
    if (CNodeGraph* g = view.graph()) g->commit_changes(QORMessage("scenegraph/UndoPaste").text);
    return typed;
}

bool SceneGraphPasteboard::paste_nodes(SceneGraphWindow& view, int flag) {
    SceneGraphHost* host = view.host();
    CNodeGraph* g = view.graph();
    if (host != nullptr) host->begin_paste();
    const QORString kind(host != nullptr ? host->kind_name() : "XSNode");
    // Nodes copied under one kind of host do not go into a graph of another kind.
    if (g == nullptr || view.graph_locked() || !(kind == source_kind_) || copied_nodes_.is_empty()) return true;
    NodeGraphCanvas& canvas = view.canvas_view();
    // Types are checked once at the end, since the graph is incomplete until the last wire is in.
    g->stop_type_checking();
    Vector2 offset;
    if (paste_position_set_) {
        // A set position serves one paste; the next one falls back on the cascade below.
        offset = paste_position_;
        paste_position_set_ = false;
    } else {
        if (paste_count_ == 0) {
            const Vector2 copied = copied_bounds_->is_empty() ? Vector2() : copied_bounds_->rect().centre();
            // Brings the centre of the copied bounds to the centre of the visible area. The base
            // is kept for later pastes, so scrolling in between does not break the cascade.
            base_offset_ = canvas.inq_world_rect().centre() - copied;
        }
        // Each paste is shifted from the one before: the first by (0, 0), the second by (50, -50),
        // the third by (100, -100).
        offset = base_offset_ + Vector2(50.0 * paste_count_, -50.0 * paste_count_);
    }

    const std::vector<CNode*> copied = nodes_of(copied_nodes_);
    pasted_nodes_.clear();
    std::vector<CNode*> pasted;
    pasted.reserve(copied.size());
    for (CNode* c : copied) {
        CNode* p = clone_node(*c);
        if (p == nullptr) continue;
        // Set anew from the copy, because the flag decides below whether the node must hear of
        // changed inputs.
        p->set_flag_bits(c->flags() & kNodeAllInputsCopied);
        pasted.push_back(p);
        pasted_nodes_.append(p);
    }
    // Every copied node's class copies (it was cloned once): lists stay aligned.
    const CloneMap map(copied, pasted);
    map.repoint(copied, pasted);
    // A hidden member's position is relative to its group. This needs a loop of its own, before
    // any offset is added: with a group at (100, 40), a member at (10, 0) and an offset of (50,
    // -50), the member ends at (160, -10). Had the group been shifted already, the offset would
    // count twice.
    for (CNode* p : pasted) {
        CNode* owner = p->get_group_node();
        if (sgraph::is_hidden(*p) && owner != nullptr) p->set_position(owner->position() + p->position());
    }
    for (CNode* p : pasted) {
        p->set_position(p->position() + offset);
        view.add_node_to_graph(p);
        // The node is in the graph by now, as the visibility change acts on it there together with
        // its group.
        if (CNode* group = p->get_group_node(); group != nullptr && sgraph::is_hidden(*p))
            add_change(*g, new NodeVisibilityChange(&view, &canvas, p, group, true));
        if (auto* glyph = static_cast<NodeGlyph*>(p->graph_glyph())) glyph->set_selected(false);
    }
    // Binding a macro's column nodes to their columns (flag 1) is the
    // exposure sheet's part: the clones carry copies of their columns.
    (void)flag;
    if (host != nullptr)
        for (CNode* p : pasted) host->column_pasted(p);
    // The wires are made at once and each recorded as the change that made
    // it: the graph hears of them once, not once per wire.
    bool wired = false;
    for_each_object(copied_connections_, [&](QORObject* o) {
        auto* k = static_cast<CNodeConnection*>(o);
        CNode* a = map(k->source()->node());
        CNode* b = map(k->target()->node());
        CNodeChannel* out = a != nullptr ? a->output_channel(channel_index(k->source())) : nullptr;
        CNodeChannel* inp = b != nullptr ? b->input_channel(channel_index(k->target())) : nullptr;
        if (out == nullptr || inp == nullptr) return;
        // The index comes from the copied wire and is held to the wires made so far, as in
        // make_clones.
        const int oi = std::min(k->source()->index_of_connection(k), out->connection_count());
        const int ii = std::min(k->target()->index_of_connection(k), inp->connection_count());
        auto* c = new CNodeConnection(out, inp);
        out->add_connection(c, oi);
        inp->add_connection(c, ii);
        view.add_wire_glyph(c);
        b->set_modified(true, false);
        // Made: its first toggle (an undo) breaks it.
        g->add_change(new ConnectionChange(&view, out, oi, inp, ii, false, false));
        wired = true;
    });
    if (wired) g->frames_changed(true);
    for (CNode* p : pasted)
        if (auto* glyph = static_cast<NodeGlyph*>(p->graph_glyph())) glyph->relayout();
    if (host != nullptr)
        for (CNode* p : pasted) host->show_column_header(p);
    for (CNode* p : pasted) {
        // Inputs that were not copied are missing now, so the node has to work out its state
        // again. A node whose inputs all came along is spared this.
        if ((p->flags() & kNodeAllInputsCopied) == 0) p->inputs_changed();
        // Nodes without inputs are where the pasted chains begin, so invalidating downstream from
        // them reaches the nodes they feed.
        if (connections_at(*p, true).empty()) g->invalidate_downstream(p);
    }
    if (CNode* output = g->output_node())
        if (auto* glyph = static_cast<NodeGlyph*>(output->graph_glyph())) glyph->update();
    canvas.damage();
    const bool typed = g->check_all_types();
    if (!typed) program_error_stream(kSource, 356) << "Pasting nodes failed on type checker\n";
    ++paste_count_;
    if (host != nullptr && host->auto_connect_to_output()) {
        CNode* output = g->output_node();
        CNodeChannel* target = output != nullptr ? output->input_channel(0) : nullptr;
        // Goes over the whole graph, not just the pasted nodes: whatever has an unused first
        // output is wired to the first input of the output node.
        for (CNode* n : nodes_of(g->nodes())) {
            CNodeChannel* source = n != output ? n->output_channel(0) : nullptr;
            if (source != nullptr && target != nullptr && source->connection_count() == 0)
                add_change(*g, new ConnectionChange(&view, source, 0, target, 0, true, true));
        }
    }
    if (host != nullptr) host->end_paste();
    canvas.damage();
    return typed;
}

bool SceneGraphPasteboard::delete_selection(SceneGraphWindow& view) {
    collect_selection(view);
    CNodeGraph* g = view.graph();
    // Collected as nodes, not glyphs, so the list still holds once the selection is cleared below.
    const std::vector<CNode*> doomed = working_list(true);
    // One wire on a macro channel, at either end, is enough to ask the user.
    bool splits = false;
    for (CNode* n : doomed)
        for (bool in : {true, false})
            for (CNodeConnection* c : connections_at(*n, in))
                splits = splits || sgraph::is_macro_channel(*c->source()) || sgraph::is_macro_channel(*c->target());
    if (splits) {
        const QORMessage text("scenegraph/SplitMacro"), title("base/Alert"), ok("base/OK"), cancel("base/Cancel");
        // Nothing has been changed yet, so any answer but the first leaves the graph as it was,
        // and false tells remove to commit nothing.
        if (alert_choice3(text, title, ok, cancel) != 1) {
            selected_glyphs_.clear();
            return false;
        }
    }
    NodeGraphCanvas& canvas = view.canvas_view();
    canvas.clear_selection();
    SceneGraphHost* host = view.host();
    for (CNode* n : doomed) {
        // The output node stays, whatever was selected.
        if (g != nullptr && n == g->output_node()) continue;
        // Fixed nodes stay in the graph too and lose only their keys.
        if (sgraph::is_fixed(*n)) {
            if (host != nullptr) host->clear_node_keys(n);
            continue;
        }
        view.remove_node(n);
        // The host still reads the node after its removal; the recorded change keeps it for undo.
        if (host != nullptr) host->column_removed(n);
    }
    canvas.damage();
    selected_glyphs_.clear();
    return true;
}

bool SceneGraphPasteboard::cut(SceneGraphWindow& view) {
    CNodeGraph* g = view.graph();
    if (g == nullptr || view.graph_locked()) return true;
    SceneGraphHost* host = view.host();
    source_kind_ = QORString(host != nullptr ? host->kind_name() : "XSNode");
    g->stop_type_checking();
    // Copies first, as the clones are made from nodes and wires that the deletion takes away.
    copy(view);
    delete_selection(view);
    if (host != nullptr) host->paste_done();
    g->commit_changes(QORMessage("scenegraph/UndoCut").text);
    if (g->check_all_types()) return true;
    program_error_stream(kSource, 422) << "Cutting nodes failed on type checker\n";
    return false;
}

void SceneGraphPasteboard::remove(SceneGraphWindow& view) {
    CNodeGraph* g = view.graph();
    if (g == nullptr || view.graph_locked()) return;
    // A cancelled prompt ends here, without an undo step.
    if (!delete_selection(view)) return;
    if (SceneGraphHost* host = view.host()) host->paste_done();
    g->commit_changes(QORMessage("scenegraph/UndoDelete").text);
}
