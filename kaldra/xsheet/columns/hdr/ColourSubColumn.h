// Colour tracks: key cells hold a colour each, mixed between interpolating
// keys in RGB, HSV or CMY. The track remembers the colour profile its colours
// were chosen under and converts them when read under another one.
#pragma once
#include "CellData.h"
#include "KeyCell.h"
#include "QORColour.h"
#include "SubColPrefs.h"
#include "SubColumn.h"

// The spaces colours are mixed in.
enum ColourSpace { kColourRGB = 1, kColourHSV = 2, kColourCMY = 3 };

class ColourSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(ColourSubColumn)
public:
    // The space comes from the setting "ColorInterpolationSpace".
    explicit ColourSubColumn(bool keeps_alpha = false);
    ColourSubColumn(const ColourSubColumn& other);
    // Colours chosen under a profile this installation knows are converted to
    // the current one once the track is read.
    explicit ColourSubColumn(QORIStream& in);
    ~ColourSubColumn() override;
    void storer(QOROStream& out) const override;

    SubColumn* clone() const override { return new ColourSubColumn(*this); }
    int type_code() const override { return 8; }
    QORString title() const override;
    KeyCell* new_key_cell(int id) override;
    SubColPrefs* make_prefs() const override;
    void apply_prefs(const SubColPrefs& prefs) override;

    // Flushes the in-betweens when the space changes; refreshes in every case.
    void set_interpolation_space(int space);
    int interpolation_space() const { return interpolation_space_; }
    // New sub-columns take "ColorInterpolationSpace" as read the first time
    // one was made; tests that change the setting read it again through this.
    static void reset_interpolation_space_setting();
    // The default colour where the track shows no cell with data.
    QORColour colour_at(int frame);
    const QORColour& default_colour() const { return default_colour_; }
    void set_default_colour(const QORColour& c) { default_colour_ = c; }
    const QORString& profile_name() const { return profile_name_; }
    bool keeps_alpha() const { return keeps_alpha_; }

private:
    void convert_profile();

    int interpolation_space_ = kColourHSV;
    QORString profile_name_;
    QORColour default_colour_{0.5, 0.5, 0.5, 1.0, false};
    bool keeps_alpha_ = false;
};

class ColourCellData : public CellData {
    QOR_DECLARE_CLASS(ColourCellData)
public:
    // The colour of a key: its track's default colour, or all zero without one.
    explicit ColourCellData(BaseCell* owner = nullptr);
    ColourCellData(BaseCell* owner, const QORColour& colour) : CellData(owner), colour_(colour) {}
    ColourCellData(const ColourCellData& other) = default;
    explicit ColourCellData(QORIStream& in);
    ~ColourCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new ColourCellData(*this); }

    const QORColour& colour() const { return colour_; }
    void set_colour(const QORColour& c) { colour_ = c; }

private:
    QORColour colour_;
};

class ColourKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(ColourKeyCell)
public:
    explicit ColourKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0) : KeyCell(track, frame, id) {}
    ColourKeyCell(const ColourKeyCell& other) = default;
    explicit ColourKeyCell(QORIStream& in);
    ~ColourKeyCell() override;

    BaseCell* clone() const override { return new ColourKeyCell(*this); }
    CellData* make_data() override { return new ColourCellData(this); }
    int type_code() const override { return 8; }
    BaseCell* make_inbetween(int k) override;
    // A colour key mixes or holds; it never covers its own frame only.
    bool allows_interpolation(int mode) const override { return mode != kKeyOwnFrame; }
};

// The cell of a frame between two colour keys: its data is the mixed colour.
class ColourInbetweenCell : public InbetweenCell {
public:
    ColourInbetweenCell(KeyCell* key, int k) : InbetweenCell(key, k) {}
    ColourInbetweenCell(const ColourInbetweenCell&) = default;
    ~ColourInbetweenCell() override;
    BaseCell* clone() const override { return new ColourInbetweenCell(*this); }
    CellData* make_data() override;
};

// A (previous key), B (next key) mixed at t in the space; all zero for an unknown space.
QORColour mix_colours(const QORColour& a, const QORColour& b, double t, int space);

class ColourSubColPrefs : public SubColPrefs {
    QOR_DECLARE_CLASS(ColourSubColPrefs)
public:
    explicit ColourSubColPrefs(int space = kColourHSV) : interpolation_space_(space) {}
    explicit ColourSubColPrefs(QORIStream& in);
    ~ColourSubColPrefs() override;
    void storer(QOROStream& out) const override;
    int interpolation_space() const { return interpolation_space_; }

private:
    int interpolation_space_;
};
