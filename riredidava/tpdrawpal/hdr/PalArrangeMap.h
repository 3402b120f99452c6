// Where each colour index of a model sits in the palette windows' grid: a cell
// per index and a column count, read from "palmap.arr" in the model folder and
// shared by the model's palettes. Recorded edits name the cells they touched.
#pragma once
#include <memory>

#include "DirtyableOb.h"
#include "IntRect.h"
#include "PalLColSet.h"
#include "QORFileReference.h"
#include "Vector.h"

class ChangeManager;
class ChangeRecorder;

class PalArrangeMap : public DirtyableOb {
    QOR_DECLARE_CLASS(PalArrangeMap)
public:
    explicit PalArrangeMap(int columns = 1, ChangeManager* cm = nullptr);
    explicit PalArrangeMap(QORIStream& in);
    PalArrangeMap(const PalArrangeMap&) = delete;
    PalArrangeMap& operator=(const PalArrangeMap&) = delete;
    ~PalArrangeMap() override;
    // Writes nothing: an arrangement file is written by save_arrange_map.
    void storer(QOROStream& out) const override;
    void dirty_changed(bool dirty) override;

    void bind_change_manager(ChangeManager* cm);
    ChangeManager* inq_change_manager() const;
    // A file reference whose kind byte is not 0.
    bool may_edit() const { return file_ && file_->kind() != 0; }
    void check() const {}
    QORFileReference* file() const { return file_.get(); }
    void set_file(const QORFileReference& ref) { file_ = std::make_unique<QORFileReference>(ref); }

    // Raw edits: no undo record, no dirty mark.
    void put_position(int index, const IntVector2& p) { positions_[index & 0xff] = p; }
    void put_columns(int n) { columns_ = n; }

    IntVector2 inq_position(int index) const { return positions_[index & 0xff]; }
    bool is_placed(int index) const;
    int inq_columns() const { return columns_; }
    int inq_rows() const;
    int inq_index_at(const IntVector2& p) const;
    IntVector2 inq_top_left(const PalLColSet& s) const;
    IntVector2 inq_bottom_right(const PalLColSet& s) const;
    IntRect inq_bounds(const PalLColSet& s) const;
    PalLColSet inq_placed() const;
    IntVector2 inq_next_position() const;
    IntRect inq_placed_bounds() const { return inq_bounds(inq_placed()); }

    // Recorded edits.
    void set_position(int index, const IntVector2& p);
    void clear_position(int index) { set_position(index, IntVector2(-1, -1)); }
    void set_columns(int n);
    void offset_all(const IntVector2& d);
    // Moves everything so that r fits; answers the left shift made.
    int make_room(const IntRect& r, IntVector2& offset);
    IntRect area_changed_since(unsigned position, unsigned* now) const;

private:
    std::unique_ptr<QORFileReference> file_;
    IntVector2 positions_[256];
    int columns_ = 1;
    std::unique_ptr<ChangeRecorder> recorder_;
};

inline bool same_cell(const IntVector2& a, const IntVector2& b) { return a.x == b.x && a.y == b.y; }

// The union of two rectangles, where an empty one yields the other.
IntRect united_cells(const IntRect& a, const IntRect& b);

// A shared map (one use more), or null; cm and dependant apply only when this call loads it.
PalArrangeMap* acquire_arrange_map(const QORFileReference& file, ChangeManager* cm = nullptr,
                                   DirtyableOb* dependant = nullptr);
void release_arrange_map(const QORFileReference& file);
int arrange_map_use_count(const QORFileReference& file);

// Writes an arrangement file atomically; 0 or a stream error code.
int save_arrange_map(const PalArrangeMap& map, const QORString& path);
