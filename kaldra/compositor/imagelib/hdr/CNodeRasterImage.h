// The raster image node ("BG/OL"): a sequence of image files timed by its
// raster-sequence track, each drawn mipmapped through the request's matrix
// straight into the requested part of the output raster.
#pragma once
#include <string_view>

#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

class QORStringSet;
class RasterSeqSubColumn;

class CNodeRasterImage : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRasterImage)
public:
    CNodeRasterImage() = default;
    // Binds the copy to its own column's sequence.
    CNodeRasterImage(const CNodeRasterImage& other);
    explicit CNodeRasterImage(QORIStream& in);
    ~CNodeRasterImage() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeRasterImage(*this); }
    void storer(QOROStream& out) const override;

    bool bind_to_owner() override;
    CNodeOp* make_op(int output_index) override;
    QORString description() const override;
    // The file of the first key cell; empty without one.
    QORString source_description() const override;
    Matrix44 transform_at(int frame) override;

    bool is_image_level() const { return true; }
    // A level of the drawing window: its box is the frame's image.
    bool is_drawable() const override { return true; }
    BoundRect canvas_bounds(int frame) const override;
    // (0, 0) to the level-0 size of the frame's image; empty without one.
    BoundRect scene_extent(int frame);

    // The frame's image in the provider of the variant (bits 8, anything else
    // meaning 16); -1 without a sequence, a cell or a bound image.
    int handle_for(int frame, int bits, bool dim, bool strip_white);
    // The file of the cell shown at the frame, "None" without one.
    QORString image_name_at(int frame);

    // The menu's factory: asks the installed chooser for files and makes a
    // node with them placed on its sequence; null when nothing was chosen.
    static CNode* make_from_chooser(CNodeGraph* graph, unsigned char* result);
    // The image readers' and tile stores' extensions and "seq", once each.
    static QORStringSet offered_extensions();
    // The frame number a file name carries: its trailing digits, else the
    // number after its first word; 0 when it has none.
    static int frame_number_of(std::string_view leaf);

    const QORString& legacy_path() const { return legacy_path_; }
    void set_legacy_path(const QORString& p) { legacy_path_ = p; }
    bool dim() const { return dim_; }
    void set_dim(bool d) { dim_ = d; }
    bool strip_white() const { return strip_white_; }
    void set_strip_white(bool s) { strip_white_ = s; }
    RasterSeqSubColumn* sequence() const { return sequence_; }

private:
    void bind_sequence();
    // The frame's level-0 extent, with its size, from the 8-bit variant; false
    // when there is no loaded image.
    bool image_geometry(int frame, QORRectangle& extent, int& width, int& height);

    QORString legacy_path_;
    bool dim_ = false;
    bool strip_white_ = false;
    RasterSeqSubColumn* sequence_ = nullptr;  // owned by the column
};

class CNodeRasterImageOp : public CNodeOp {
public:
    explicit CNodeRasterImageOp(CNode* node) : CNodeOp(node) {}
    void reset(CNode& node) override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;
    bool bypassed_when_isolating() const override { return true; }
    bool always_evaluate() const override { return true; }
    int handle() const { return handle_; }

private:
    // Output raster corners: top-left, top-right, bottom-right, bottom-left.
    Vector2 corners_[4];
    int handle_ = -1;
    bool dim_ = false;
    bool strip_white_ = false;
};
