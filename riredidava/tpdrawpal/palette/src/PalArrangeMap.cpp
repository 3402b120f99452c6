/*
 * Keeps a grid position for each of 256 colour indices, records every move for undo, and shares
 * loaded maps through a use-counted registry keyed by local path. Edits go through set_position
 * and set_columns, which change the map and hand a Change to the recorder; undo and redo then call
 * put_position and put_columns, so that replaying records nothing new. Positions are (column, row)
 * pairs, and rectangles are built as end row, first row, first column, end column, with the ends
 * exclusive. Files are written by a separate image object whose field order must match the stream
 * constructor.
 */
#include "PalArrangeMap.h"

#include <algorithm>
#include <mutex>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ElementTraits.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "NamedObjectRegistry.h"

// Its descriptor names the root as base, as stored streams have it.
QOR_DEFINE_CLASS(PalArrangeMap, "QORObject", 55)

namespace {

const IntVector2 kUnplaced(-1, -1);

// Position (2, 0) becomes IntRect(1, 0, 2, 3): row 0 up to but not including 1, column 2 up to but
// not including 3.
IntRect cell(const IntVector2& p) { return IntRect(p.y + 1, p.y, p.x, p.x + 1); }

class ArrangePositionChange : public Change {
public:
    ArrangePositionChange(PalArrangeMap* map, int index, const IntVector2& old_p, const IntVector2& new_p)
        : map_(map), index_(index), old_(old_p), new_(new_p) {
        // The union is the area to redraw: one cell when the index is being placed or taken off,
        // otherwise the box round both cells. A move from (2, 0) to (0, 1) gives IntRect(2, 0, 0,
        // 3), which is rows 0 to 1 and columns 0 to 2.
        IntRect r;
        if (same_cell(old_p, kUnplaced))
            r = cell(new_p);
        else if (same_cell(new_p, kUnplaced))
            r = cell(old_p);
        else
            r = IntRect(std::max(old_p.y, new_p.y) + 1, std::min(old_p.y, new_p.y), std::min(old_p.x, new_p.x),
                        std::max(old_p.x, new_p.x) + 1);
        set_union(new IntRectChangeUnion(r));
    }
    void apply() override { map_->put_position(index_, new_); }
    void revert() override { map_->put_position(index_, old_); }

private:
    // Held but not deleted here, so the map must outlive the change.
    PalArrangeMap* map_;
    int index_;
    IntVector2 old_;
    IntVector2 new_;
};

class ArrangeColumnsChange : public Change {
public:
    ArrangeColumnsChange(PalArrangeMap* map, int old_n, int new_n) : map_(map), old_(old_n), new_(new_n) {}
    void apply() override { map_->put_columns(new_); }
    void revert() override { map_->put_columns(old_); }

private:
    PalArrangeMap* map_;
    int old_;
    int new_;
};

// A map's file body under the map's class name.
class ArrangeFileImage : public QORObject {
public:
    explicit ArrangeFileImage(const PalArrangeMap& m) : map_(m) {}
    const char* class_name() const override { return "PalArrangeMap"; }
    ClassDescriptor* class_descriptor() const override { return PalArrangeMap::descriptor(); }
    // Writes the column count, then an index and position for each placed index, then -1. The
    // stream constructor reads in this order and stops at the -1, so the two must change together.
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << map_.inq_columns();
        for (int i = 0; i < 256; ++i) {
            if (!map_.is_placed(i)) continue;
            out << i;
            out.store(map_.inq_position(i));
        }
        out << -1;
    }

private:
    const PalArrangeMap& map_;
};

std::recursive_mutex& registry_lock() {
    static std::recursive_mutex m;
    return m;
}

NamedObjectRegistry& map_registry() {
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static NamedObjectRegistry* r = new NamedObjectRegistry();
    return *r;
}

}  // namespace

// An empty rectangle contributes no extent: the other one is returned unchanged.
IntRect united_cells(const IntRect& a, const IntRect& b) {
    if (a.is_empty()) return b;
    if (b.is_empty()) return a;
    return a.united(b);
}

PalArrangeMap::PalArrangeMap(int columns, ChangeManager* cm) : columns_(columns) {
    for (auto& p : positions_) p = kUnplaced;
    if (cm) recorder_ = std::make_unique<ChangeRecorder>(*cm);
}

PalArrangeMap::PalArrangeMap(QORIStream& in) : DirtyableOb(in) {
    for (auto& p : positions_) p = kUnplaced;
    in >> columns_;
    if (in.error() != 0) return;
    // Zero columns is accepted; only a negative count is an error, and the map is then left with
    // one column and nothing placed.
    if (columns_ < 0) {
        collection_read_error(in);
        columns_ = 1;
        return;
    }
    // A written map places each index once: more entries than indices are bad data.
    for (int entries = 0;; ++entries) {
        int index = 0;
        in >> index;
        // The end mark is tested before the entry limit, so a full map of 256 entries followed by
        // -1 still reads without error.
        if (in.error() != 0 || index == -1) return;
        if (entries >= 256) {
            collection_read_error(in);
            return;
        }
        // Read in place: later records may refer back to the position object.
        IntVector2& p = positions_[static_cast<unsigned>(index) % 256];
        p.~IntVector2();
        ::new (static_cast<void*>(&p)) IntVector2(in);
        if (in.error() != 0) return;
    }
}

PalArrangeMap::~PalArrangeMap() = default;

// Writes the base part only; columns and positions go out through ArrangeFileImage in
// save_arrange_map.
void PalArrangeMap::storer(QOROStream& out) const { DirtyableOb::storer(out); }

void PalArrangeMap::dirty_changed(bool dirty) {
    if (recorder_) recorder_->add_change(new DirtyFlagChange(this, dirty));
}

// The first manager bound stays: a later call, or a null one, changes nothing.
void PalArrangeMap::bind_change_manager(ChangeManager* cm) {
    if (cm && !recorder_) recorder_ = std::make_unique<ChangeRecorder>(*cm);
}

ChangeManager* PalArrangeMap::inq_change_manager() const { return recorder_ ? recorder_->manager() : nullptr; }

bool PalArrangeMap::is_placed(int index) const { return !same_cell(positions_[index & 0xff], kUnplaced); }

// The search starts at 0, so a map with nothing placed still reports one row.
int PalArrangeMap::inq_rows() const {
    int largest = 0;
    for (const auto& p : positions_) largest = std::max(largest, p.y);
    return largest + 1;
}

// When two indices share a cell the lower one is returned.
int PalArrangeMap::inq_index_at(const IntVector2& p) const {
    for (int i = 0; i < 256; ++i)
        if (same_cell(positions_[i], p)) return i;
    return -1;
}

// Finds the leftmost cell of the topmost row, not the corner of the bounding box. The column
// restarts at 99 whenever a higher row turns up: (3, 1), (5, 0), (2, 0) gives 3, then 5, then 2,
// so the answer is (2, 0).
IntVector2 PalArrangeMap::inq_top_left(const PalLColSet& s) const {
    int r = 99;
    int c = 99;
    for (PalLColSetIterator it(s); it.valid(); it.next()) {
        const IntVector2& p = positions_[it.index()];
        if (p.y < r) c = 99;
        if (p.y <= r) c = std::min(c, p.x);
        if (p.y < r) r = p.y;
    }
    return IntVector2(c, r);
}

// The mirror of inq_top_left: the rightmost cell of the lowest row. An empty set, or one with only
// unplaced indices, gives (-1, -1), which inq_next_position relies on.
IntVector2 PalArrangeMap::inq_bottom_right(const PalLColSet& s) const {
    int r = -1;
    int c = -1;
    for (PalLColSetIterator it(s); it.valid(); it.next()) {
        const IntVector2& p = positions_[it.index()];
        if (p.y > r) c = 0;
        if (p.y >= r) c = std::max(c, p.x);
        if (p.y > r) r = p.y;
    }
    return IntVector2(c, r);
}

// The true bounding box, skipping unplaced indices. Cells (1, 0) and (3, 2) give IntRect(3, 0, 1,
// 4); if none is placed the result is a default rectangle.
IntRect PalArrangeMap::inq_bounds(const PalLColSet& s) const {
    bool any = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (PalLColSetIterator it(s); it.valid(); it.next()) {
        if (!is_placed(it.index())) continue;
        const IntVector2& p = positions_[it.index()];
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
        } else {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    if (!any) return IntRect();
    return IntRect(y1 + 1, y0, x0, x1 + 1);
}

PalLColSet PalArrangeMap::inq_placed() const {
    // Added from the top so that the list runs in increasing index order.
    PalLColSet s;
    for (int i = 255; i >= 0; --i)
        if (is_placed(i)) s.add(i, 0.0);
    return s;
}

// The cell after the last one in reading order. With 3 columns, a last cell of (1, 0) gives (2,
// 0), and (2, 0) wraps to (0, 1). Gaps in earlier rows are not filled.
IntVector2 PalArrangeMap::inq_next_position() const {
    const IntVector2 br = inq_bottom_right(inq_placed());
    if (br.x >= 0 && br.y >= 0) {
        if (br.x < columns_ - 1) return IntVector2(br.x + 1, br.y);
        return IntVector2(0, br.y + 1);
    }
    return IntVector2(0, 0);
}

void PalArrangeMap::set_position(int index, const IntVector2& p) {
    const int i = index & 0xff;
    // Copied before put_position overwrites the slot, because the change needs the old place for
    // undo.
    const IntVector2 old = positions_[i];
    put_position(i, p);
    if (recorder_) recorder_->add_change(new ArrangePositionChange(this, i, old, p));
    set_dirty(true);
}

void PalArrangeMap::set_columns(int n) {
    if (n == columns_) return;
    const int old = columns_;
    columns_ = n;
    set_dirty(true);
    if (n < old && n > 0) {
        // Indices cut off by a narrower grid go to new rows below everything placed. Going from 5
        // columns to 3 with one row in use, the index at (3, 0) moves to (0, 1) and the one at (4,
        // 0) to (1, 1). The row count is taken once, before any move.
        IntVector2 next(0, inq_rows());
        for (int i = 0; i < 256; ++i) {
            if (!is_placed(i) || positions_[i].x < n) continue;
            // Going through set_position gives each displaced index its own undo record.
            set_position(i, next);
            if (++next.x >= n) {
                next.x = 0;
                ++next.y;
            }
        }
    }
    if (recorder_) recorder_->add_change(new ArrangeColumnsChange(this, old, n));
}

void PalArrangeMap::offset_all(const IntVector2& d) {
    for (int i = 0; i < 256; ++i)
        if (is_placed(i)) set_position(i, IntVector2(positions_[i].x + d.x, positions_[i].y + d.y));
}

// The offset is both input and output: a component that needs no correction keeps the caller's
// value and is still applied, so it must be initialised. If the united area spans columns 5 to 52,
// offset.x becomes -5, the grid is widened to at least 47 columns and 5 is returned.
int PalArrangeMap::make_room(const IntRect& r, IntVector2& offset) {
    const IntRect u = united_cells(inq_placed_bounds(), r);
    if (u.min_y() < 0) offset.y = -u.min_y();
    if (u.min_x() < 0 || u.max_x() > 50) offset.x = -u.min_x();
    if (columns_ < u.max_x() + offset.x) set_columns(u.max_x() + offset.x);
    offset_all(offset);
    return (u.min_x() > 0 && u.max_x() > 50) ? u.min_x() : 0;
}

IntRect PalArrangeMap::area_changed_since(unsigned position, unsigned* now) const {
    if (!recorder_) return IntRect();
    IntRectChangeUnion u;
    recorder_->changes_since(position, u, now);
    // When the union cannot name an area, the whole grid counts as changed.
    if (u.all()) return IntRect(inq_rows(), 0, 0, inq_columns());
    return u.rect();
}

PalArrangeMap* acquire_arrange_map(const QORFileReference& file, ChangeManager* cm, DirtyableOb* dependant) {
    const QORString key = file.local_path();
    if (key.is_empty()) return nullptr;
    // Held through the whole load, so two threads asking for the same file cannot both read it and
    // register it twice.
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    // The cast holds because maps are the only objects added to this registry. A map already
    // loaded comes back as it is; cm and dependant matter only on first load.
    if (QORObject* ob = map_registry().acquire(key)) return static_cast<PalArrangeMap*>(ob);
    HeaderIStream in(key.c_str());
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(PalArrangeMap::descriptor());
    const bool shared = in.last_read_was_back_reference();
    auto* m = dynamic_cast<PalArrangeMap*>(ob);
    if (!m || shared || in.error() != 0) {
        // An object reached by a back reference is not this call's to delete.
        if (!shared) delete ob;
        return nullptr;
    }
    m->set_file(file);
    if (cm) m->bind_change_manager(cm);
    if (dependant) m->add_dependant(dependant);
    map_registry().add(key, m);
    return m;
}

void release_arrange_map(const QORFileReference& file) {
    const QORString key = file.local_path();
    if (key.is_empty()) return;
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    map_registry().release(key);
}

int arrange_map_use_count(const QORFileReference& file) {
    const QORString key = file.local_path();
    if (key.is_empty()) return 0;
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    return map_registry().count_of(key);
}

int save_arrange_map(const PalArrangeMap& map, const QORString& path) {
    QOROFileStream out(path.c_str());
    ArrangeFileImage image(map);
    out << static_cast<const QORObject*>(&image);
    // Closed before error() is read, so a failure while closing is part of the result.
    out.close();
    return out.error();
}
