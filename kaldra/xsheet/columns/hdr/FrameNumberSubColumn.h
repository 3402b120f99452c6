// The ruler of the exposure sheet: a text track with one key on every frame of
// the sheet, each labelled with its frame in a chosen notation (frame numbers,
// feet and frames, time code), counted within the scene's trimmed range.
#pragma once
#include "CellData.h"
#include "Column.h"
#include "SubColPrefs.h"
#include "TextCellSubColumn.h"

class CoverSheet;
class XSheet;

// Notations of a frame.
enum FrameNumberFormat {
    kFrameNumbers = 1,
    kFeetAndFrames = 2,
    kFeetAndFramesQuote = 3,
    kFrameInFoot = 4,
    kTimeCode = 5,
    kMinutesSeconds = 6,
};

// The text of frame f (from 1) in the format at the frame rate; false for an
// unknown format, leaving the text alone.
bool frame_number_text(int f, int format, int rate, QORString& text);

class FrameNumberSubColumn : public TextCellSubColumn {
    QOR_DECLARE_CLASS(FrameNumberSubColumn)
public:
    FrameNumberSubColumn() = default;
    FrameNumberSubColumn(const FrameNumberSubColumn& other) = default;
    explicit FrameNumberSubColumn(QORIStream& in);
    ~FrameNumberSubColumn() override;
    void storer(QOROStream& out) const override;

    SubColumn* clone() const override { return new FrameNumberSubColumn(*this); }
    void make_header_cells() override;
    int type_code() const override { return 7; }
    KeyCell* new_key_cell(int id) override;
    // The ruler keeps its keys in step with the sheet; the user removes none.
    bool can_remove_key(KeyCell*) override { return false; }
    bool is_past_last_key(int f) const override { return f > 0; }
    // Follows the sheet's own frame count; the count handed in is not used.
    void adopt_frame_count(int n) override;
    bool same_at(int, int) override { return true; }
    void widen_key_range(int&, int&) const override {}
    SubColPrefs* make_prefs() const override;
    void apply_prefs(const SubColPrefs& prefs) override;
    int find_text(const QORString&, int, int) override { return 0; }
    void relabel() override;

    void set_number_format(int format);
    int number_format() const { return number_format_; }
    // The frame shown for sheet frame f: within the trimmed range when the
    // scene's cover sheet has one.
    int display_frame(int f);
    // The scene's frame rate; 24 outside a scene or for a rate below 1.
    int frame_rate();

    // How a track reaches the cover sheet of the scene that holds its sheet;
    // the scene document installs it. Without one there is none.
    using CoverSheetLookup = const CoverSheet* (*)(const XSheet& sheet);
    static void set_cover_sheet_lookup(CoverSheetLookup lookup);
    static const CoverSheet* cover_sheet_of(SubColumn* track);

private:
    int number_format_ = kFrameNumbers;
};

class FrameNumberCellData : public CellData {
    QOR_DECLARE_CLASS(FrameNumberCellData)
public:
    explicit FrameNumberCellData(BaseCell* owner = nullptr) : CellData(owner) {}
    FrameNumberCellData(const FrameNumberCellData& other) = default;
    explicit FrameNumberCellData(QORIStream& in) : CellData(in) {}
    ~FrameNumberCellData() override;
    CellData* clone() const override { return new FrameNumberCellData(*this); }

    // Labels the data with frame f in the format, at the rate of its scene.
    virtual void set_frame_text(int f, int format);
};

class FrameNumberKeyCell : public TextKeyCell {
    QOR_DECLARE_CLASS(FrameNumberKeyCell)
public:
    explicit FrameNumberKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0)
        : TextKeyCell(track, frame, id) {}
    FrameNumberKeyCell(const FrameNumberKeyCell& other) = default;
    explicit FrameNumberKeyCell(QORIStream& in) : TextKeyCell(in) {}
    ~FrameNumberKeyCell() override;

    BaseCell* clone() const override { return new FrameNumberKeyCell(*this); }
    CellData* make_data() override { return new FrameNumberCellData(this); }
    // Relabels for the sheet frame itself (no trimmed-range conversion).
    void set_frame(int f) override;
    int type_code() const override { return 7; }
    // The exposure-sheet window asks it; a ruler cell always answers false.
    virtual bool is_editable_text() const { return false; }
};

class FrameNumSubColPrefs : public SubColPrefs {
    QOR_DECLARE_CLASS(FrameNumSubColPrefs)
public:
    explicit FrameNumSubColPrefs(int format = kFrameNumbers) : number_format_(format) {}
    explicit FrameNumSubColPrefs(const FrameNumberSubColumn& track) : number_format_(track.number_format()) {}
    explicit FrameNumSubColPrefs(QORIStream& in);
    ~FrameNumSubColPrefs() override;
    void storer(QOROStream& out) const override;
    int number_format() const { return number_format_; }

private:
    int number_format_;
};

// A column that makes its own ruler track when it makes its header cells.
class FrameNumberColumn : public Column {
    QOR_DECLARE_CLASS(FrameNumberColumn)
public:
    FrameNumberColumn() = default;
    FrameNumberColumn(const FrameNumberColumn& other) = default;
    explicit FrameNumberColumn(QORIStream& in) : Column(in) {}
    ~FrameNumberColumn() override;
    SubColumn* clone() const override { return new FrameNumberColumn(*this); }
    void make_header_cells() override;
};
