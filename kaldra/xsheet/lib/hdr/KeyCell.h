// Key cells start an exposure at a frame and govern the frames after it: held,
// interpolated towards the next key through a fairing timing curve, or shown on
// their own frame only. In-between cells are the computed cells of an
// interpolated stretch, made on demand and never stored.
#pragma once
#include "BaseCell.h"

class BaseCellList;
class Fairing;
class KeyCell;

// The most frames a sheet can have; a free track counts this many.
constexpr int kMaxSheetFrames = 1000000;

// The modes of a key.
enum KeyMode { kKeyInterpolate = 0, kKeyHold = 1, kKeyOwnFrame = 2 };

class KeyCell : public BaseCell {
    QOR_DECLARE_CLASS(KeyCell)
public:
    explicit KeyCell(SubColumn* subcolumn = nullptr, int frame = -1, int id = 0);
    KeyCell(const KeyCell& other);
    explicit KeyCell(QORIStream& in);
    ~KeyCell() override;
    void storer(QOROStream& out) const override;

    BaseCell* clone() const override { return new KeyCell(*this); }
    BaseCell* next_cell() const override { return next(); }
    BaseCell* previous_cell() const override { return previous(); }
    bool is_key() const override { return true; }
    void changed() override;
    int match_text(const QORString& text, int frame, int flags) const override;
    SubColumn* owning_subcolumn() const override { return subcolumn_; }

    virtual void set_subcolumn(SubColumn* s);
    // The cell shown at frame f (at least the key's frame): the key, an
    // in-between cell, or null.
    virtual BaseCell* cell_at_frame(int f);
    // The frames around f (f at least the key's frame, the list in frame
    // order) at which cell_at_frame shows the same cell as at f until the
    // sheet is next edited (SheetEdits); first > last when that cell may
    // change without an edit (in-between cells).
    virtual void shown_span(int f, int& first, int& last) const;
    virtual BaseCell* make_inbetween(int k);
    virtual bool is_ascending() const { return true; }
    virtual void set_interpolation_mode(int m);
    virtual bool allows_interpolation(int) const { return true; }
    virtual void retime();
    virtual void inserted(SubColumn*) {}
    virtual void removing(SubColumn*) {}
    virtual void drop_links() {}

    SubColumn* subcolumn() const { return subcolumn_; }
    KeyCell* next_key() const;
    KeyCell* previous_key() const;
    int length() const { return length_; }
    // Stored lengths are kept as read; re-timing a run sets them directly.
    void set_stored_length(int n);
    int hold_length() const { return hold_length_; }
    int mode() const { return mode_; }
    int step() const { return step_; }
    Fairing* fairing() const { return fairing_; }
    // The in-betweens made so far under the mid-frame setting now in force.
    BaseCellList* inbetweens() const;

    // The mode in effect: interpolation without a next key holds.
    int interpolation_mode() const;
    void update_length();
    void flush_inbetweens();
    double ratio_at(int k) const;
    void set_fairing(Fairing* f);
    void set_hold_length(int n);
    void set_step(int n);
    bool copy_timing(const KeyCell& other);
    bool is_middle_inbetween(int k) const;

protected:
    // The cache of in-between cells by offset from the key, for the mid-frame
    // setting now in force.
    BaseCell* inbetween_at(int k);
    void add_inbetween(BaseCell* cell);

private:
    int natural_length() const;
    // The in-between cell k frames after the key, made when not yet cached
    // (apart so that held keys, the usual look-up, save no registers).
    BaseCell* inbetween_cell(int k);
    // The cache for the mid-frame setting now in force, made when asked.
    BaseCellList*& inbetween_cache() const;

    SubColumn* subcolumn_ = nullptr;
    int length_ = 0;
    int hold_length_ = -1;
    // A cell is timed, and its value computed, under one mid-frame setting:
    // those made on whole frames ([0]) and on mid frames ([1]) are kept apart.
    mutable BaseCellList* inbetweens_[2] = {nullptr, nullptr};
    int mode_ = kKeyHold;
    Fairing* fairing_ = nullptr;
    int step_ = 1;
};

// The cell of an interpolated frame: its frame is the offset from its key.
class InbetweenCell : public BaseCell {
public:
    InbetweenCell(KeyCell* key, int k);
    InbetweenCell(const InbetweenCell&) = default;
    ~InbetweenCell() override;
    const char* class_name() const override { return "BaseCell"; }
    BaseCell* clone() const override { return new InbetweenCell(*this); }
    CellData* data() override;
    CellData* make_data() override;
    BaseCell* next_cell() const override { return key_ ? key_->next_cell() : nullptr; }
    BaseCell* previous_cell() const override { return key_; }
    bool is_inbetween() const override { return true; }
    SubColumn* owning_subcolumn() const override { return key_ ? key_->subcolumn() : nullptr; }

    KeyCell* key() const { return key_; }
    double ratio() const { return ratio_; }
    int absolute_frame() const { return (key_ ? key_->frame() : 0) + frame(); }

private:
    KeyCell* key_;
    double ratio_;
};
