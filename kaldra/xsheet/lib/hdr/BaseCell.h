// Cells of the exposure sheet: the base of every cell (a frame, an id, data
// and the links of the list that holds it) and the header cell naming a track.
#pragma once
#include "QORObject.h"
#include "QORString.h"

class CellData;
class SubColumn;

// Search flags of match_text and of the track search.
enum CellSearchFlags {
    kSearchForward = 1,
    kSearchNarrow = 2,
    kSearchWholeText = 4,
    kSearchHeaders = 8,
    kSearchCaseSensitive = 16,
};

class BaseCell : public QORObject {
    QOR_DECLARE_CLASS(BaseCell)
public:
    explicit BaseCell(int frame = 0, int id = 0);
    BaseCell(const BaseCell& other);
    BaseCell& operator=(const BaseCell&) = delete;
    explicit BaseCell(QORIStream& in);
    ~BaseCell() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    virtual const QORString& empty_text() const;
    virtual BaseCell* clone() const;
    virtual CellData* data();
    virtual CellData* make_data();
    virtual void set_frame(int f);
    virtual int type_code() const { return 1; }
    virtual BaseCell* next_cell() const { return nullptr; }
    virtual BaseCell* previous_cell() const { return nullptr; }
    virtual bool is_key() const { return false; }
    virtual bool is_inbetween() const { return false; }
    virtual void changed();
    virtual void clear_modified();
    virtual bool has_no_stored_data() const { return false; }
    virtual bool is_modified();
    // The cell's frame (-1 for frame 0) when its label matches, else 0.
    virtual int match_text(const QORString& text, int frame, int flags) const;
    virtual void toggle_flag();

    // The sub-column the cell belongs to; null for plain cells.
    virtual SubColumn* owning_subcolumn() const { return nullptr; }

    CellData* stored_data() const { return data_; }
    void set_data(CellData* d);
    int frame() const { return frame_; }
    int id() const { return id_; }
    void set_id(int id) { id_ = id; }
    int flags() const { return flags_; }
    void set_flags(int flags) { flags_ = flags; }
    BaseCell* next() const { return next_; }
    BaseCell* previous() const { return previous_; }

protected:
    // The modified bit goes on only while the controller tracks changes.
    void mark_modified();

private:
    friend class BaseCellList;
    CellData* data_ = nullptr;
    BaseCell* next_ = nullptr;
    BaseCell* previous_ = nullptr;
    int frame_ = 0;
    int id_ = 0;
    int flags_ = 1;
};

// The first header cell of a track; its data's label is the track's name.
class ColumnHeaderCell : public BaseCell {
    QOR_DECLARE_CLASS(ColumnHeaderCell)
public:
    explicit ColumnHeaderCell(int frame = 0, int id = 0) : BaseCell(frame, id) {}
    ColumnHeaderCell(const ColumnHeaderCell& other) = default;
    explicit ColumnHeaderCell(QORIStream& in) : BaseCell(in) {}
    ~ColumnHeaderCell() override;
    BaseCell* clone() const override { return new ColumnHeaderCell(*this); }
};
