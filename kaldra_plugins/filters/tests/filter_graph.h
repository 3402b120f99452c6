// What the filter node tests share: a one-input chain from a pixmap source
// to a filter node, rendered at a frame, and setting a node's tracks.
#pragma once
#include <memory>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CdataTDArray.h"
#include "ColourSubColumn.h"
#include "ImageLibTestSupport.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "XSNode.h"

// A key of value v at frame on numeric track id.
inline void set_track(XSNode& node, int id, double v, int frame = 1) {
    auto* track = dynamic_cast<NumericSubColumn*>(node.get_sub_column(id));
    if (track == nullptr) return;
    auto* key = static_cast<NumericKeyCell*>(track->new_key());
    key->set_data(key->make_data());
    track->insert_key_cell(key, frame);
    static_cast<BaseNumericCellData*>(key->data())->set_component(0, v);
}

inline void set_colour_track(XSNode& node, int id, const QORColour& c) {
    if (auto* track = dynamic_cast<ColourSubColumn*>(node.get_sub_column(id))) track->set_default_colour(c);
}

// source -> node, the node's output of the given data type.
struct OneInputChain {
    explicit OneInputChain(CNode* filter, int type = kDataImage) : node(filter), type_(type) {
        g.stop_type_checking();
        unsigned char result = 1;
        source = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
        g.add_node(source);
        g.add_node(node);
        g.connect(source->output_channel(0), node->input_channel(0), false);
        g.set_output_node(node);
        auto* types = new cdata_tDArray(1);
        types->set(0, kDataImage);
        node->set_resolved_types(types);
    }
    // The node's result over the input's size, or null.
    std::unique_ptr<QORPixmap> render(const QORPixmap& in, int frame = 1) {
        source->pixmap = std::make_unique<QORPixmap>(in);
        CNodeEvaluation e(type_, node, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return nullptr;
        d->set_transform(frame, false, in.bits_per_sample() == 16, 0, Matrix44(),
                         BoundIntRect(IntRect(in.height(), 0, 0, in.width())));
        e.prepare();
        e.generate(nullptr);
        return std::unique_ptr<QORPixmap>(d->take_image());
    }
    CNodeGraph g;
    PixmapSource* source = nullptr;
    CNode* node;

private:
    int type_;
};
