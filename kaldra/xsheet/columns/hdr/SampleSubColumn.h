// Two small track families: sample tracks give a sampling step per stretch of
// frames (each key's step), and on/off tracks switch something on wherever
// they show a cell.
#pragma once
#include "KeyCell.h"
#include "SubColumn.h"

class SampleSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(SampleSubColumn)
public:
    SampleSubColumn() = default;
    SampleSubColumn(const SampleSubColumn& other) = default;
    explicit SampleSubColumn(QORIStream& in) : SubColumn(in) {}
    ~SampleSubColumn() override;
    SubColumn* clone() const override { return new SampleSubColumn(*this); }
    int type_code() const override { return 23; }
    // The first key's step, then the base summary; empty without keys.
    QORString title() const override;
    KeyCell* new_key_cell(int id) override;

    // The frame sampled down to the last multiple of the governing key's step,
    // counted from that key's frame; the frame itself outside every key.
    int sampled_frame(int frame);
    // The step of the key that starts at the frame; 1 when none does.
    int step_at(int frame);
};

class SampleKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(SampleKeyCell)
public:
    // Interpolating, so that the key has its timing curve.
    explicit SampleKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0);
    SampleKeyCell(const SampleKeyCell& other) = default;
    explicit SampleKeyCell(QORIStream& in) : KeyCell(in) {}
    ~SampleKeyCell() override;
    BaseCell* clone() const override { return new SampleKeyCell(*this); }
    int type_code() const override { return 23; }
    bool allows_interpolation(int mode) const override { return mode == kKeyInterpolate; }
};

class OnOffSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(OnOffSubColumn)
public:
    OnOffSubColumn() = default;
    OnOffSubColumn(const OnOffSubColumn& other) = default;
    explicit OnOffSubColumn(QORIStream& in) : SubColumn(in) {}
    ~OnOffSubColumn() override;
    SubColumn* clone() const override { return new OnOffSubColumn(*this); }
    int type_code() const override { return 19; }
    // "On" when on at frame 1, else "Off" and the base summary.
    QORString title() const override;
    KeyCell* new_key_cell(int id) override;
    bool is_on(int frame) { return cell_at(frame) != nullptr; }
};

class OnOffKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(OnOffKeyCell)
public:
    explicit OnOffKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0) : KeyCell(track, frame, id) {}
    OnOffKeyCell(const OnOffKeyCell& other) = default;
    explicit OnOffKeyCell(QORIStream& in) : KeyCell(in) {}
    ~OnOffKeyCell() override;
    BaseCell* clone() const override { return new OnOffKeyCell(*this); }
    int type_code() const override { return 19; }
    // Holds for its exposure or covers its own frame; never interpolates.
    bool allows_interpolation(int mode) const override { return mode != kKeyInterpolate; }
};
