/*
 * Backs the inspector page on which a universal receiver is tuned to one of its graph's
 * transmitters. refresh_page() has the page fill its list and keeps a watcher on the inspected
 * graph, whose structure changes lead back to refresh_page(). read_transmitters() caches the
 * transmitters, and the index into that cache is what current_index() returns and tune() takes.
 * tune() cuts the old wires, connects the new one, commits both as one undo step and refreshes the
 * page.
 */
#include "ReceiverColumnUI.h"

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeUniversalTransmitter.h"
#include "MFCRecieveNodeInspector.h"
#include "NodeGlyph.h"
#include "NodeQueries.h"
#include "QORMessage.h"
#include "SceneGraphChanges.h"
#include "SceneGraphGlyphManager.h"
#include "SubColumn.h"

namespace {

CNode* node_of(SubColumn* column) { return column != nullptr ? column->column_node() : nullptr; }

// The first inspected column alone decides the graph; tune() skips receivers that belong to a
// different one.
CNodeGraph* inspected_graph() {
    const std::vector<SubColumn*> columns = inspected_columns();
    CNode* first = columns.empty() ? nullptr : node_of(columns.front());
    return first != nullptr ? first->graph() : nullptr;
}

// Whether some inspected receiver may take a wire from the transmitter's output 0 now.
bool some_receiver_accepts(CNodeGraph& graph, CNode& transmitter) {
    CNodeChannel* out = transmitter.output_channel(0);
    if (out == nullptr) return false;
    for (SubColumn* column : inspected_columns()) {
        CNode* n = node_of(column);
        if (n == nullptr || !sgraph::is_class(*n, "CNodeUniversalReceiver")) continue;
        CNodeChannel* in = n->input_channel(0);
        // The type check does not see a receiver's hidden input: the loop walk does.
        if (in != nullptr && CNodeGraph::check_connect(graph, out, in, nullptr) == 0 &&
            graph.connects_without_loop(out, in))
            return true;
    }
    return false;
}

}  // namespace

void ReceiverGraphWatcher::structure_changed() { ui_->refresh_page(); }

ReceiverColumnUI& ReceiverColumnUI::instance() {
    // Created on first use and not deleted, so it takes no part in the destruction of statics at
    // exit.
    static ReceiverColumnUI* one = new ReceiverColumnUI;
    return *one;
}

ReceiverColumnUI::ReceiverColumnUI() = default;
ReceiverColumnUI::~ReceiverColumnUI() = default;

MFCRecieveNodeInspector& ReceiverColumnUI::page() {
    if (page_ == nullptr) page_ = std::make_unique<MFCRecieveNodeInspector>(*this);
    return *page_;
}

InspectorPage* ReceiverColumnUI::inspector_page() { return &page(); }

ControlResizer* ReceiverColumnUI::page_resizer() { return page().resizer(); }

void ReceiverColumnUI::refresh_page() {
    // With nothing inspected the list keeps the rows it had.
    if (!inspected_columns().empty()) page().fill_list();
    // Made at the first refresh; made anew when the graph it watched went or
    // another scene's graph is inspected.
    CNodeGraph* graph = inspected_graph();
    if (graph != nullptr && (watcher_ == nullptr || watcher_->graph() != graph))
        watcher_ = std::make_unique<ReceiverGraphWatcher>(graph, this);
}

CNode* ReceiverColumnUI::transmitter(int i) const {
    return i >= 0 && i < transmitter_count() ? transmitters_[static_cast<std::size_t>(i)] : nullptr;
}

// Fills the cache in the graph's node order. It holds plain pointers, so it has to be read again
// after nodes are added or removed, before an index is used.
void ReceiverColumnUI::read_transmitters() {
    transmitters_.clear();
    CNodeGraph* graph = inspected_graph();
    if (graph == nullptr) return;
    for (QORLinkOb* l = graph->nodes().head(); l != nullptr; l = l->next()) {
        auto* n = static_cast<CNode*>(l->object());
        if (n != nullptr && sgraph::is_class(*n, "CNodeUniversalTransmitter")) transmitters_.push_back(n);
    }
}

// Two or more columns give kMultiple even when their receivers share a transmitter, and so does a
// selection without a node. -1 means that no listed transmitter feeds input 0; an unwired receiver
// ends there because the cache holds no null entries.
int ReceiverColumnUI::current_index() const {
    const std::vector<SubColumn*> columns = inspected_columns();
    if (columns.size() >= 2) return kMultiple;
    CNode* receiver = columns.empty() ? nullptr : node_of(columns.front());
    if (receiver == nullptr) return kMultiple;
    CNodeChannel* in = receiver->input_channel(0);
    CNodeConnection* wire = in != nullptr && in->connection_count() > 0 ? in->connection(0) : nullptr;
    CNode* source = wire != nullptr && wire->source() != nullptr ? wire->source()->node() : nullptr;
    for (int i = 0; i < transmitter_count(); ++i)
        if (transmitters_[static_cast<std::size_t>(i)] == source) return i;
    return -1;
}

QORString ReceiverColumnUI::display_name(int i) const {
    CNode* t = transmitter(i);
    if (t == nullptr) return QORString();
    const QORString name = t->name();
    // An unnamed transmitter is listed under its class's menu name, so its row is not blank.
    return name.is_empty() ? sgraph::class_menu_name(*t) : name;
}

SceneGraphGlyphManager* ReceiverColumnUI::manager_for(CNode& node) {
    if (auto* glyph = static_cast<NodeGlyph*>(node.graph_glyph()))
        if (SceneGraphGlyphManager* m = glyph->manager()) return m;
    // A graph no window shows: its wire records need a manager without a canvas.
    for (const auto& m : windowless_)
        if (m->graph() == node.graph()) return m.get();
    // The list holds pointers to the managers, so the address returned stays valid when the list
    // grows.
    windowless_.push_back(std::make_unique<SceneGraphGlyphManager>(node.graph(), nullptr));
    return windowless_.back().get();
}

// An index outside the cache gives no transmitter, so the receivers are only disconnected: with
// two transmitters, 2 does this.
void ReceiverColumnUI::tune(int i) {
    CNode* t = transmitter(i);
    CNodeGraph* graph = inspected_graph();
    if (graph == nullptr) return;
    for (SubColumn* column : inspected_columns()) {
        CNode* r = node_of(column);
        if (r == nullptr || r->graph() != graph) continue;
        SceneGraphGlyphManager* manager = manager_for(*r);
        CNodeChannelSet* inputs = r->inputs();
        for (int c = 0; inputs != nullptr && c < inputs->count(); ++c) {
            CNodeChannel* in = inputs->channel(c);
            // Cutting a wire removes it from the channel, so the loop takes connection 0 each time
            // instead of counting up.
            while (in->connection_count() > 0) {
                CNodeConnection* wire = in->connection(0);
                CNodeChannel* source = wire->source();
                // The wire's place at its source must be read before toggle() cuts it.
                auto* cut = new ConnectionChange(manager, source, source->index_of_connection(wire), in, 0, false, false);
                cut->toggle();
                graph->add_change(cut);
                if (in->connection_count() > 0 && in->connection(0) == wire) break;  // the record could not cut it
            }
        }
        // Tested after the cuts, so the receiver's own old wires no longer count in the check.
        if (t != nullptr && some_receiver_accepts(*graph, *t) && r->input_channel(0) != nullptr) {
            auto* wire = new ConnectionChange(manager, t->output_channel(0), 0, r->input_channel(0), 0, true, true);
            wire->toggle();
            graph->add_change(wire);
        }
    }
    // One commit after the loop puts the cuts and new wires of all the receivers into a single
    // undo step.
    graph->commit_changes(QORMessage("universal/UndoTuneReceiver").text);
    for (SubColumn* column : inspected_columns())
        if (CNode* n = node_of(column))
            if (auto* glyph = static_cast<NodeGlyph*>(n->graph_glyph())) glyph->damage();
    refresh_page();
}
