/*
 * Defines the arithmetic node classes: their parameter tracks, their texts and the operation each
 * one creates. Two macros generate the parts that the classes share, and Difference and Mix write
 * their own constructors because they carry tracks. The track ids chosen here are the ones the
 * operations look up in reset, so the two sides must agree.
 */
#include "ArithmeticNodes.h"

#include <new>

#include "ArithmeticLibrary.h"
#include "ArithmeticOps.h"
#include "NumericSubColumn.h"
#include "QORMessage.h"
#include "QORString.h"
#include "SubColumn.h"

namespace {

// A one-component scale track whose limits and default the node sets.
ScaleSubColumn* scale_track(double lo, double hi, double def) {
    auto* t = new ScaleSubColumn();
    t->set_limits(Vector(1, lo), Vector(1, hi));
    t->set_defaults(Vector(1, def));
    return t;
}

}  // namespace

// make_op ignores its argument and gives the new operation a pointer to this node; it returns null
// when the allocation fails.
#define ARITHMETIC_NODE_COMMON(X, OP)                                                  \
    CNODE_DEFINE_LIBRARY_CLASS(X, arithmetic_plugin_start_up)                          \
    X::~X() = default;                                                                 \
    CNodeOp* X::make_op(int) { return new (std::nothrow) OP(this); }

// Nodes without tracks describe themselves by no text.
#define ARITHMETIC_PLAIN_NODE(X, OP)                                                   \
    ARITHMETIC_NODE_COMMON(X, OP)                                                      \
    X::X() = default;                                                                  \
    QORString X::description() const { return QORString(""); }

ARITHMETIC_PLAIN_NODE(QORNodeImgAdd, QORNodeImgAddOp)
MessageText QORNodeImgAdd::input_channel_label(int i) const { return DWNode::input_channel_label(i); }
ARITHMETIC_PLAIN_NODE(QORNodeImgMul, QORNodeImgMulOp)
MessageText QORNodeImgMul::input_channel_label(int i) const { return DWNode::input_channel_label(i); }
ARITHMETIC_PLAIN_NODE(QORNodeImgMin, QORNodeImgMinOp)
MessageText QORNodeImgMin::input_channel_label(int i) const { return DWNode::input_channel_label(i); }
ARITHMETIC_PLAIN_NODE(QORNodeImgMax, QORNodeImgMaxOp)
MessageText QORNodeImgMax::input_channel_label(int i) const { return DWNode::input_channel_label(i); }

ARITHMETIC_PLAIN_NODE(QORNodeImgSub, QORNodeImgSubOp)
MessageText QORNodeImgSub::input_channel_label(int i) const {
    // Only the two real inputs have a label; another index gets an empty text.
    if (i == 0) return QORMessage("arithmetic/ChannelMain").text;
    if (i == 1) return QORMessage("arithmetic/ChannelSub").text;
    return MessageText();
}

ARITHMETIC_NODE_COMMON(QORNodeImgDiff, QORNodeImgDiffOp)
QORNodeImgDiff::QORNodeImgDiff() {
    // QORNodeImgDiffOp::reset reads ids 1 and 2 as low and high. The defaults 0 and 1 span the
    // whole range of the tracks.
    add_sub_column(1, scale_track(0.0, 1.0, 0.0), QORString("Low"));
    add_sub_column(2, scale_track(0.0, 1.0, 1.0), QORString("High"));
}
QORString QORNodeImgDiff::description() const {
    SubColumn* low = get_sub_column(1);
    SubColumn* high = get_sub_column(2);
    // Joins the two track titles with a comma; a missing track contributes an empty text instead
    // of being dereferenced.
    QORString text = low != nullptr ? low->title() : QORString("");
    return text + ", " + (high != nullptr ? high->title() : QORString(""));
}
MessageText QORNodeImgDiff::input_channel_label(int i) const { return DWNode::input_channel_label(i); }

ARITHMETIC_NODE_COMMON(QORNodeImgMix, QORNodeImgMixOp)
QORNodeImgMix::QORNodeImgMix() {
    auto* ratio = new ScaleSubColumn();
    // Only the upper limit is replaced; the lower one stays as the track was built.
    ratio->set_limits(ratio->minimum(), Vector(1, 1.0));
    ratio->set_defaults(Vector(1, 0.5));
    // QORNodeImgMixOp::reset looks the ratio up under id 1.
    add_sub_column(1, ratio, QORString("Ratio"));
}
QORString QORNodeImgMix::description() const { return DWNode::description(); }
MessageText QORNodeImgMix::input_channel_label(int i) const { return DWNode::input_channel_label(i); }
