// Builds a scene through the API, for the programs and benchmarks that make
// scenes of their own: raster levels from image files, painted levels from
// level folders, nodes of a class added to the graph, keys on their tracks and
// connections.
#pragma once
#include <string>
#include <vector>

#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "MoveColumn.h"
#include "NumericSubColumn.h"

class CNode;
class CNodeInkPaint;
class CNodeRasterImage;
class QORScene;

class SceneBuilder {
public:
    explicit SceneBuilder(QORScene& scene);

    // A raster image node with one cell per file from frame 1, in the graph;
    // null when it cannot be made.
    CNodeRasterImage* raster_level(const std::vector<std::string>& files);
    // The ink-and-paint level node of a level folder, entered in the scene's
    // assets and in the graph; its drawing column exposes each drawing from
    // the frame its name gives. Null when the level has no drawings.
    CNodeInkPaint* painted_level(const std::string& folder);
    // A node of the class, in the graph; null when it cannot be made.
    template <class T>
    T* node() {
        unsigned char result = 1;
        auto* d = dynamic_cast<CNodeDescriptor*>(T::descriptor());
        auto* n = d != nullptr ? static_cast<T*>(d->make_node(&graph_, &result)) : nullptr;
        if (n != nullptr) n->add_to_graph(&graph_);
        return n;
    }
    // The output of from into the input of to; connections into one input
    // stack, each over the ones before.
    void connect(CNode* from, CNode* to, int input = 0);

    // A key at the frame: (x, y) on a move column (on the tracks its mode
    // gives) or a two-component track, x on a one-component track.
    static void key(SubColumn* track, int frame, double x, double y = 0.0);

private:
    QORScene& scene_;
    CNodeGraph& graph_;
};
