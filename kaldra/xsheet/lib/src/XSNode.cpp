/*
 * Ties a graph node to the column that shows it in a sheet, with pointers in both directions set
 * by link. A node read from a stream knows only its column's id; bind_to_owner later finds the
 * column in the sheet that sheet_of returns. Adding the node to a graph or removing it does the
 * same to the column in the sheet. Once the column has a parent, the node no longer deletes it.
 */
#include "XSNode.h"

#include <new>

#include "CNodeGraph.h"
#include "ClassManager.h"
#include "Column.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetEdits.h"
#include "XSheet.h"

// XSNode is abstract: only its subclasses are read from streams.
QORObject* XSNode::read_function(QORIStream&) { return nullptr; }
ClassDescriptor* XSNode::descriptor() {
    static CNodeDescriptor* d = new CNodeDescriptor("XSNode", "CNode", nullptr, 145, ClassManager::instance(), "",
                                                    0, true, 0, 0, 0, nullptr);
    return d;
}
const char* XSNode::class_name() const { return "XSNode"; }
void XSNode::store_class_name(QOROStream& out) const { qor_write_plain(out, "XSNode"); }
namespace {
// Calling descriptor() during static initialisation creates the descriptor without waiting for a
// first use.
[[maybe_unused]] ClassDescriptor* const qor_registered_XSNode = XSNode::descriptor();
XSNode::SheetLookup sheet_lookup = nullptr;
}  // namespace

XSNode::XSNode() {
    auto* column = new Column();
    column->make_header_cells();
    link(column);
}

XSNode::XSNode(Column* column) {
    if (column) column->make_header_cells();
    link(column);
}

// The copy gets a clone of the column, so the two nodes never share one.
XSNode::XSNode(const XSNode& other) : CNode(other), node_flag_(other.node_flag_), column_id_(other.column_id_) {
    if (other.column_) link(static_cast<Column*>(other.column_->clone()));
}

// Leaves column_ null and keeps the id for bind_to_owner. Streams above version 110 hold one more
// integer, which is read only to stay in step, and those above 144 also hold the flag.
XSNode::XSNode(QORIStream& in) : CNode(in) {
    if (in.error() != 0) return;
    long id = 0;
    in >> id;
    column_id_ = static_cast<int>(id);
    const int v = in.version();
    int ignored = 0;
    if (v > 110) in >> ignored;
    if (v > 144) {
        int flag = 0;
        in >> flag;
        node_flag_ = flag != 0;
    }
}

// Acts only if the column still points back to this node. The back pointer is cleared because a
// column with a parent outlives the node; one without a parent is deleted here.
XSNode::~XSNode() {
    if (column_ == nullptr || column_->node() != this) return;
    column_->set_node(nullptr);
    if (column_->parent() == nullptr) delete column_;
}

void XSNode::link(Column* column) {
    column_ = column;
    SheetEdits::note();
    if (column_) column_->set_node(this);
}

// Field order must match the reading constructor, with 0 filling the place of the integer it
// drops. The id written is the remembered one, so remember_column_id has to run first if the
// column's id has changed.
void XSNode::storer(QOROStream& out) const {
    CNode::storer(out);
    out << static_cast<long>(column_id_) << 0 << (node_flag_ ? 1 : 0);
}

// A name the column already has is kept, while the category is overwritten whenever there is a
// descriptor.
void XSNode::create_channels() {
    CNode::create_channels();
    if (column_ == nullptr) return;
    const CNodeDescriptor* d = node_class_descriptor();
    const QORString* n = column_->name();
    if ((n == nullptr || n->is_empty()) && d) column_->set_name(d->menu_name());
    if (d) column_->set_category(d->category());
}

void XSNode::set_sheet_lookup(SheetLookup lookup) { sheet_lookup = lookup; }

// An owner that is itself a sheet wins; the installed lookup is asked only for other graphs, and
// without one the result is null.
XSheet* XSNode::sheet_of(const CNodeGraph* graph) {
    if (graph == nullptr) return nullptr;
    if (auto* sheet = dynamic_cast<XSheet*>(graph->owner())) return sheet;
    return sheet_lookup ? sheet_lookup(*graph) : nullptr;
}

bool XSNode::bind_to_owner() {
    XSheet* sheet = sheet_of(graph());
    if (column_ == nullptr) {
        if (sheet) {
            SubColumn* found = sheet->find_sub_column(column_id_);
            auto* column = dynamic_cast<Column*>(found);
            // A column already bound to another node stays with it.
            if (column && column->node() == nullptr) link(column);
        }
    } else if (sheet && column_->parent() == nullptr) {
        // Sets the parent pointer only, and the qualified call bypasses any override; entering the
        // column in the sheet is left to add_to_graph.
        column_->SubColumn::set_parent(sheet);
    }
    return CNode::bind_to_owner();
}

void XSNode::add_to_graph(CNodeGraph* graph) {
    if (XSheet* sheet = sheet_of(graph))
        if (column_ && column_->parent() == nullptr) sheet->add_column(column_, nullptr);
    CNode::add_to_graph(graph);
}

// The sheet is taken from the column, not the graph, and the column leaves it before the node
// leaves the graph.
void XSNode::remove_from_graph() {
    if (column_)
        if (auto* sheet = dynamic_cast<XSheet*>(column_->xsheet())) sheet->remove_column(column_);
    CNode::remove_from_graph();
}

QORString XSNode::name() const {
    const QORString* n = column_ ? column_->name() : nullptr;
    return n ? *n : QORString("");
}

QORString XSNode::description() const {
    if (column_ && column_->track_count() == 1)
        return static_cast<SubColumn*>(column_->tracks().head()->object())->title();
    return CNode::description();
}

void XSNode::remember_column_id() { column_id_ = column_ ? column_->id() : 0; }

// Without a column nothing can differ between frames, so any two count as the same.
bool XSNode::same_at(int a, int b) { return column_ == nullptr || column_->same_at(a, b); }

SubColumn* XSNode::get_sub_column(int id) const { return column_ ? column_->find_sub_column(id) : nullptr; }

void XSNode::add_sub_column(int id, SubColumn* sub, const QORString& name) {
    if (column_ == nullptr || sub == nullptr) return;
    // An id of 0 leaves the track with the id it already has.
    if (id != 0) sub->set_id(id);
    sub->make_header_cells();
    column_->add_sub_column(sub, nullptr);
    sub->set_name(name);
}

std::vector<Column*> XSNode::graph_columns(const CNodeGraph& graph) {
    std::vector<Column*> columns;
    ListWalker w(graph.nodes());
    while (w.next() != nullptr)
        if (auto* n = dynamic_cast<XSNode*>(w.current()))
            if (n->column()) columns.push_back(n->column());
    return columns;
}
