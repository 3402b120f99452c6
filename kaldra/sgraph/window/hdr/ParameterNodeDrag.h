// The drag of a node out of a scene-graph window to another window of this
// process: the drag record names the node, the payload only the drag's token.
#pragma once

class DragRunner;
class GraphicEvent;
class NodeDragFiller;
class SceneGraphWindow;

// Drags the node of the first glyph that takes the press at the event's point:
// fills the record through the filler and runs the drag (copy, move or link)
// with the token under the parameter-node format. The effect that happened;
// no drag (kDropNone) without a view, a filler or a node there.
int drag_parameter_node(SceneGraphWindow* view, NodeDragFiller* filler, const GraphicEvent& e, DragRunner& runner);
