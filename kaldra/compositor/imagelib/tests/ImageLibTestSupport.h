// What the image node tests share: a source node whose every result is a copy
// of its pixmap and which keeps the matrix it was asked to draw through, and
// one-pixel pixmaps.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CNode.h"
#include "CNodeDescriptor.h"
#include "Matrix.h"
#include "QORPixmap.h"

class PixmapSource : public CNode {
    CNODE_DECLARE_CLASS(PixmapSource)
public:
    PixmapSource() = default;
    explicit PixmapSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "pixmap"; }
    CNodeOp* make_op(int output_index) override;
    std::unique_ptr<QORPixmap> pixmap;
    Matrix44 requested;
};

// One pixel of the given samples, 8 bits each.
std::unique_ptr<QORPixmap> pixel(uint32_t type, std::initializer_list<unsigned char> samples);
std::vector<int> samples_of(const QORPixmap& p);

// An int after the object shows how much of the record the reader consumed.
constexpr int kSentinel = 4242;

// The node and column parts of a node record of an old version (at most 101),
// without channels.
void store_old_node_part(QOROStream& s, int version);
// A node record of an old version (at most 101): the node and column parts of
// that version, then the given number of extra ints, then what more writes.
std::string old_record(const char* name, int version, int extra_ints,
                       const std::function<void(QOROStream&)>& more = nullptr);
// The object read (null when it is not a node) and the int after it, -1 on an error.
std::pair<std::unique_ptr<CNode>, int> read_then_sentinel(const std::string& bytes, const char* name);
