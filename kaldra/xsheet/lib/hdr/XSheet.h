// The exposure sheet of a scene: the top column, whose tracks are the columns
// of the scene's nodes, with the sheet-wide row counts, the insert-mode and
// read-only flags, and the recorder through which edits become undo steps.
#pragma once
#include "Column.h"

class Change;
class ChangeRecorder;
class QORMessage;

class XSheet : public Column {
    QOR_DECLARE_CLASS(XSheet)
public:
    explicit XSheet(QORObject* scene = nullptr);
    XSheet(const XSheet& other) = delete;
    explicit XSheet(QORIStream& in);
    ~XSheet() override;
    void storer(QOROStream& out) const override;

    QORString full_name() const override { return QORString(""); }
    int frame_count() const override { return frame_count_; }
    int header_rows() const override { return header_rows_; }
    int extra_rows() const override { return extra_rows_; }
    bool is_past_last_key(int f) const override { return f > 0 && Column::is_past_last_key(f); }
    void adopt_frame_count(int n) override;
    SubColumn* xsheet() override { return this; }
    void widen_key_range(int& first, int& last) const override;
    std::vector<SubColumn*> leaf_sub_columns() const override { return all_columns(); }
    bool insert_mode() const override { return insert_mode_; }
    bool in_editable_sheet() const override { return !read_only_; }

    virtual bool add_column(Column* column, Column* after) { return add_sub_column(column, after); }
    virtual Column* remove_column(Column* column);
    virtual bool move_column(Column* column, Column* after) { return move_sub_column(column, after); }
    virtual int header_sentinel() const { return -header_rows_ - 1; }

    // True when a column's file check says that loading must stop.
    bool attach(QORObject* scene);
    QORObject* scene() const { return scene_; }
    void set_recorder(ChangeRecorder* r) { recorder_ = r; }
    ChangeRecorder* recorder() const { return recorder_; }
    // The change's edit is in place; without a recorder it is not kept.
    void add_change(Change* change);
    bool commit_changes(const QORMessage& message);
    int total_rows() const { return extra_rows_ + header_rows_ + frame_count_; }
    void set_insert_mode(bool on) { insert_mode_ = on; }
    void set_read_only(bool on) { read_only_ = on; }
    bool read_only() const { return read_only_; }

private:
    int extra_rows_ = 5;
    int header_rows_ = 7;
    int frame_count_ = 100;
    QORObject* scene_ = nullptr;
    ChangeRecorder* recorder_ = nullptr;
    bool insert_mode_ = false;
    bool read_only_ = false;
};
