// The column of a position parameter: its tracks hold the position as a path
// to travel along, one two-component track, separate horizontal and vertical
// tracks, or a direction and a distance, chosen by its mode.
#pragma once
#include <vector>

#include "Column.h"
#include "SubColumn.h"
#include "SubColPrefs.h"
#include "Vector.h"

class NumberedList;

class MoveColumn : public Column {
    QOR_DECLARE_CLASS(MoveColumn)
public:
    enum Mode { kPath = 0, kCombined = 1, kSeparate = 2, kPolar = 3 };
    // Ids of the tracks of each mode.
    enum TrackId { kXId = 1, kYId = 2, kXYId = 3, kPathId = 4, kDirectionId = 5, kDistanceId = 6 };

    // Mode 2 and no tracks until its header cells are made.
    MoveColumn() = default;
    MoveColumn(const MoveColumn& other) : Column(other), mode_(other.mode_) {}
    explicit MoveColumn(QORIStream& in);
    ~MoveColumn() override;
    void storer(QOROStream& out) const override;

    SubColumn* clone() const override { return new MoveColumn(*this); }
    int type_code() const override { return 20; }
    void make_header_cells() override;
    SubColPrefs* make_prefs() const override;
    void apply_prefs(const SubColPrefs& prefs) override;
    bool is_compound() const override { return false; }
    int first_header_row() const override { return -1; }

    virtual void set_mode_value(int m) { mode_ = m; }
    virtual int mode() const { return mode_; }
    virtual SubColumn* path_track() const { return find_sub_column(kPathId); }
    // A missing track counts 0.
    virtual Vector2 position(int frame);

    // The empty tracks of mode m, named and numbered, in order; not added.
    static std::vector<SubColumn*> new_tracks(int m);
    // Replaces the tracks by new empty ones of mode m; nothing for the current mode.
    void set_mode(int m);
    // Takes over tracks made elsewhere: both as the horizontal and vertical
    // tracks, x alone as a path or a combined track. The old tracks go.
    void adopt(SubColumn* x, SubColumn* y);

private:
    void delete_tracks(const SubColumn* keep_a = nullptr, const SubColumn* keep_b = nullptr);
    void build_tracks(int m);

    int mode_ = kSeparate;
};

// A key at the frame: (x, y) on a two-component track, x on one of one; a move
// column keys its position on whichever tracks its mode gives. False when the
// track takes no numeric key.
bool key_position(SubColumn* track, int frame, double x, double y = 0.0);

// The display settings of a move column: its mode and its tracks' settings.
class MoveSubColPrefs : public SubColPrefs {
    QOR_DECLARE_CLASS(MoveSubColPrefs)
public:
    MoveSubColPrefs();
    explicit MoveSubColPrefs(QORIStream& in);
    MoveSubColPrefs(const MoveSubColPrefs&) = delete;
    MoveSubColPrefs& operator=(const MoveSubColPrefs&) = delete;
    // Deletes the track settings it holds.
    ~MoveSubColPrefs() override;
    void storer(QOROStream& out) const override;

    // The settings of track i, owned from then on.
    void add_track_prefs(SubColPrefs* prefs, int i);
    // The settings of track i, or null.
    const SubColPrefs* track_prefs(int i) const;
    const NumberedList* track_prefs_list() const { return track_prefs_; }

    int mode = MoveColumn::kSeparate;

private:
    void delete_items();

    NumberedList* track_prefs_ = nullptr;
};
