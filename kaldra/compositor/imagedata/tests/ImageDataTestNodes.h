// Nodes of the image-data tests: a source that covers a rectangle of the output
// raster with a flat colour (counting its drawings) and a layering node whose
// one input takes several connections and passes the stack on.
#pragma once
#include <cstdint>

#include "CDataImage.h"
#include "CNode.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CNodeOp.h"
#include "IntRect.h"
#include "PixmapMipmap.h"
#include "QORColour.h"

namespace imagetest {

class FlatSource : public CNode {
    CNODE_DECLARE_CLASS(FlatSource)
public:
    FlatSource() = default;
    explicit FlatSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "flat"; }
    CNodeOp* make_op(int output_index) override;

    IntRect covers{IntVector2(0, 0), 10, 10};
    QORColour colour{1.0, 0.0, 0.0, 1.0, true};
    bool opaque = true;
    int drawings = 0;
    QORPixmap* last_drawn = nullptr;
};

// Draws its mipmap once through the request's matrix, the image's scene
// extent mapped to the output raster.
class MipSource : public CNode {
    CNODE_DECLARE_CLASS(MipSource)
public:
    MipSource() = default;
    explicit MipSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "mipmap"; }
    CNodeOp* make_op(int output_index) override;

    PixmapMipmap* mipmap = nullptr;
};

class Layers : public CNode {
    CNODE_DECLARE_CLASS(Layers)
public:
    Layers() = default;
    explicit Layers(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "layers"; }
    CNodeOp* make_op(int output_index) override;
};

template <class T>
T* add_node(CNodeGraph& g) {
    unsigned char result = 1;
    auto* n = static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
    g.add_node(n);
    return n;
}

inline void connect(CNodeGraph& g, CNode* from, CNode* to) {
    g.connect(from->output_channel(0), to->input_channel(0), false);
}

}  // namespace imagetest
