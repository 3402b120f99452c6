// The registration track of a registration node's column: per-frame links in
// its key cells, and per input a type (RegInputType) and a composite flag,
// with the undoable edits of both.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CellData.h"
#include "DArray.h"
#include "KeyCell.h"
#include "RegInputType.h"
#include "ReggingLinks.h"
#include "SubColumn.h"

// The kind number of registration tracks and their key cells.
constexpr int kRegKind = 2001;

class RegKeyCell;

class RegCellData : public CellData {
    QOR_DECLARE_CLASS(RegCellData)
public:
    explicit RegCellData(BaseCell* owner = nullptr) : CellData(owner) {}
    RegCellData(const RegCellData& other) : CellData(other), links_(other.links_) {}
    explicit RegCellData(QORIStream& in);
    ~RegCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new RegCellData(*this); }

    const ReggingLinks& links() const { return links_; }
    // Takes a copy and re-times the key.
    void set_links(const ReggingLinks& links);
    QORString link_text(int i) const;
    // One undo step each, marking the track modified.
    void add_link_with_undo(int to, int from);
    void remove_link_with_undo(int i);
    RegKeyCell* key() const;

private:
    ReggingLinks links_;
};

class RegKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(RegKeyCell)
public:
    explicit RegKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0) : KeyCell(track, frame, id) {}
    RegKeyCell(const RegKeyCell& other) = default;
    explicit RegKeyCell(QORIStream& in) : KeyCell(in) {}
    ~RegKeyCell() override;
    BaseCell* clone() const override { return new RegKeyCell(*this); }
    CellData* make_data() override { return new RegCellData(this); }
    int type_code() const override { return kRegKind; }
    bool allows_interpolation(int mode) const override { return mode != kKeyInterpolate; }

    RegCellData* reg_data() { return dynamic_cast<RegCellData*>(data()); }
    // Records the new links; commits under the key unless it is empty.
    void change_links(const ReggingLinks& links, const char* undo_key, bool mark);
    // 1 when links were lost, else 0; recorded, not committed.
    int remap_links(const QORStringDArray& old_names, const QORStringDArray& new_names);
};

class RegSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(RegSubColumn)
public:
    static constexpr int kVersion = 138;
    // Types and flags for names inputs, the first drawing_count of them drawings.
    explicit RegSubColumn(int input_count = 0, int drawing_count = 0);
    RegSubColumn(const RegSubColumn& other);
    explicit RegSubColumn(QORIStream& in);
    ~RegSubColumn() override;
    void storer(QOROStream& out) const override;
    SubColumn* clone() const override { return new RegSubColumn(*this); }
    int type_code() const override { return kRegKind; }
    KeyCell* new_key_cell(int id) override { return new RegKeyCell(this, -1, id); }
    const QORColour* colour() const override;

    void set_names(const QORStringDArray* names);
    const QORStringDArray* names() const { return names_; }
    // The links shown at the frame, else the (empty) default.
    const ReggingLinks& links_at(int frame);
    // As above, with the frames around it that read the same links until the
    // sheet is next edited (SubColumn::cell_at); first > last for none.
    const ReggingLinks& links_at(int frame, int& first, int& last);
    void set_modified(bool flag);
    bool modified() const { return modified_; }
    // Recorded when it changes the state.
    void mark_modified(bool flag);
    // Inputs renamed: links remapped, types and flags carried over by name.
    // The number of keys that lost links.
    int rename(const QORStringDArray& old_names, const QORStringDArray& new_names, int drawing_count);
    // One undo step; the number of keys that lost links.
    int change_input_type(int index, int type);
    void change_composite(int index, bool flag);
    void set_input_type_raw(int index, int type);
    void set_composite_raw(int index, bool flag);
    void set_arrays(const std::vector<int>& types, const std::vector<bool>& flags);
    // Per input; 0 and false out of range.
    int input_type(int i) const;
    bool composite(int i) const;
    const std::vector<int>& input_types() const { return types_; }
    const std::vector<bool>& composite_flags() const { return flags_; }
    // Taken afresh whenever the types or flags change, and never shared by
    // two tracks: a reader holding copies re-reads only when it differs.
    std::uint64_t arrays_stamp() const { return arrays_stamp_; }
    // Every key's links with ends outside the inputs dropped (after reading);
    // the number of keys that lost links.
    int drop_bad_links(int input_count);

private:
    const ReggingLinks& links_of(BaseCell* cell) const;

    const QORStringDArray* names_ = nullptr;
    ReggingLinks default_links_;
    std::vector<int> types_;
    std::vector<bool> flags_;
    bool modified_ = false;
    std::uint64_t arrays_stamp_ = fresh_stamp();

    static std::uint64_t fresh_stamp();
};
