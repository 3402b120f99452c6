// Key cells of numeric tracks and the in-between cells they make. A key may
// carry a ratio link, which makes its value and its run follow another track.
#pragma once
#include "KeyCell.h"

class BaseNumericCellData;
class MeasureUnits;
class NumericSubColumn;
class RatioKeyCellData;

class NumericKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(NumericKeyCell)
public:
    explicit NumericKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0);
    NumericKeyCell(const NumericKeyCell& other);
    explicit NumericKeyCell(QORIStream& in);
    ~NumericKeyCell() override;
    void storer(QOROStream& out) const override;

    BaseCell* clone() const override { return new NumericKeyCell(*this); }
    CellData* make_data() override;
    int type_code() const override { return 3; }
    bool is_modified() override;
    int match_text(const QORString& text, int frame, int flags) const override;
    BaseCell* cell_at_frame(int f) override;
    void shown_span(int f, int& first, int& last) const override;
    BaseCell* make_inbetween(int k) override;
    bool is_ascending() const override;
    bool allows_interpolation(int mode) const override;
    void drop_links() override;

    void set_ratio_linked(bool on);
    void set_ratio_link(RatioKeyCellData* link);
    RatioKeyCellData* take_ratio_link();
    RatioKeyCellData* ratio_link() const { return ratio_link_; }
    int components() const;
    const MeasureUnits* units() const;
    NumericSubColumn* numeric_track() const;
    // Component i of the data; 0 without data.
    double component(int i);
    // Component i of the cell shown at frame f; 0 when nothing is shown.
    double value_shown_at(int i, int f);

    double delta_from_previous_key(int i);
    double delta_to_frame(int i, int frame);
    double delta_frame_to_frame(int i, int frame);
    double delta_from_previous_run(int i);

private:
    RatioKeyCellData* ratio_link_ = nullptr;
};

#define KALDRA_NUMERIC_KEY(NAME, CODE)                                           \
    class NAME : public NumericKeyCell {                                         \
        QOR_DECLARE_CLASS(NAME)                                                  \
    public:                                                                      \
        explicit NAME(SubColumn* track = nullptr, int frame = -1, int id = 0)    \
            : NumericKeyCell(track, frame, id) {}                                \
        NAME(const NAME& other) = default;                                       \
        explicit NAME(QORIStream& in) : NumericKeyCell(in) {}                    \
        ~NAME() override;                                                        \
        BaseCell* clone() const override { return new NAME(*this); }             \
        int type_code() const override { return CODE; }                          \
    };

KALDRA_NUMERIC_KEY(AngleKeyCell, 12)
KALDRA_NUMERIC_KEY(ScaleKeyCell, 11)
KALDRA_NUMERIC_KEY(WidthKeyCell, 13)
KALDRA_NUMERIC_KEY(NumericTKeyCell, 21)
KALDRA_NUMERIC_KEY(NumericXYKeyCell, 22)
#undef KALDRA_NUMERIC_KEY

// The computed cell of a numeric run: its values come from the key's ratio
// link or from the track's interpolation policy.
class NumericInbetweenCell : public InbetweenCell {
public:
    NumericInbetweenCell(KeyCell* key, int k) : InbetweenCell(key, k) {}
    NumericInbetweenCell(const NumericInbetweenCell&) = default;
    ~NumericInbetweenCell() override;
    BaseCell* clone() const override { return new NumericInbetweenCell(*this); }
    CellData* make_data() override;
};
