// The node of a vector level: its column holds the "Curves" and "Paint"
// tracks, and its op hands each evaluated frame's copies of the curves, the
// paint laid on them and their order downstream as vector data.
#pragma once
#include <memory>

#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "Rectangle.h"

class CDataVector;
class CurveSubColumn;
class FrameSet;
class PaintFrame;
class PaintLabelOrdering;
class PaintSubColumn;
class QORStringSet;

class CNodeVector : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeVector)
public:
    // A "Vector" column with its two tracks.
    CNodeVector();
    CNodeVector(const CNodeVector& other);
    // A level of the files, the i-th keyed at frame i: ".vec" files are read as
    // curve sets, others go through the installed import service. Files that
    // fail are reported as alerts and leave their drawing empty.
    CNodeVector(const QORStringSet& files, const QORString& level_name);
    explicit CNodeVector(QORIStream& in);
    ~CNodeVector() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) CNodeVector(*this); }
    bool bind_to_owner() override;
    CNodeOp* make_op(int output_index) override;

    // New copies (the caller's) of what the tracks show at the frame; null
    // where a track shows nothing.
    FrameSet* frame_set_at(int frame);
    PaintFrame* paint_at(int frame, FrameSet* set);
    PaintLabelOrdering* ordering_at(int frame, PaintFrame* paint);
    // The stored curves' and paint's bounds at the frame.
    QORRectangle extent_at(int frame);

    // Moves the curves of the vector level file at path into the set. A file
    // that cannot be opened or read, or holds no curve set, is reported through
    // the stream's alert; false then.
    static bool read_vec_file(const char* path, FrameSet& into);
    // The same from an open stream; the stream keeps any error for its caller.
    static bool read_vec_stream(QORIStream& in, FrameSet& into);

    CurveSubColumn* curves();
    PaintSubColumn* paint_track();
    int curve_track_id() const { return curve_id_; }
    int paint_track_id() const { return paint_id_; }

private:
    void bind_tracks();

    CurveSubColumn* curves_ = nullptr;  // the column's
    PaintSubColumn* paint_ = nullptr;   // the column's
    int curve_id_ = 0;
    int paint_id_ = 0;
};

// One evaluation of a vector node: the frame's copies live until the next
// reset or the op's end.
class CNodeVectorOp : public CNodeOp {
public:
    explicit CNodeVectorOp(CNode* node);
    ~CNodeVectorOp() override;
    void reset(CNode& node) override;
    // The frame's copies into out, the previous ones freed.
    void prepare(CNodeVector& node, int frame, CDataVector& out);

private:
    std::unique_ptr<FrameSet> frame_set_;
    std::unique_ptr<PaintLabelOrdering> ordering_;
    std::unique_ptr<PaintFrame> paint_;
};
