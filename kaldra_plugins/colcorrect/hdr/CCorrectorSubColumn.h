// The exposure-sheet track of a colour-corrector node: its keys hold the
// settings of every correction, the track the mode that picks one, and the
// readers give each setting at a frame (a neutral value before the first key).
#pragma once
#include <new>

#include "QORColour.h"
#include "SubColumn.h"

class CCorrectorCellData;
class ColourGraph;

class CCorrectorSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(CCorrectorSubColumn)
public:
    enum Mode { kRGB = 0, kHSV = 1, kTint = 2, kGraph = 3 };
    // What the views recognise the track and its cells by.
    static constexpr int kTypeCode = 3001;

    // The descriptor the plug-in's library keeps (it builds the library when
    // asked before start-up).
    static void set_descriptor(ClassDescriptor* d);

    CCorrectorSubColumn() = default;
    CCorrectorSubColumn(const CCorrectorSubColumn& other) : SubColumn(other), mode_(other.mode_) {}
    explicit CCorrectorSubColumn(QORIStream& in);
    ~CCorrectorSubColumn() override;
    void storer(QOROStream& out) const override;

    SubColumn* clone() const override { return new (std::nothrow) CCorrectorSubColumn(*this); }
    int type_code() const override { return kTypeCode; }
    // "bri.W+0", "gam.S+25", "Tint", "Graph", with the track's "..." suffix.
    QORString title() const override;
    KeyCell* new_key_cell(int id) override;

    int mode() const { return mode_; }
    void set_mode(int mode) { mode_ = mode; }

    double factor_at(int frame);
    int rgb_contrast_at(int frame);
    int rgb_selector_at(int frame);
    int hsv_contrast_at(int frame);
    int hsv_selector_at(int frame);
    QORColour tint_colour_at(int frame);
    bool preserve_contrast_at(int frame);
    double saturation_change_at(int frame);
    // The cell's own curve n (CCorrectorCellData::Curve), or null.
    ColourGraph* curve_at(int frame, int n);
    // The settings shown at the frame, or null.
    CCorrectorCellData* data_at(int frame);

private:
    int mode_ = kGraph;
};
