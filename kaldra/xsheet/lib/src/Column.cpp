/*
 * Implements a track made up of other tracks: searches, flushes and modified checks go down the
 * owned track list and the answers are combined. Adding, moving and removing tracks keeps parent
 * links, ids and watchers in step. Reading needs the most care, because a stored track may refer
 * to its parent before the parent's own list is reached. Such a column keeps empty places for
 * tracks still being read, claim_place marks them taken, and settle_places fills them once the
 * parent's list claims the column. A per-thread list of unowned columns shows at the root whether
 * one was never reached.
 */
#include "Column.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "KeyCell.h"
#include "QORColour.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetEdits.h"
#include "SubColumnWatcher.h"
#include "XSNode.h"

QOR_DEFINE_CLASS(Column, "SubColumn", 81)

namespace {
// Limits both the stored track count and the walk up a parent chain, so that a damaged count or a
// looped chain ends in an error instead of running on.
constexpr int kMaxStoredTracks = 1 << 20;

// The cast is unchecked, so the list may hold nothing but tracks. It gives null for a kept place,
// which code running during a read must allow for.
SubColumn* track_of(const QORLinkOb* l) { return static_cast<SubColumn*>(l->object()); }

// An id counter moved past the ids the tracks already have (a kept place
// holds no track yet), so that the ids it issues are not in use.
int counter_past_tracks(int next, const QORLinkedList& tracks) {
    // Starting at 1 with track ids 3, 7 and 2, next becomes 4, then 8, and stays 8. The largest
    // int is passed over because adding 1 to it would overflow.
    for (const QORLinkOb* l = tracks.head(); l; l = l->next())
        if (const SubColumn* t = track_of(l); t != nullptr && t->id() >= next && t->id() < std::numeric_limits<int>::max())
            next = t->id() + 1;
    return next;
}

// Columns first read through a track's reference to its parent, owned by no
// list until their parent's list reaches them.
thread_local std::vector<const Column*> unowned_columns;

bool is_unowned(const Column* c) {
    return std::find(unowned_columns.begin(), unowned_columns.end(), c) != unowned_columns.end();
}

void forget_unowned(const Column* c) {
    unowned_columns.erase(std::remove(unowned_columns.begin(), unowned_columns.end(), c), unowned_columns.end());
}

// Whether a is c or one of its parents; parent chains read from a file are
// walked a bounded number of steps (a longer one counts as a yes).
bool is_self_or_parent(const SubColumn* a, const SubColumn* c) {
    int steps = 0;
    for (const SubColumn* s = c; s != nullptr; s = s->parent()) {
        if (s == a || ++steps > kMaxStoredTracks) return true;
    }
    return false;
}
}  // namespace

bool Column::unowned_columns_pending() { return !unowned_columns.empty(); }

// Sub-column ids that are not given count from 1.
Column::Column() : tracks_(true) { set_next_id(1); }

Column::Column(const Column& other)
    : SubColumn(other), column_reserved_(other.column_reserved_), category_(other.category_), tracks_(true) {
    // The copy is in no column yet; with id 0, add_sub_column will issue it a new one.
    set_id(0);
    set_next_id(1);
    if (other.colour_) colour_ = new QORColour(*other.colour_);
    for (const QORLinkOb* l = other.tracks_.head(); l; l = l->next()) {
        SubColumn* copy = track_of(l)->clone();
        tracks_.append(copy);
        copy->set_parent(this);
    }
    // The clones may carry ids, so the counter is moved past them before this column issues its
    // own.
    set_next_id(counter_past_tracks(1, tracks_));
}

Column::Column(QORIStream& in) : SubColumn(in), tracks_(true) {
    set_next_id(1);
    if (in.error() != 0) return;
    // The track list is embedded: its body follows, and the column owns what it holds.
    in.register_object(&tracks_);
    const int version = in.version();
    // Read just to move the stream past it; the value is not used.
    int flag = 0;
    if (version >= 77) in >> flag;
    if (in.error() != 0) return;
    // Streams up to 104 hold the tracks as a chain of links; later ones hold a count followed by
    // the tracks, the form storer writes.
    if (version <= 104) {
        read_old_tracks(in);
        if (in.error() != 0) return;
        read_tail(in, version);
        return;
    }
    int n = 0;
    in >> n;
    if (in.error() != 0) return;
    if (n < 0 || n > kMaxStoredTracks) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // Entries fall into four kinds: a fresh track, a track read earlier that names this column as
    // parent but is not listed yet (unclaimed), a track whose own record is still being read
    // (in_progress), and anything else, which is damage.
    for (int i = 0; i < n && in.error() == 0; ++i) {
        QORObject* ob = in.read_object(SubColumn::descriptor());
        const bool shared = in.last_read_was_back_reference();
        auto* sub = dynamic_cast<SubColumn*>(ob);
        if (ob != nullptr && !shared && sub == nullptr) delete ob;
        // A track first read through a reference of another track (the source
        // of a ratio link) is claimed here, by the column it names as parent.
        const bool unclaimed = shared && sub != nullptr && sub->parent() == this && tracks_.find_link(sub) == nullptr;
        // A track whose record is still being read: this column is read first
        // through the track's reference to its parent, and keeps its place.
        const bool in_progress = shared && sub != nullptr && sub->parent() == nullptr &&
                                 tracks_.find_link(sub) == nullptr && !has_place_for(sub);
        // Nor can the column or a column holding it be one of its tracks.
        if (sub == nullptr || (shared && !unclaimed && !in_progress) || (shared && is_self_or_parent(sub, this))) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            break;
        }
        if (in_progress) {
            if (places_ == nullptr) places_ = new std::vector<Place>;
            // The empty link keeps the track's position in the stored order. It stays empty until
            // settle_places runs, so a failed read does not leave this list owning an unfinished
            // track.
            places_->push_back(Place{tracks_.append(nullptr), sub, false});
            continue;
        }
        // Appended before the parent check, so that the list owns the track and frees it even when
        // the check fails.
        tracks_.append(sub);
        // A track names its column as parent; any other is damage.
        if (sub->parent() != this) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        // A shared column came in through a track's reference and now has an owner, so its places
        // are filled and it leaves the unowned list. A fresh one has been read from start to end
        // here and should have kept none.
        if (sub->is_column()) {
            auto* column = static_cast<Column*>(sub);
            // Only a column read through a track's reference keeps places; it
            // must have had every one taken by now.
            const bool sound = shared ? column->settle_places() : column->places_ == nullptr;
            if (!sound) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        }
    }
    if (in.error() != 0) return;
    read_tail(in, version);
    SheetEdits::note();
}

void Column::read_old_tracks(QORIStream& in) {
    // The chain form: links read whole, each holding its track.
    tracks_.read_chain(in);
    // Catches a track that is linked twice, which the owning list would otherwise delete twice.
    std::unordered_set<const SubColumn*> seen;
    bool sound = in.error() == 0;
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) {
        auto* sub = dynamic_cast<SubColumn*>(l->object());
        const bool ok = sub != nullptr && sub->parent() == this && !is_self_or_parent(sub, this) &&
                        seen.insert(sub).second;
        // What is not this column's track is not the column's to delete.
        if (!ok) {
            l->set_object(nullptr);
            sound = false;
        }
    }
    if (!sound) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

void Column::read_tail(QORIStream& in, int version) {
    // Every track is read: the ids issued from now on come after theirs.
    set_next_id(counter_past_tracks(take_next_id(), tracks_));
    // Read as a long because storer writes it as one, though the field is an int.
    long reserved = 0;
    in >> reserved;
    column_reserved_ = static_cast<int>(reserved);
    if (version >= 80) {
        QORObject* ob = in.read_object(QORColour::descriptor());
        if (ob != nullptr) {
            const bool shared = in.last_read_was_back_reference();
            // The destructor deletes the colour, so one held elsewhere cannot be taken.
            colour_ = shared ? nullptr : dynamic_cast<QORColour*>(ob);
            if (colour_ == nullptr) {
                if (!shared) delete ob;
                in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
                return;
            }
        }
    }
    // A version 80 stream has the colour but no category.
    if (version > 80) in >> category_;
    // At the root of a read every column read through a track's reference
    // must have been reached by its parent's list.
    if (parent() == nullptr && unowned_columns_pending()) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

Column::~Column() {
    // The node may have been given another column since, and then its pointer must stay as it is.
    if (node_ && node_->column_ == this) node_->column_ = nullptr;
    // Kept places hold no track: their tracks belong to no one here yet.
    delete places_;
    // A column dropped in mid-read must leave the list, or a dead pointer would stay there and
    // make later reads on this thread fail at their root.
    forget_unowned(this);
    // The owning track list deletes the tracks.
    delete colour_;
}

void Column::storer(QOROStream& out) const {
    SubColumn::storer(out);
    // The counted form of the track list.
    out.note_version(105);
    out.store(tracks_);
    out << static_cast<long>(column_reserved_) << static_cast<const QORObject*>(colour_) << category_;
}

// The tracks get this same column as parent again, so that the call reaches the whole subtree.
// Where just the one link is to change, add_sub_column and remove_sub_column call
// SubColumn::set_parent directly.
void Column::set_parent(SubColumn* column) {
    SubColumn::set_parent(column);
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->set_parent(this);
}

std::vector<KeyCell*> Column::list_key_cells() const {
    std::vector<KeyCell*> all;
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next()) {
        std::vector<KeyCell*> some = track_of(l)->list_key_cells();
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

void Column::detaching() {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->detaching();
}

void Column::attached() {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->attached();
}

void Column::clear_modified() {
    SubColumn::clear_modified();
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->clear_modified();
}

bool Column::has_modified_cells() {
    SubColumn::has_modified_cells();
    for (QORLinkOb* l = tracks_.head(); l; l = l->next())
        if (track_of(l)->has_modified_cells()) return true;
    return false;
}

// With tracks, the answer is yes only when it is yes for every one of them; without tracks the
// base rule decides.
bool Column::is_past_last_key(int f) const {
    if (tracks_.head() == nullptr) return SubColumn::is_past_last_key(f);
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next())
        if (!track_of(l)->is_past_last_key(f)) return false;
    return true;
}

void Column::adopt_frame_count(int n) {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->adopt_frame_count(n);
    SubColumn::adopt_frame_count(n);
}

bool Column::same_at(int a, int b) {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next())
        if (!track_of(l)->same_at(a, b)) return false;
    return true;
}

// The tracks stretch first and last in place, so the caller must set both beforehand; a column
// without tracks leaves them as they were.
void Column::widen_key_range(int& first, int& last) const {
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->widen_key_range(first, last);
}

int Column::find_text(const QORString& text, int frame, int flags) {
    // A column with this display bit is skipped together with its tracks unless kSearchNarrow is
    // given.
    if ((display() & 2) != 0 && (flags & kSearchNarrow) == 0) return 0;
    // A header hit has no frame to report: -1 stands for a hit in this column or one of its
    // tracks, 0 for none.
    if ((flags & kSearchHeaders) != 0) {
        if (SubColumn::find_text(text, frame, flags) != 0) return -1;
        for (QORLinkOb* l = tracks_.head(); l; l = l->next())
            if (track_of(l)->find_text(text, frame, flags) != 0) return -1;
        return 0;
    }
    const bool forward = (flags & kSearchForward) != 0;
    // The start value lies beyond the frames expected, so that the first hit replaces it. With
    // track results 0, 40 and 12, a forward search gives 12 and a backward one 40; the 0 is a miss
    // and is passed over.
    const int none = forward ? 10000000 : -10000000;
    int best = none;
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) {
        const int r = track_of(l)->find_text(text, frame, flags);
        if (r != 0 && (forward ? r < best : r > best)) best = r;
    }
    return best == none ? 0 : best;
}

void Column::collect_file_names(QORStringList& list, bool unique) {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->collect_file_names(list, unique);
}

void Column::mark_assets_used() {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->mark_assets_used();
}

void Column::flush_all_inbetweens() {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->flush_all_inbetweens();
}

void Column::drop_dead_links() {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->drop_dead_links();
}

// A column without tracks counts as empty.
bool Column::is_empty() const {
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next())
        if (!track_of(l)->is_empty()) return false;
    return true;
}

void Column::destroying() {
    for (QORLinkOb* l = tracks_.head(); l; l = l->next()) track_of(l)->destroying();
}

CNode* Column::column_node() const { return node_; }

bool Column::add_sub_column(SubColumn* sub, SubColumn* after) {
    // A track can be listed once only, since the list deletes what it holds.
    if (sub == nullptr || tracks_.find_link(sub) != nullptr) return false;
    SheetEdits::note();
    // The direct link is set first, so that the track has its parent while it is refreshed and the
    // watchers attach. The virtual call further down then carries the change through a nested
    // column, before attached() runs.
    sub->SubColumn::set_parent(this);
    // Without a usable after the track goes to the end, whereas move_sub_column puts it first.
    if (after == nullptr || tracks_.insert_after(after, sub) == nullptr) tracks_.append(sub);
    // A track that brings its own id keeps it; 0 means that none was given.
    if (sub->id() == 0) sub->set_id(take_next_id());
    sub->refresh();
    for (SubColumnWatcher* w : watchers()) {
        if (auto* cw = dynamic_cast<ColumnWatcher*>(w)) {
            // A watcher may answer with a child watcher for the new track, which has seen nothing
            // of it yet and so is told that everything changed.
            if (SubColumnWatcher* child = cw->attach(sub)) child->all_changed();
        }
    }
    sub->set_parent(this);
    sub->attached();
    return true;
}

bool Column::move_sub_column(SubColumn* sub, SubColumn* after) {
    QORLinkOb* link = tracks_.find_link(sub);
    if (link == nullptr) return false;
    SheetEdits::note();
    // Unlinked before the look-up, so an after equal to sub is not found and the track goes to the
    // front, as it does when after is null.
    tracks_.unlink(link);
    QORLinkOb* ref = after ? tracks_.find_link(after) : nullptr;
    if (ref)
        tracks_.insert_link_after(ref, link);
    else
        tracks_.prepend_link(link);
    refresh();
    return true;
}

SubColumn* Column::remove_sub_column(SubColumn* sub) {
    QORLinkOb* link = tracks_.find_link(sub);
    if (link == nullptr) {
        refresh();
        return nullptr;
    }
    SheetEdits::note();
    // Called while the track is still linked and has its parent, so that it can still reach the
    // columns above it.
    sub->detaching();
    for (SubColumnWatcher* w : watchers()) {
        w->all_changed();
        if (auto* cw = dynamic_cast<ColumnWatcher*>(w)) cw->detach(sub);
    }
    // The link alone is deleted; the track is returned and is the caller's to keep or delete.
    delete tracks_.unlink(link);
    refresh();
    // The base version changes just this link, so tracks inside a removed column keep it as their
    // parent.
    sub->SubColumn::set_parent(nullptr);
    return sub;
}

// Depth first, with a column ahead of its own tracks: a track A, a column B holding C, and a track
// D come out as A, B, C, D.
std::vector<SubColumn*> Column::all_sub_columns() const {
    std::vector<SubColumn*> all;
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next()) {
        all.push_back(track_of(l));
        if (track_of(l)->is_column()) {
            std::vector<SubColumn*> inner = static_cast<Column*>(track_of(l))->all_sub_columns();
            all.insert(all.end(), inner.begin(), inner.end());
        }
    }
    return all;
}

std::vector<SubColumn*> Column::tracks_of_type(int code) const {
    std::vector<SubColumn*> found;
    for (SubColumn* s : all_sub_columns())
        if (s->type_code() == code) found.push_back(s);
    return found;
}

std::vector<SubColumn*> Column::leaf_sub_columns() const { return tracks_by_kind(false); }

std::vector<SubColumn*> Column::all_columns() const {
    std::vector<SubColumn*> all;
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next()) {
        if (!track_of(l)->is_column()) continue;
        all.push_back(track_of(l));
        std::vector<SubColumn*> inner = static_cast<Column*>(track_of(l))->all_columns();
        all.insert(all.end(), inner.begin(), inner.end());
    }
    return all;
}

// The two answers differ in depth: columns are collected from nested columns too, leaves from the
// direct tracks alone.
std::vector<SubColumn*> Column::tracks_by_kind(bool columns_only) const {
    if (columns_only) return all_columns();
    std::vector<SubColumn*> leaves;
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next())
        if (!track_of(l)->is_column()) leaves.push_back(track_of(l));
    return leaves;
}

// Looks at direct tracks only. Ids are issued per column, so a nested column may use the same id
// again.
SubColumn* Column::find_sub_column(int id) const {
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next())
        if (track_of(l)->id() == id) return track_of(l);
    return nullptr;
}

void Column::set_category(int n) {
    category_ = n;
    refresh();
}

void Column::set_colour(const QORColour& c) {
    if (colour_)
        *colour_ = c;
    else
        colour_ = new QORColour(c);
    refresh();
}

// Gives 1 for a single match, 0 for none and -1 when the name occurs twice. The caller must pass
// out as null, because a value in it counts as a match already found; the recursion carries it
// along in that way. A column whose own name matches is not searched inside.
int Column::find_by_name(const QORString& name, SubColumn*& out, bool recurse) const {
    for (const QORLinkOb* l = tracks_.head(); l; l = l->next()) {
        SubColumn* s = track_of(l);
        const QORString* n = s->name();
        if (n && *n == name) {
            if (out != nullptr) {
                out = nullptr;
                return -1;
            }
            out = s;
        } else if (recurse && s->is_column()) {
            if (static_cast<Column*>(s)->find_by_name(name, out, true) == -1) return -1;
        }
    }
    return out != nullptr ? 1 : 0;
}

// Keeps a second reference to an unfinished track from getting a second place; taken places count
// as well.
bool Column::has_place_for(const SubColumn* track) const {
    if (places_ == nullptr) return false;
    for (const Place& p : *places_)
        if (p.track == track) return true;
    return false;
}

// Marks the place kept for this track as taken and notes this column as unowned, since no parent's
// list has reached it yet. The link is filled later by settle_places. A track without an open
// place is refused, as is this column itself or one above it.
bool Column::claim_place(SubColumn* track) {
    if (places_ == nullptr || is_self_or_parent(track, this)) return false;
    for (Place& p : *places_) {
        if (p.track != track || p.taken) continue;
        p.taken = true;
        if (!is_unowned(this)) unowned_columns.push_back(this);
        return true;
    }
    return false;
}

bool Column::settle_places() {
    forget_unowned(this);
    if (places_ == nullptr) return true;
    // All places are checked before a link is filled, so a failure here leaves the list without
    // tracks it should not own.
    for (const Place& p : *places_)
        if (!p.taken || p.track->parent() != this) return false;
    // Moved out and cleared first, so that a further call on this column finds nothing left to do.
    std::vector<Place> places = std::move(*places_);
    delete places_;
    places_ = nullptr;
    // From here on the track list owns these tracks and deletes them.
    for (const Place& p : places) p.link->set_object(p.track);
    // A track that is itself a column may have kept places in the same way, and they are settled
    // now that it has an owner.
    for (const Place& p : places)
        if (p.track->is_column() && !static_cast<Column*>(p.track)->settle_places()) return false;
    return true;
}
