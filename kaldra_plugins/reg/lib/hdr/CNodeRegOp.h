// The worker of a registration node for one evaluation: turns the node's
// drawing and image inputs into one image, each input placed through its own
// transform, stacked by the order track and cut against the inputs it is
// registered to. Every entry point runs inside its own labelled section of the
// drawing provider.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CNodeOp.h"
#include "IntRect.h"
#include "QOROrdering.h"
#include "ReggingLinks.h"
#include "Vector.h"

class CDataDrawingToImageConvertor;
class CDataImage;
class CNodeRegBase;
class QORPixmap;
class RegLayerSource;

class CNodeRegOp : public CNodeOp {
public:
    explicit CNodeRegOp(CNode* node);
    ~CNodeRegOp() override;

    // The frame's ordering, links, input types and composite flags.
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;
    void disabled_copy_request_data_to_inputs() override { copy_request_data_to_inputs(); }
    void disabled_init_data(ProgressMonitor* progress) override { init_data(progress); }
    void disabled_generate_data(ProgressMonitor* progress) override;

    // Full quality (mode word 0) works at twice the resolution.
    static int working_scale(int mode_word) { return mode_word == 0 ? 2 : 1; }
    // How much smaller a drawing of w x h pixels renders when its placed sides
    // are |P2 - P1| across and |P1 - P0| up: at least 1, and 1 when a side
    // shorter than a pixel leaves nothing to divide by.
    static int reduction(int width, int height, const Vector2& p0, const Vector2& p1, const Vector2& p2);

    // What the last reset read for its frame (null before the first).
    const QOROrdering* ordering() const { return ordering_.get(); }
    const ReggingLinks* links() const { return links_.get(); }
    int drawing_inputs() const { return m_; }
    int total_inputs() const { return t_; }
    const BoundIntRect& region() const { return region_; }
    int scale() const { return scale_; }

private:
    // The channels holding drawings, and the image channel (-1 for none).
    int drawing_channels() const;
    int image_channel() const;
    // Input i's data (drawings first, then images).
    CData* input_data(int i) const;
    void count_inputs();
    void make_converters(CData& request);
    void release_converters();
    // The drawing input's image through its converter at the request.
    std::unique_ptr<CDataImage> converted(int i, ProgressMonitor* progress);
    // The image data of every image input: the channel data with one connection.
    void composite_input(int i, QORPixmap& target, ProgressMonitor* progress);
    // The plain composite of the fallback, bottom of the ordering first.
    void plain_composite(ProgressMonitor* progress);
    // Hands the working canvas back at the request's region.
    void hand_back(QORPixmap* result);
    bool input_usable(int i);

    // The node that made the op, as a registration node (null for another).
    CNodeRegBase* reg_;
    std::unique_ptr<QOROrdering> ordering_;
    std::unique_ptr<ReggingLinks> links_;
    std::vector<int> input_types_;
    // One per input the ordering covers (bytes: set at every frame).
    std::vector<unsigned char> composite_;
    // The reading's stamp for the types and flags above (0: none held).
    std::uint64_t arrays_stamp_ = 0;
    // The sheet's edit count when the node that made the op was last read
    // (0: not kept), and the frames over which that reading holds.
    std::uint64_t read_edits_ = 0;
    int read_first_ = 1;
    int read_last_ = 0;
    std::vector<std::unique_ptr<CDataDrawingToImageConvertor>> converters_;
    BoundIntRect region_;
    BoundIntRect request_region_;
    bool reg2_ = false;
    // Whether the node that made the op registers to a drawing.
    const bool own_reg2_;
    int m_ = 0;
    int t_ = 0;
    int scale_ = 1;
};
