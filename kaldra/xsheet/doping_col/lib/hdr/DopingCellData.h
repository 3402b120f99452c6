// The value of a key of a drawing column: the name of one drawing of the level
// (12, 12a), the drawing-provider id of that drawing once found (-1 before),
// and the text the sheet shows for it. Reads and writes the drawing's pegging.
#pragma once
#include "CellData.h"
#include "QORString.h"

class DopingCellHost;
class DopingKeyCell;
class KeyCell;
class QORStringQORStringDict;

class DopingCellData : public CellData {
    QOR_DECLARE_CLASS(DopingCellData)
public:
    // Data without a name, for a cell that is named afterwards.
    explicit DopingCellData(BaseCell* owner = nullptr);
    // The data of a key just linked into its column: named from its neighbours.
    explicit DopingCellData(DopingKeyCell* key);
    DopingCellData(const DopingCellData& other);
    // Reads the cell-data part, the name, and skips the members of older layouts.
    explicit DopingCellData(QORIStream& in);
    ~DopingCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new DopingCellData(*this); }
    // Finds the drawing after reading; never stops the load.
    bool file_check() override;

    // The label becomes the shown form of the drawing name.
    virtual void refresh_text();

    const QORString& drawing_name() const { return drawing_name_; }
    void set_drawing_name(const QORString& name);
    int drawing_id() const { return drawing_id_; }
    void set_drawing_id(int id);
    // The class version the data was read with; -1 for data made in memory.
    int read_version() const { return read_version_; }

    // The name as the sheet shows it, with the column's prefix.
    QORString display_text(const QORString& name) const;
    void register_drawing();
    // -1 without a drawing or when it cannot be loaded, else its load status.
    int drawing_status() const;
    double pegging() const;
    void set_pegging(double value);
    // Whether no other key of the column carries this name.
    bool name_is_free(const QORString& name) const;

    // The owning key when it is in a sub-column, else null.
    KeyCell* attached_key() const;
    // The owning key's drawing column, or null.
    DopingCellHost* host() const;

    // The pegging kept for cells without a drawing, for the process's life.
    static QORStringQORStringDict& pegging_dictionary();
    // The dictionary key of a drawing name in a level folder; unambiguous
    // whatever the two texts hold.
    static QORString pegging_key(const QORString& level_path, const QORString& name);

private:
    void frame_changed() const;
    void guess_name(DopingKeyCell* key);

    int read_version_ = -1;
    QORString drawing_name_;
    int drawing_id_ = -1;
};

// The pegging text as it is stored ("%lf", always in the C form), and read
// back: 0 when the text holds no finite number.
QORString pegging_text(double value);
double parse_pegging(const QORString& text);
