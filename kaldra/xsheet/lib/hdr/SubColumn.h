// One animated track of the exposure sheet: the key cells that say, for every
// frame, which cell is shown, with the header cells that name the track. The
// base of every track type; columns and the sheet itself are tracks too.
#pragma once
#include <utility>
#include <vector>

#include "BaseCellList.h"
#include "QORLinkedList.h"
#include "QORObject.h"
#include "QORString.h"

struct IntBuffer;
class QORColour;
class QORStringList;
class SlotList;

class BaseCell;
class CellData;
class CNode;
class KeyCell;
class SubColumnWatcher;
class SubColPrefs;

// Cell states at a frame.
enum CellState { kStateKey = 1, kStateInbetween = 2, kStateHeld = 3, kStateEmpty = 4 };

class SubColumn : public QORObject {
    QOR_DECLARE_CLASS(SubColumn)
public:
    SubColumn() = default;
    SubColumn(const SubColumn& other);
    SubColumn& operator=(const SubColumn&) = delete;
    // Key lengths are taken as stored; nothing is recomputed.
    explicit SubColumn(QORIStream& in);
    ~SubColumn() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    virtual SubColumn* clone() const { return new SubColumn(*this); }
    virtual void make_header_cells();
    // A column holding this one (a SubColumn so that a free track can stand alone).
    virtual void set_parent(SubColumn* column);
    virtual int type_code() const { return 1; }
    virtual QORString default_name() const { return QORString(""); }
    virtual QORString title() const;
    virtual QORString full_name() const;
    virtual std::vector<KeyCell*> list_key_cells() const;
    virtual int frame_count() const;
    virtual int header_rows() const;
    virtual int extra_rows() const;
    virtual int first_header_row() const { return 0; }
    virtual bool can_add_key(int f);
    virtual KeyCell* make_key_at(int f);
    virtual KeyCell* new_key_cell(int id);
    virtual void insert_key_cell(KeyCell* key, int f);
    virtual bool can_remove_key(KeyCell*) { return true; }
    virtual KeyCell* remove_key_cell(KeyCell* key);
    virtual void detaching() {}
    virtual void attached() {}
    virtual bool is_compound() const { return false; }
    virtual void retime_keys(const IntBuffer& old_frames, const IntBuffer& new_frames);
    virtual void shift_keys(const SlotList& frames, int offset);
    virtual bool can_shift_keys(const SlotList& frames, int offset);
    virtual void refresh();
    // Frame-number tracks make their labels again after a change of frame rate
    // or trims; other tracks have none.
    virtual void relabel() {}
    virtual void clear_modified();
    virtual bool has_modified_cells();
    virtual bool is_past_last_key(int f) const;
    virtual void adopt_frame_count(int n);
    virtual bool is_column() const { return false; }
    virtual bool accepts_cell(const BaseCell& cell) const;
    virtual SubColumn* xsheet() { return parent_ ? parent_->xsheet() : nullptr; }
    virtual bool same_at(int a, int b);
    virtual void widen_key_range(int& first, int& last) const;
    virtual const QORColour* colour() const { return nullptr; }
    virtual int category() const { return -1; }
    // A new description of the track's display settings; null for none.
    virtual SubColPrefs* make_prefs() const { return nullptr; }
    virtual void apply_prefs(const SubColPrefs&) {}
    // The track's answer to a search: the frame found, -1 for a header, 0 for none.
    virtual int find_text(const QORString& text, int frame, int flags);
    virtual bool is_empty() const { return keys_.is_empty(); }
    virtual void resolve_links() {}
    // Tracks whose cells name files add every file's path to the list (once
    // each when unique); others have none.
    virtual void collect_file_names(QORStringList&, bool /*unique*/) {}
    // Tracks whose cells use scene assets mark them as in use; others have none.
    virtual void mark_assets_used() {}
    virtual void flush_all_inbetweens();
    virtual void set_text_at(const QORString&, int) {}
    virtual QORString text_source() const { return QORString("-"); }
    // Called before the sheet deletes the track.
    virtual void destroying();
    virtual void drop_dead_links() {}
    // The sheet's insert mode: moved keys then shift the keys they pass over.
    virtual bool insert_mode() const { return parent_ != nullptr && parent_->insert_mode(); }
    // Whether the track is in a sheet that may be edited; a free track is not.
    virtual bool in_editable_sheet() const { return parent_ != nullptr && parent_->in_editable_sheet(); }

    SubColumn* parent() const { return parent_; }
    BaseCellList& keys() { return keys_; }
    const BaseCellList& keys() const { return keys_; }
    BaseCellList& headers() { return headers_; }
    int id() const { return id_; }
    void set_id(int id);
    int display() const { return display_; }
    int modified_flags() const { return modified_; }
    bool is_modified() const;

    const QORString* name() const;
    void set_name(const QORString& text);
    BaseCell* header_cell() const { return headers_.head(); }
    void add_header_cell(BaseCell* cell) { headers_.insert(cell); }

    KeyCell* first_key_cell() const;
    KeyCell* last_key_cell() const;
    int last_key_frame() const;
    KeyCell* find_key(int f);
    BaseCell* cell_at(int f);
    // As cell_at, with the frames around f that show the same cell until the
    // sheet is next edited (KeyCell::shown_span); first > last for none.
    BaseCell* cell_at(int f, int& first, int& last);
    int cell_state_at(int f);
    KeyCell* new_key();
    void flush_around(KeyCell* key);
    SlotList* key_frames() const;
    int gap_at(int f);
    bool room_for(int f, int n, int shift, int* shortfall = nullptr);
    bool paste_keys(int f, KeyCell** cells, int n);
    void move_key(KeyCell* key, int f);
    void move_keys(const IntBuffer& old_frames, const IntBuffer& new_frames);
    void push_keys(int f, int d);
    bool is_key_run(const SlotList& frames, std::vector<KeyCell*>* run = nullptr);
    void hide();
    void make_narrow();
    void show_normal();

    // Watchers, not owned.
    void add_watcher(SubColumnWatcher* w);
    void remove_watcher(SubColumnWatcher* w);
    SubColumnWatcher* find_watcher(int id) const;
    std::vector<SubColumnWatcher*> watchers() const;
    void notify_watchers_redisplay();

    // Frames whose shown cells changed: the scene graph and the watchers hear of them.
    void changed_at(int f);
    void changed_range(int a, int b);
    void invalidate_all();

    // While an edit of many keys runs, the track holds back its refresh and
    // its changed frames; the outermost end tells them once, one notice per
    // run of frames. Every begin needs its end.
    void begin_batch();
    void end_batch();
    bool in_batch() const { return batch_depth_ > 0; }

    // The node of a column; null for plain tracks.
    virtual CNode* column_node() const { return nullptr; }
    // The node showing the track: its column's, or its column's column's.
    CNode* showing_node() const;

protected:
    // Places a key made for frame f: when f is an in-between of p, the timing
    // curve is split there; then inserted, taking p's interpolation mode.
    void place_new_key(KeyCell* key, KeyCell* p, int f, bool inbetween);
    // Hears of changed frames after the node has.
    virtual void frames_changed(int, int) {}
    // New key and sub-column ids count from here.
    void set_next_id(int n) { next_id_ = n; }
    int take_next_id() { return next_id_++; }

private:
    BaseCellList keys_;
    BaseCellList headers_;
    SubColumn* parent_ = nullptr;
    int next_id_ = 0;
    int id_ = 0;
    int reserved_ = 1;
    int modified_ = 1;
    int display_ = 0;
    QORLinkedList* watchers_ = nullptr;
    bool busy_ = false;
    // move_keys without taking the keys out, when the moves keep their order;
    // false (nothing done) otherwise.
    bool move_keys_in_place(const IntBuffer& old_frames, const IntBuffer& new_frames, int n);
    // Gathers a batch's changed frames: the run being widened, and the runs
    // closed before it.
    void batch_note(int a, int b);
    int batch_depth_ = 0;
    bool batch_refresh_ = false;
    int run_low_ = 1, run_high_ = 0;  // empty when low > high
    std::vector<std::pair<int, int>> batch_runs_;
};
