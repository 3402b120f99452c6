// The "Add Tone" node: lays the shading of a tone level (input 0) onto a
// character level (input 2) inside a tone matte image (input 1). Its output is
// still drawing data: the tone travels as a pair of drawing and image layers
// and is drawn when the data becomes pixels.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"

class QORPixmap;

class CNodeAddTone : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeAddTone)
public:
    // Streams from this version on carry the two flags.
    static constexpr int kVersion = 140;
    enum Input { kToneLevel = 0, kToneMatte = 1, kCharacterLevel = 2 };

    CNodeAddTone() = default;
    CNodeAddTone(const CNodeAddTone& other) = default;
    explicit CNodeAddTone(QORIStream& in);
    ~CNodeAddTone() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeAddTone(*this); }
    void storer(QOROStream& out) const override;

    CNodeOp* make_op(int output_index) override;
    // "Gray", "Alpha", "Inv Gray" or "Inv Alpha".
    QORString description() const override;
    MessageText input_channel_label(int input_index) const override;

    bool invert() const { return invert_ != 0; }
    void set_invert(bool on) { invert_ = on ? 1 : 0; }
    // Set: the matte is the matte image's alpha; clear: its grey value.
    bool use_alpha() const { return use_alpha_ != 0; }
    void set_use_alpha(bool on) { use_alpha_ = on ? 1 : 0; }

private:
    unsigned char invert_ = 0;
    unsigned char use_alpha_ = 1;
};

class CNodeAddToneOp : public CNodeOp {
public:
    explicit CNodeAddToneOp(CNode* node) : CNodeOp(node) {}
    ~CNodeAddToneOp() override;

    void reset(CNode& node) override;
    // The character level gets the request itself, the tone level and the
    // matte an image request of its placement.
    void copy_request_data_to_inputs() override;
    // The character level's data with the tone's drawing layer added.
    void init_data(ProgressMonitor* progress) override;
    // The character level's result with the tone's matte as an image layer.
    void generate_data(ProgressMonitor* progress) override;
    void disabled_init_data(ProgressMonitor* progress) override;
    void disabled_generate_data(ProgressMonitor* progress) override;
    // The inputs are read as they are; only the matte is generated here.
    void init_inputs(ProgressMonitor*) override {}
    void generate_inputs(ProgressMonitor* progress) override;
    bool always_evaluate() const override { return true; }

    // The matte made one 8-bit channel, in place, as the flags choose; false
    // when a conversion fails.
    static bool prepare_matte(QORPixmap& matte, bool use_alpha, bool invert);

private:
    bool invert_ = false;
    bool use_alpha_ = true;
};
