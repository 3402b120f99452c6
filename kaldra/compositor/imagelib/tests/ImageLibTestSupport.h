// What the image node tests share: a source node whose every result is a copy
// of its pixmap and which keeps the matrix it was asked to draw through, and
// one-pixel pixmaps.
#pragma once
#include <initializer_list>
#include <memory>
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
