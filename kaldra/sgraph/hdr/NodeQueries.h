// The node and channel questions of the scene-graph glyphs, answered from
// the scene-graph core's fields.
#pragma once
#include "CNode.h"
#include "CNodeChannel.h"
#include "QORString.h"
#include "Rectangle.h"

#include <vector>

namespace sgraph {

// Channels shown: none while a set is hidden.
inline int visible_input_count(const CNode& n) { return n.input_count(); }
inline int visible_output_count(const CNode& n) { return n.output_count(); }
// Hidden inside a collapsed group.
inline bool is_hidden(const CNode& n) { return n.in_group(); }
// A collapsed group: some node of its graph is hidden in it.
bool is_collapsed_group(const CNode& n);
// The nodes upstream of the node, each once, depth first in the order of the
// inputs: hidden ones only when asked, and past a collapsed group (other
// than the node itself) only when asked.
std::vector<CNode*> upstream_nodes(const CNode& n, bool include_hidden, bool enter_groups);
// The size of the wire-end markers; 1 or less makes the ends fixed.
inline double connection_marker_size(const CNode&) { return 8.0; }
// A node whose body folds its source; the core has none.
inline bool is_fixed(const CNode&) { return false; }
// A source whose body folds into the one node it feeds; the core has none.
inline bool is_foldable_source(const CNode&) { return false; }
// The node, or for a hidden node the group it collapsed into, followed upwards.
const CNode* visible_representative(const CNode* n);
inline bool has_macro_channel(const CNode& n) { return n.has_flagged_channel(); }
inline bool is_macro_channel(const CNodeChannel& c) { return c.flagged(); }
inline bool accepts_many(const CNodeChannel& c) { return c.spreads_wire_ends(); }
inline double min_channel_size(const CNode& n) { return n.channel_pitch(); }
QORString class_menu_name(const CNode& n);
// Extra text after the menu name in a box's title; the core has none.
inline QORString label(const CNode&) { return QORString(); }
bool is_class(const CNode& n, const char* name);
int category_colour_index(const CNode& n);
// The box, extended by 8 on the input side when inputs show and by 8 on the
// output side when outputs show.
QORRectangle channel_box_rect(const CNode& n);

}  // namespace sgraph
