/*
 * Keeps the keys of one track or column in a list ordered by frame, with a second list for header
 * cells. An edit drops the affected inbetweens, changes the list, brings the lengths of the key
 * and its predecessor up to date, and then announces the frames to the showing node and to the
 * watchers. Between begin_batch and end_batch these notices are gathered as runs of frames, then
 * merged and sent. Sizes such as the frame count come from the parent, so a new parent can cut
 * keys off at the end.
 */
#include "SubColumn.h"

#include <algorithm>
#include <limits>
#include <new>

#include "BaseCell.h"
#include "CNode.h"
#include "CellData.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Column.h"
#include "Fairing.h"
#include "InlinePointers.h"
#include "IntBuffer.h"
#include "KeyCell.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetEdits.h"
#include "SlotList.h"
#include "SubColumnWatcher.h"
#include "XSheetStoreController.h"

QOR_DEFINE_CLASS(SubColumn, "QORObject", -1)

SubColumn::SubColumn(const SubColumn& other)
    : QORObject(other), id_(other.id_), reserved_(other.reserved_), display_(other.display_) {
    // The cells are cloned, so the two sub-columns share none. Parent, watchers and modified marks
    // are not taken over from the other one, and each copied key is pointed at this sub-column.
    for (BaseCell* c = other.keys_.head(); c; c = c->next()) {
        BaseCell* copy = c->clone();
        if (copy->is_key()) static_cast<KeyCell*>(copy)->set_subcolumn(this);
        keys_.insert(copy);
    }
    for (BaseCell* c = other.headers_.head(); c; c = c->next()) headers_.insert(c->clone());
}

SubColumn::SubColumn(QORIStream& in) : QORObject(in), modified_(0) {
    // The lists are members read in place rather than through read_object, so each is registered
    // with the stream by hand before its body is read.
    in.register_object(&keys_);
    keys_.read_body(in);
    if (in.error() != 0) return;
    in.register_object(&headers_);
    headers_.read_body(in);
    if (in.error() != 0) return;
    for (BaseCell* c = keys_.head(); c; c = c->next()) {
        // Only key cells, in frame order, from frame 1, each at its own frame.
        if (!c->is_key() || c->frame() < 1 || (c->previous() && c->previous()->frame() >= c->frame())) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
        static_cast<KeyCell*>(c)->set_subcolumn(this);
    }
    QORObject* p = in.read_object(SubColumn::descriptor());
    const bool shared = in.last_read_was_back_reference();
    auto* parent = dynamic_cast<SubColumn*>(p);
    // The parent is the column whose record holds this one, read already; or,
    // for a track that a link names before its column's place in the sheet,
    // a column read here that kept a place for it.
    const bool placed = parent != nullptr && parent->is_column() && static_cast<Column*>(parent)->claim_place(this);
    // A track that names itself as its parent would own itself.
    if (p != nullptr && (parent == nullptr || parent == this || (!shared && !placed))) {
        if (!shared) delete p;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    parent_ = parent;
    long id = 0;
    long reserved = 0;
    in >> id >> reserved >> display_;
    id_ = static_cast<int>(id);
    reserved_ = static_cast<int>(reserved);
    // A record without a parent is accepted only when Column reports no unowned columns pending.
    if (parent_ == nullptr && Column::unowned_columns_pending()) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

SubColumn::~SubColumn() {
    SheetEdits::note();
    if (watchers_) {
        // Walks a copy of the list, since a watcher may delete itself when told. Its pointer is
        // cleared first so that it no longer refers to the object being destroyed.
        for (SubColumnWatcher* w : watchers()) {
            w->subcolumn_ = nullptr;
            w->subcolumn_destroyed();
        }
        delete watchers_;
        watchers_ = nullptr;
    }
    headers_.delete_all();
    keys_.delete_all();
}

// The order must match the stream constructor; the two ids are widened to long because they are
// read back as long.
void SubColumn::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(keys_);
    out.store(headers_);
    out << static_cast<const QORObject*>(parent_) << static_cast<long>(id_) << static_cast<long>(reserved_)
        << display_;
}

// Header rows are numbered from 0 downward. With a first row of -3, the default name goes to row
// -3 and blank cells to -1 and -2; with 0 there is just the named cell. A first row outside the
// header area makes no cells.
void SubColumn::make_header_cells() {
    const int a = first_header_row();
    if (a < -header_rows() || a > 0) return;
    auto* named = new ColumnHeaderCell(a, 0);
    named->set_data(named->make_data());
    named->stored_data()->set_label(default_name());
    headers_.insert(named);
    for (int f = -1; f > a; --f) {
        auto* blank = new BaseCell(f, 0);
        blank->set_data(blank->make_data());
        blank->stored_data()->set_label(" ");
        headers_.insert(blank);
    }
}

// Keys beyond the new parent's frame count are deleted on the way. Passing null leaves the keys
// alone.
void SubColumn::set_parent(SubColumn* column) {
    parent_ = column;
    if (column) adopt_frame_count(column->frame_count());
}

// Without a parent the sub-column falls back on the largest sheet size, and on 7 header rows and 5
// extra rows below.
int SubColumn::frame_count() const { return parent_ ? parent_->frame_count() : kMaxSheetFrames; }
int SubColumn::header_rows() const { return parent_ ? parent_->header_rows() : 7; }
int SubColumn::extra_rows() const { return parent_ ? parent_->extra_rows() : 5; }

bool SubColumn::can_add_key(int f) { return f >= 1 && f <= frame_count() && keys_.at(f) == nullptr; }

// Here find gives the key at or before the frame, so null means that the frame lies before the
// first key. Code that needs a key exactly on a frame uses keys_.at instead.
KeyCell* SubColumn::find_key(int f) { return static_cast<KeyCell*>(keys_.find(f)); }

KeyCell* SubColumn::first_key_cell() const { return static_cast<KeyCell*>(keys_.head()); }
KeyCell* SubColumn::last_key_cell() const { return static_cast<KeyCell*>(keys_.tail()); }
int SubColumn::last_key_frame() const { return keys_.tail() ? keys_.tail()->frame() : 0; }

BaseCell* SubColumn::cell_at(int f) {
    KeyCell* k = find_key(f);
    return k ? k->cell_at_frame(f) : nullptr;
}

// Also reports the span of frames that show the same cell. Before the first key this is everything
// up to it: with the first key at 10, last is 9. With no keys the span covers the whole int range.
BaseCell* SubColumn::cell_at(int f, int& first, int& last) {
    KeyCell* k = find_key(f);
    if (k == nullptr) {
        first = std::numeric_limits<int>::min();
        last = keys_.head() != nullptr ? keys_.head()->frame() - 1 : std::numeric_limits<int>::max();
        return nullptr;
    }
    k->shown_span(f, first, last);
    return k->cell_at_frame(f);
}

void SubColumn::set_id(int id) {
    id_ = id;
    SheetEdits::note();
}

int SubColumn::cell_state_at(int f) {
    KeyCell* k = find_key(f);
    if (k == nullptr) return kStateEmpty;
    if (f == k->frame()) return kStateKey;
    const int mode = k->interpolation_mode();
    // An interpolating key without a next key has nothing to blend toward, so the frames after it
    // are empty.
    if (mode == kKeyInterpolate) return k->next() ? kStateInbetween : kStateEmpty;
    // The length counts the frames after the key, not the key itself: a key at 5 with length 3
    // holds through frame 8.
    if (mode == kKeyHold) return f <= k->frame() + k->length() ? kStateHeld : kStateEmpty;
    return kStateEmpty;
}

// The key is not in the list yet; insert_key_cell gives it its real frame.
KeyCell* SubColumn::new_key_cell(int id) { return new KeyCell(this, -1, id); }

KeyCell* SubColumn::new_key() { return new_key_cell(next_id_++); }

// The new key starts from a clone of what the frame shows now, or from fresh data where nothing is
// shown. A flag set on the cloned data is taken off again.
KeyCell* SubColumn::make_key_at(int f) {
    KeyCell* key = new_key();
    auto* p = static_cast<KeyCell*>(keys_.find_before(f));
    BaseCell* c = cell_at(f);
    CellData* shown = c ? c->data() : nullptr;
    if (shown) {
        key->set_data(shown->clone());
        if (key->stored_data()->flag()) key->toggle_flag();
    } else {
        key->set_data(key->make_data());
    }
    // The state must be read before the insertion, because afterwards the frame would report a key
    // instead of an inbetween.
    place_new_key(key, p, f, cell_state_at(f) == kStateInbetween);
    return key;
}

void SubColumn::place_new_key(KeyCell* key, KeyCell* p, int f, bool inbetween) {
    if (inbetween && p != nullptr && p->fairing() != nullptr) {
        // The earlier key's fairing is divided at the distance from that key: with p at 10 and f
        // at 14, it is split at 4 and the new key takes the part returned.
        key->set_fairing(p->fairing()->split_at(f - p->frame()));
        p->flush_inbetweens();
        key->flush_inbetweens();
        p->changed();
        key->changed();
    }
    insert_key_cell(key, f);
    // The new key carries on the way its predecessor was drawn, so a held span stays held after
    // the split.
    if (p != nullptr) key->set_interpolation_mode(p->interpolation_mode());
}

// The key goes into the list first, because previous_key and the lengths are found through its
// neighbours. The predecessor now ends earlier, so its length and inbetweens are renewed too. The
// frame is announced once both lengths are right.
void SubColumn::insert_key_cell(KeyCell* key, int f) {
    if (key->subcolumn() != this) key->set_subcolumn(this);
    keys_.insert_at(key, f);
    KeyCell* p = key->previous_key();
    key->changed();
    key->update_length();
    if (p) {
        p->changed();
        p->update_length();
        p->flush_inbetweens();
    }
    key->flush_inbetweens();
    changed_at(f);
    key->inserted(this);
}

// The inbetweens are flushed while the key is still linked, since its predecessor is found through
// the list. The key is not deleted: it is handed back and belongs to the caller.
KeyCell* SubColumn::remove_key_cell(KeyCell* key) {
    const int f = key->frame();
    key->removing(this);
    flush_around(key);
    KeyCell* p = key->previous_key();
    keys_.remove(key);
    if (p) p->update_length();
    changed_at(f);
    refresh();
    return key;
}

// The inbetweens before a key belong to the previous key but depend on this one, so both sets go.
void SubColumn::flush_around(KeyCell* key) {
    key->flush_inbetweens();
    if (KeyCell* p = key->previous_key()) p->flush_inbetweens();
}

// Shifts the unbroken row of keys starting at f by d, where d is 1 or -1, and stops at the first
// free frame. The recursion moves the farthest key first, so each one lands on a frame just
// vacated: keys 5, 6 and 8 pushed by 1 from 5 become 6, 7 and 8.
void SubColumn::push_keys(int f, int d) {
    auto* k = static_cast<KeyCell*>(keys_.at(f));
    if (k == nullptr) return;
    push_keys(f + d, d);
    k->set_frame(f + d);
    k->update_length();
    k->changed();
    if (KeyCell* p = k->previous_key()) {
        p->update_length();
        p->changed();
    }
}

void SubColumn::move_key(KeyCell* key, int f) {
    const int b = key->frame();
    if (f == b) return;
    flush_around(key);
    KeyCell* old_previous = key->previous_key();
    keys_.remove(key);
    // The key's old frame is free by now, so keys in the way are pushed toward it and cannot run
    // past it. Moving 3 to 5 over keys 4 and 5 turns those into 3 and 4.
    push_keys(f, b < f ? -1 : 1);
    keys_.insert_at(key, f);
    key->update_length();
    key->update_length();
    key->changed();
    // The key left a gap behind one neighbour and shortens another, so both predecessors need a
    // new length.
    for (KeyCell* p : {old_previous, key->previous_key()}) {
        if (p == nullptr) continue;
        p->update_length();
        p->changed();
    }
    flush_around(key);
    changed_at(f);
    changed_at(b);
}

// Marks this sub-column and its parents as modified. In a batch the request is only remembered,
// and end_batch carries it out once. The walk upward ends where changes are not tracked or the
// sheet is not editable.
void SubColumn::refresh() {
    if (batch_depth_ > 0) {
        batch_refresh_ = true;
        return;
    }
    if (!XSheetStoreController::instance().is_tracking_changes() || !in_editable_sheet()) return;
    modified_ |= 1;
    if (parent_) parent_->refresh();
}

void SubColumn::clear_modified() {
    modified_ = XSheetStoreController::instance().cleared_modified(modified_);
    for (BaseCell* c = headers_.head(); c; c = c->next()) c->clear_modified();
    for (BaseCell* c = keys_.head(); c; c = c->next()) c->clear_modified();
}

bool SubColumn::is_modified() const { return XSheetStoreController::instance().is_modified(modified_); }

bool SubColumn::is_past_last_key(int f) const { return keys_.is_empty() || f >= keys_.tail()->frame(); }

// Deletes the keys past frame n for good, starting from the last. The key that is then last gets a
// new length, as its span may reach to the end of the sheet.
void SubColumn::adopt_frame_count(int n) {
    while (keys_.tail() && keys_.tail()->frame() > n) delete keys_.remove(keys_.tail());
    if (KeyCell* last = last_key_cell()) last->update_length();
}

bool SubColumn::accepts_cell(const BaseCell& cell) const { return cell.type_code() == type_code(); }

// Grows the given range to take in the first and last keys and does not shrink it; without keys it
// stays unchanged.
void SubColumn::widen_key_range(int& first, int& last) const {
    if (keys_.is_empty()) return;
    if (keys_.head()->frame() < first) first = keys_.head()->frame();
    if (keys_.tail()->frame() > last) last = keys_.tail()->frame();
}

void SubColumn::flush_all_inbetweens() {
    // A flush that leads back here returns at once instead of walking the list again.
    if (busy_) return;
    busy_ = true;
    for (BaseCell* c = keys_.head(); c; c = c->next()) static_cast<KeyCell*>(c)->flush_inbetweens();
    busy_ = false;
}

// The name is the label of the first header cell, so it is null when there are no header cells or
// that cell has no data.
const QORString* SubColumn::name() const {
    BaseCell* h = headers_.head();
    return h && h->stored_data() ? h->stored_data()->label() : nullptr;
}

void SubColumn::set_name(const QORString& text) {
    BaseCell* h = headers_.head();
    if (h == nullptr) return;
    if (h->stored_data() == nullptr) h->set_data(h->make_data());
    h->stored_data()->set_label(text);
}

// A column answers for itself. A track asks its parent and then the parent above that, and goes no
// further.
CNode* SubColumn::showing_node() const {
    if (is_column()) return column_node();
    if (parent_ == nullptr) return nullptr;
    if (CNode* n = parent_->column_node()) return n;
    return parent_->parent_ ? parent_->parent_->column_node() : nullptr;
}

// The list is created with the first watcher, so an unwatched sub-column carries none. Adding the
// same watcher again has no effect.
void SubColumn::add_watcher(SubColumnWatcher* w) {
    if (w == nullptr) return;
    if (watchers_ == nullptr) watchers_ = new QORLinkedList(false);
    if (watchers_->find_link(w) == nullptr) watchers_->append(w);
}

void SubColumn::remove_watcher(SubColumnWatcher* w) {
    if (watchers_) watchers_->remove(w);
}

SubColumnWatcher* SubColumn::find_watcher(int id) const {
    if (watchers_ == nullptr) return nullptr;
    for (QORLinkOb* l = watchers_->head(); l; l = l->next())
        if (static_cast<SubColumnWatcher*>(l->object())->id() == id) return static_cast<SubColumnWatcher*>(l->object());
    return nullptr;
}

namespace {

// Tells each watcher there when the notice starts and still there at its turn,
// as a watcher told may add or remove watchers; inline, as this runs on every
// changed key during a drag.
template <class Tell>
void tell_watchers(QORLinkedList* const& watchers, Tell&& tell) {
    if (watchers == nullptr) return;
    // Holds plain pointers, and a watcher told earlier may have deleted one told later. Each
    // pointer is therefore looked up in the current list before use. The list pointer is passed by
    // reference so that the loop sees the member as it is after each call.
    InlinePointers<SubColumnWatcher> now;
    for (QORLinkOb* l = watchers->head(); l; l = l->next()) now.push_back(static_cast<SubColumnWatcher*>(l->object()));
    for (std::size_t i = 0; i < now.size(); ++i)
        if (watchers != nullptr && watchers->find_link(now[i]) != nullptr) tell(now[i]);
}

}  // namespace

std::vector<SubColumnWatcher*> SubColumn::watchers() const {
    std::vector<SubColumnWatcher*> list;
    if (watchers_)
        for (QORLinkOb* l = watchers_->head(); l; l = l->next()) list.push_back(static_cast<SubColumnWatcher*>(l->object()));
    return list;
}

void SubColumn::notify_watchers_redisplay() {
    for (SubColumnWatcher* w : watchers()) w->redisplay();
}

// Outside a batch the node is marked and its downstream told first, then this object's own
// frames_changed runs, then the watchers are told. In a batch the frame is only noted.
void SubColumn::changed_at(int f) {
    if (batch_depth_ > 0) return batch_note(f, f);
    if (CNode* node = showing_node()) {
        node->set_modified(true, true);
        node->frames_changed_downstream(f, f);
    }
    frames_changed(f, f);
    tell_watchers(watchers_, [f](SubColumnWatcher* w) { w->frame_changed(f); });
}

void SubColumn::changed_range(int a, int b) {
    if (batch_depth_ > 0) return batch_note(a, b);
    if (CNode* node = showing_node()) {
        node->set_modified(true, true);
        node->frames_changed_downstream(a, b);
    }
    frames_changed(a, b);
    tell_watchers(watchers_, [a, b](SubColumnWatcher* w) { w->range_changed(a, b); });
}

// Does not look at the batch depth, so this notice goes out at once even inside a batch.
void SubColumn::invalidate_all() {
    const int n = frame_count();
    if (CNode* node = showing_node()) {
        node->set_modified(true, true);
        node->frames_changed_downstream(1, n);
    }
    frames_changed(1, n);
    tell_watchers(watchers_, [](SubColumnWatcher* w) { w->all_changed(); });
}

void SubColumn::begin_batch() {
    // Batches nest: only the outermost call starts a fresh collection, and only its matching end
    // sends it.
    if (batch_depth_++ > 0) return;
    batch_refresh_ = false;
    // A low end above the high end stands for an empty run.
    run_low_ = 1;
    run_high_ = 0;
    batch_runs_.clear();
}

void SubColumn::batch_note(int a, int b) {
    if (a > b) std::swap(a, b);
    // Inside the run already (a key's notices during a move of its run):
    // nothing to store.
    if (run_low_ <= a && b <= run_high_) return;
    // Most edits change frames next to the last ones: the run grows in place.
    if (run_low_ <= run_high_ && static_cast<long long>(a) <= static_cast<long long>(run_high_) + 1 &&
        static_cast<long long>(b) + 1 >= run_low_) {
        run_low_ = std::min(run_low_, a);
        run_high_ = std::max(run_high_, b);
        return;
    }
    if (run_low_ <= run_high_) batch_runs_.emplace_back(run_low_, run_high_);
    run_low_ = a;
    run_high_ = b;
}

void SubColumn::end_batch() {
    // An end without a begin is ignored. The depth has reached zero before anything is sent, so
    // changed_range below delivers the notices instead of noting them again.
    if (batch_depth_ == 0 || --batch_depth_ > 0) return;
    if (run_low_ <= run_high_) batch_runs_.emplace_back(run_low_, run_high_);
    run_low_ = 1;
    run_high_ = 0;
    // Taken first: a notice may start an edit of its own.
    std::vector<std::pair<int, int>> runs;
    runs.swap(batch_runs_);
    const bool refresh_pending = batch_refresh_;
    batch_refresh_ = false;
    if (!std::is_sorted(runs.begin(), runs.end())) std::sort(runs.begin(), runs.end());
    // Index of the last run kept. Runs that overlap or touch are joined to it: 3-5, 6-8 and 12-12
    // become 3-8 and 12-12.
    std::size_t merged = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (static_cast<long long>(runs[i].first) <= static_cast<long long>(runs[merged].second) + 1)
            runs[merged].second = std::max(runs[merged].second, runs[i].second);
        else
            runs[++merged] = runs[i];
    }
    // With no runs the resize would add an empty pair, so it is left out.
    if (!runs.empty()) runs.resize(merged + 1);
    for (const auto& [a, b] : runs) changed_range(a, b);
    // Comes after the notices and runs once, however many refreshes were asked for during the
    // batch.
    if (refresh_pending) refresh();
}

// Gives "..." when there is more to see than a single key on frame 1, and an empty text otherwise.
QORString SubColumn::title() const {
    BaseCell* first = keys_.head();
    if (first == nullptr) return QORString("");
    if (first != keys_.tail() || first->frame() != 1) return QORString("...");
    return QORString("");
}

// The topmost parent adds nothing, not even its name, so the text begins with the separator: track
// B in column A of a sheet gives " - A - B".
QORString SubColumn::full_name() const {
    if (parent_ == nullptr) return QORString("");
    const QORString* n = name();
    return parent_->full_name() + " - " + (n ? *n : QORString(""));
}

std::vector<KeyCell*> SubColumn::list_key_cells() const {
    std::vector<KeyCell*> list;
    for (BaseCell* c = keys_.head(); c; c = c->next()) list.push_back(static_cast<KeyCell*>(c));
    return list;
}

// The list is newly allocated and belongs to the caller.
SlotList* SubColumn::key_frames() const {
    auto* frames = new SlotList();
    for (BaseCell* c = keys_.head(); c; c = c->next()) frames->add_slot(c->frame());
    return frames;
}

// Compares the data objects themselves, not their contents. Two frames without a cell count as the
// same; one with and one without do not.
bool SubColumn::same_at(int a, int b) {
    BaseCell* ca = cell_at(a);
    BaseCell* cb = cell_at(b);
    if (ca == nullptr || cb == nullptr) return ca == cb;
    return ca->data() == cb->data();
}

// Counts the free frames from f up to the next key, 0 if f holds a key. With no key from f on, it
// counts to the end of the sheet: frame 98 of 100 gives 3.
int SubColumn::gap_at(int f) {
    for (BaseCell* c = keys_.head(); c; c = c->next())
        if (c->frame() >= f) return c->frame() - f;
    return frame_count() - f + 1;
}

bool SubColumn::room_for(int f, int n, int shift, int* shortfall) {
    const bool key_after = keys_.tail() && keys_.tail()->frame() > f;
    const bool key_before = keys_.find(f) != nullptr;
    // Keys after f would have to move, so what counts is whether the free frames behind the last
    // key can take the shift. The shortfall is not written in this case.
    if (key_after || (!key_before && !keys_.is_empty())) return frame_count() - last_key_frame() >= shift;
    // At the end of the keys only the frames from f on matter. With 100 frames and f at 96 there
    // are 5; for n = 8 the shortfall is 3. A value of zero or less means that the cells fit.
    const int r = frame_count() - f + 1;
    if (shortfall) *shortfall = n - r;
    return r >= n;
}

bool SubColumn::paste_keys(int f, KeyCell** cells, int n) {
    if (n <= 0 || cells == nullptr) return true;
    // Taken before the loop, because inserting a cell changes its frame. The spacing is kept:
    // cells from frames 4 and 6 pasted at 20 land on 20 and 22.
    const int first = cells[0]->frame();
    for (int i = n - 1; i >= 0; --i) {
        KeyCell* cell = cells[i];
        const int target = f + cell->frame() - first;
        // An occupied frame keeps its key. The cell meant for it is not inserted and stays with
        // the caller, and the result is still true.
        if (keys_.at(target) != nullptr) continue;
        cell->set_subcolumn(this);
        if (cell->id() == 0) cell->set_id(next_id_++);
        insert_key_cell(cell, target);
    }
    return true;
}

bool SubColumn::move_keys_in_place(const IntBuffer& old_frames, const IntBuffer& new_frames, int n) {
    // Only a run of neighbouring keys whose new frames keep their order and
    // stay between the run's neighbours: the list then keeps its links.
    // Both buffers hold at least n frames.
    const int* from = old_frames.data;
    const int* to = new_frames.data;
    auto* first = n > 0 ? static_cast<KeyCell*>(keys_.at(from[0])) : nullptr;
    if (first == nullptr) return false;
    KeyCell* last = first;
    for (int i = 1; i < n; ++i) {
        last = last->next_key();
        // The checks all come before the first change, so a false result leaves the keys untouched
        // and move_keys can go its general way.
        if (last == nullptr || last->frame() != from[i] || to[i] <= to[i - 1]) return false;
    }
    KeyCell* before = first->previous_key();
    KeyCell* after = last->next_key();
    if ((before != nullptr && to[0] <= before->frame()) || (after != nullptr && to[n - 1] >= after->frame()))
        return false;
    // Every frame from the run's first key to the end of its last one's
    // exposure, before and after, is told as one run.
    const long long low = std::min(first->frame(), to[0]);
    long long high = static_cast<long long>(last->frame()) + last->length();
    // The keys' own notices fall inside that run: noted first, they join it
    // in place instead of piling up one run per key.
    begin_batch();
    batch_note(static_cast<int>(low),
               static_cast<int>(std::min<long long>(std::max<long long>(high, to[n - 1]), std::numeric_limits<int>::max())));
    // One walk of the run: a key's length needs only its own frame and the
    // next key's, so each key is settled as soon as the next one has moved.
    if (before != nullptr) before->flush_inbetweens();
    first->flush_inbetweens();
    // The links carry the order, so the frames may cross for a moment: when 5 and 6 go to 7 and 8,
    // the first stands at 7 while the second is still at 6.
    first->set_frame(to[0]);
    if (before != nullptr) {
        before->update_length();
        before->changed();
        before->flush_inbetweens();
    }
    KeyCell* k = first;
    for (int i = 0; i < n; ++i) {
        KeyCell* next = k->next_key();
        if (i + 1 < n) {
            next->flush_inbetweens();
            next->set_frame(to[i + 1]);
        }
        // A new length already marked the key changed.
        const int was = k->length();
        k->update_length();
        if (k->length() == was) k->changed();
        k->flush_inbetweens();
        k = next;
    }
    // The last key may have a different length after the move, so the end of the run is taken
    // again from its new place.
    high = std::max(high, static_cast<long long>(last->frame()) + last->length());
    changed_range(static_cast<int>(low), static_cast<int>(std::min<long long>(high, std::numeric_limits<int>::max())));
    end_batch();
    return true;
}

// The shorter buffer sets the count. When the move in place does not apply, all the keys are taken
// out before one is put back, so a target still held by another moving key is no obstacle.
// Meanwhile the keys are held only by the local vector.
void SubColumn::move_keys(const IntBuffer& old_frames, const IntBuffer& new_frames) {
    const int n = static_cast<int>(std::min(old_frames.length, new_frames.length));
    if (move_keys_in_place(old_frames, new_frames, n)) return;
    std::vector<std::pair<KeyCell*, int>> moving;
    for (int i = 0; i < n; ++i) {
        auto* k = static_cast<KeyCell*>(keys_.at(old_frames.at(i)));
        // An old frame without a key is passed over together with its new frame.
        if (k == nullptr) continue;
        flush_around(k);
        changed_at(old_frames.at(i));
        KeyCell* p = k->previous_key();
        keys_.remove(k);
        if (p) p->update_length();
        moving.emplace_back(k, new_frames.at(i));
    }
    for (auto& [k, f] : moving) {
        keys_.insert_at(k, f);
        flush_around(k);
        k->update_length();
        k->changed();
        if (KeyCell* p = k->previous_key()) {
            p->update_length();
            p->changed();
        }
        flush_around(k);
        changed_at(f);
    }
}

// True when the keys on the given frames are neighbours in the list; frames without a key are
// ignored. With keys at 2, 5 and 9, frames 2 and 5 form a run, 2 and 9 do not. The run vector
// should come in empty, and it is emptied again on a mismatch.
bool SubColumn::is_key_run(const SlotList& frames, std::vector<KeyCell*>* run) {
    int members = 0;
    KeyCell* start = nullptr;
    for (BaseCell* c = keys_.head(); c; c = c->next()) {
        if (!frames.contains(c->frame())) continue;
        if (start == nullptr) start = static_cast<KeyCell*>(c);
        ++members;
    }
    if (start == nullptr) return false;
    int met = 0;
    for (BaseCell* c = start; c && frames.contains(c->frame()); c = c->next()) {
        ++met;
        if (run) run->push_back(static_cast<KeyCell*>(c));
    }
    if (met != members && run) run->clear();
    return met == members;
}

void SubColumn::shift_keys(const SlotList& frames, int offset) {
    if (offset == 0) return;
    if (insert_mode()) {
        std::vector<KeyCell*> run;
        if (!is_key_run(frames, &run)) return;
        const int b = run.front()->frame();
        const int c = run.back()->frame();
        const int span = c - b + 1;
        IntBuffer old_frames, new_frames;
        for (KeyCell* k : run) {
            old_frames.append(k->frame());
            new_frames.append(k->frame() + offset);
        }
        for (BaseCell* k = keys_.head(); k; k = k->next()) {
            const int f = k->frame();
            // Keys that the run passes over close up on its other side by the run's width. A run
            // on 5 and 6 shifted by 3 goes to 8 and 9, while 7, 8 and 9 become 5, 6 and 7.
            if (offset < 0 && f >= b + offset && f < b) {
                old_frames.append(f);
                new_frames.append(f + span);
            } else if (offset > 0 && f > c && f <= c + offset) {
                old_frames.append(f);
                new_frames.append(f - span);
            }
        }
        move_keys(old_frames, new_frames);
        return;
    }
    std::vector<int> order;
    SlotListIterator it(frames);
    while (it.next()) order.push_back(it.number());
    // The key farthest along the direction of travel goes first. Shifting 5 and 6 by 1 moves 6 to
    // 7 and then 5 to 6; the other way round, 5 would push 6 aside.
    if (offset > 0) std::reverse(order.begin(), order.end());
    for (int f : order) {
        if (KeyCell* k = find_key(f)) move_key(k, f + offset);
    }
}

// Checks without changing anything. Frames that hold no key do not count, and each target must lie
// within the sheet. An occupied target is allowed in insert mode, or when the key there is moving
// as well.
bool SubColumn::can_shift_keys(const SlotList& frames, int offset) {
    const bool inserting = insert_mode();
    if (inserting && !is_key_run(frames)) return false;
    SlotListIterator it(frames);
    while (it.next()) {
        const int f = it.number();
        if (keys_.at(f) == nullptr) continue;
        const int target = f + offset;
        if (target < 1 || target > frame_count()) return false;
        if (!inserting && keys_.at(target) != nullptr && !frames.contains(target)) return false;
    }
    return true;
}

// Only the first old frame is looked up; the following keys are taken in list order, and the rest
// of that buffer serves just for its length. Lengths come straight from the new frames: 4 and 9 in
// a sheet of 100 give 4 and 91. No notice is sent from here.
void SubColumn::retime_keys(const IntBuffer& old_frames, const IntBuffer& new_frames) {
    if (old_frames.length == 0) return;
    BaseCell* c = keys_.at(old_frames.at(0));
    const unsigned n = std::min(old_frames.length, new_frames.length);
    for (unsigned i = 0; c && i < n; ++i, c = c->next()) {
        auto* k = static_cast<KeyCell*>(c);
        k->set_frame(new_frames.at(static_cast<int>(i)));
        k->set_stored_length(i + 1 < n ? new_frames.at(static_cast<int>(i) + 1) - new_frames.at(static_cast<int>(i)) - 1
                                       : frame_count() - new_frames.at(static_cast<int>(i)));
    }
}

int SubColumn::find_text(const QORString& text, int frame, int flags) {
    // A narrow sub-column is passed over unless the search asks for narrow ones.
    if ((display_ & 2) != 0 && (flags & kSearchNarrow) == 0) return 0;
    if ((flags & kSearchHeaders) != 0) {
        for (BaseCell* c = headers_.head(); c; c = c->next())
            if (c->match_text(text, frame, flags) != 0) return -1;
        return 0;
    }
    const bool forward = (flags & kSearchForward) != 0;
    BaseCell* c = keys_.find(frame);
    // Before the first key a forward search starts at that key, while a backward one has nothing
    // to look at and returns 0.
    if (c == nullptr && forward) c = keys_.head();
    for (; c; c = forward ? c->next() : c->previous()) {
        const int found = c->match_text(text, frame, flags);
        if (found != 0) return found;
    }
    return 0;
}

bool SubColumn::has_modified_cells() {
    for (BaseCell* c = keys_.head(); c; c = c->next())
        if (c->is_modified()) return true;
    // This query has an effect of its own: when no key is modified, a track that is not a column
    // also loses its narrow bit.
    if (!is_column()) display_ &= ~2;
    return false;
}

void SubColumn::destroying() {
    for (BaseCell* c = keys_.head(); c; c = c->next()) static_cast<KeyCell*>(c)->drop_links();
}

void SubColumn::hide() {
    // Hidden (1) and narrow (2) exclude each other, so setting one bit clears the other.
    display_ = (display_ | 1) & ~2;
    refresh();
}

void SubColumn::make_narrow() {
    display_ = (display_ | 2) & ~1;
    refresh();
}

void SubColumn::show_normal() {
    // Clears both bits and leaves the rest of the display flags as they are.
    display_ &= ~3;
    refresh();
}
