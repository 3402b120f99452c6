// What a graph tells the one object that watches it: every change, and its
// own destruction.
#pragma once

class Graph;

class GraphListener {
public:
    virtual ~GraphListener() = default;
    virtual void graph_changed(Graph& graph) = 0;
    // The graph is going away; it is not used after this call.
    virtual void graph_destroyed(Graph& graph) = 0;
};
