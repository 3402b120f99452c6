#include "Imager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "FlatPolygonPrimitive.h"
#include "PixelRows.h"
#include "Prefetch.h"
#include "ProgramError.h"
#include "QuadPrimitive.h"

namespace {
constexpr const char* kSource = "kaldra_plugins/vector/render/renderer/src/Imager";

// The walk reaches each started primitive and its scanner once a row, each
// far from the last in memory (a frame's strokes make tens of thousands of
// quads): what it reads next is asked for ahead, a line at a time (a
// scanner two steps ahead: one step ahead, its first line was still on its
// way when its step began), through prefetch_lines and prefetch.
// The first and last lines of Bytes bytes from p (a pooled object, which
// starts on a line) into the second-level cache: its page found and the
// fields read first on their way (a quad's kind and corner order lie last).
template <std::size_t Bytes>
[[gnu::always_inline]] inline void prefetch_ends_to_l2(const void* p) {
    const std::uintptr_t c = reinterpret_cast<std::uintptr_t>(p);
    __builtin_prefetch(p, 0, 2);
    __builtin_prefetch(reinterpret_cast<const void*>(c + (Bytes - 1) / 64 * 64), 0, 2);
}
// The lines of a scanner asked for ahead: a scanner from the pool starts on
// a line, so they are counted from there. Four of a flat quad scanner's five,
// the scanner stepped most: asking for its last on every step cost more time
// than it saved. Its header, in the line before, is read only when it is
// given back, and is asked for when the scanner finishes.
constexpr std::size_t kScannerLines = 4;
// A pooled object's header sits in the line before it: a scanner's is read
// when it is given back, a quad's when the quad is.
const void* header_of(const void* object) { return SlotPool::header_of(object); }
}  // namespace

Imager::Imager(const ImagerSettings* settings) : settings_(settings) {
    // The identity view as set_view_matrix leaves it, without the inverse and
    // the transformed corners it spends on it: every frame makes an imager.
    if (!settings_) return;
    const double w = settings_->width, h = settings_->height;
    visible_ = QORRectangle(Vector2(0, 0), Vector2(w, 0), Vector2(0, h), Vector2(w, h));
}

Imager::~Imager() = default;

void Imager::image_row_span(int, int, QORPixelRow&) { program_error_stream(kSource, 14) << "Program error.\n"; }

bool Imager::render_row(QORPixelRow&) {
    program_error_stream(kSource, 17) << "Program error.\n";
    return false;
}

void Imager::composite_row_span(int, int, QORPixelRow&, int) {
    program_error_stream(kSource, 22) << "Program error.\n";
}

void Imager::set_view_matrix(const Matrix33& m) {
    view_ = m;
    const double d = transform_point(m, Vector2(0, 0)).distance_to(transform_point(m, Vector2(1, 0)));
    units_per_pixel_ = d > 0.0 && std::isfinite(d) ? 1.0 / d : 1.0;
    if (!settings_) {
        visible_ = QORRectangle(Vector2(-1e10, -1e10), Vector2(1e10, 1e10));
        return;
    }
    Matrix33 inverse = m;
    if (!inverse.invert()) {
        // A singular view shows nothing of the paint plane.
        visible_ = QORRectangle();
        return;
    }
    const double w = settings_->width, h = settings_->height;
    visible_ = QORRectangle(transform_point(inverse, Vector2(0, 0)), transform_point(inverse, Vector2(w, 0)),
                            transform_point(inverse, Vector2(0, h)), transform_point(inverse, Vector2(w, h)));
}

std::unique_ptr<QORPixelRow> Imager::make_row(int count) const {
    const int n = count > 0 ? count : width();
    return std::unique_ptr<QORPixelRow>(new_rgba_pixelrow(sixteen_bit() ? 2 : 1, static_cast<uint32_t>(n > 0 ? n : 0)));
}

ListImager::~ListImager() { clear_primitives(); }

SlotPool* ListImager::piece_pool(std::size_t object_size) {
    // A few slots a slab: the pieces of one stroke at a time are out.
    if (!piece_pool_) piece_pool_ = SlotPool::make(object_size, 16);
    return piece_pool_.get();
}

void ListImager::clear_primitives() {
    delete held_;
    held_ = nullptr;
    held_polygon_ = false;
    for (size_t i = 0; i < started_count(); ++i) delete started_[i].p;
    for (size_t i = pending_next_; i < pending_.size(); ++i) delete pending_[i].p;
    for (const std::vector<Entry>& b : added_)
        for (const Entry& e : b) delete e.p;
    started_.clear();
    pending_.clear();
    added_.clear();
    added_count_ = 0;
    added_lo_ = std::numeric_limits<int>::max();
    added_hi_ = std::numeric_limits<int>::min();
    added_inserted_ = false;
    pending_next_ = 0;
    have_insert_ = false;
    flags_.idle = true;
}

ListImager::Entry ListImager::end_mark() {
    return Entry{std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max(), kFlatQuad, nullptr, nullptr};
}

double ListImager::key_after(double k) const {
    double next = k + 1.0;
    for (size_t i = pending_next_; i < pending_.size(); ++i)
        if (pending_[i].key > k) next = std::min(next, pending_[i].key);
    for (const std::vector<Entry>& b : added_)
        for (const Entry& e : b)
            if (e.key > k) next = std::min(next, e.key);
    // Keys at or below k come first, spent slots included; the end marks' last.
    const auto it = std::partition_point(started_.begin(), started_.end(), [k](const Entry& e) { return e.key <= k; });
    if (it != started_.end()) next = std::min(next, it->key);
    return next;
}

void ListImager::add_primitive(ImagePrimitive* p) {
    if (!p) return;
    std::unique_ptr<ImagePrimitive> owned(p);
    // The row asked before the key is made: a key held across the call is
    // kept on the stack.
    const ImagePrimitive::Admission a = p->admit(*this);
    const int k = a.kind, f = a.first_row;
    if (k == ImagePrimitive::kCulled) return;
    if (k >= kStrokePiece0 && k <= kStrokePiece2) {
        p->decompose(*this);
        return;
    }
    if (k == kFlatQuad && join_flat_quads_ && hold_flat_quad(p, f)) {
        owned.release();
        return;
    }
    if (held_) list_held();
    owned.release();
    enlist(p, k, f);
}

void ListImager::enlist(ImagePrimitive* p, int k, int f) {
    Scanner* const made = k == kExternalScanner ? nullptr : p->scanner.get();
    double key;
    if (have_insert_) {
        key = 0.5 * (insert_key_ + key_after(insert_key_));
        insert_key_ = key;
        added_inserted_ = true;
    } else {
        key = last_key_ + 1.0;
    }
    last_key_ = std::max(last_key_, key);
    if (in_walk_ && f <= row_) {
        insert_in_walk(Entry{key, f, k, p, made});
    } else if (added_.empty() || added_.back().size() == added_.back().capacity()) {
        add_in_new_block(Entry{key, f, k, p, made});
    } else {
        // Room known: no growth path here. Stored field by field: built
        // whole first, it was read back in halves that waited on the stores.
        Entry& e = *added_.back().insert(added_.back().end(), Entry{});
        e.key = key;
        e.first_row = f;
        e.kind = k;
        e.p = p;
        e.scanner = made;
        ++added_count_;
        note_added(f);
    }
}

bool ListImager::hold_flat_quad(ImagePrimitive* p, int f) {
    // Not within a pass, whose insertions have their places.
    if (have_insert_ || in_walk_ || typeid(*p) != typeid(QuadPrimitive)) return false;
    auto* q = static_cast<QuadPrimitive*>(p);
    // A quad held that q does not follow (most) listed here, q held in its place.
    if (held_ && !held_polygon_ && !FlatPolygonPrimitive::follows(*static_cast<QuadPrimitive*>(held_), *q)) {
        enlist(held_, kFlatQuad, held_first_row_);
        held_ = q;
        held_first_row_ = f;
        return true;
    }
    if (held_polygon_) {
        if (static_cast<FlatPolygonPrimitive*>(held_)->join(*q)) {
            delete q;
            return true;
        }
    } else if (held_) {
        auto* h = static_cast<QuadPrimitive*>(held_);
        // q follows h (above). Whether they join first: most of a stroke's quads along its curve do not.
        if (FlatPolygonPrimitive::joins(*h, *q) && FlatPolygonPrimitive::starts(*h)) {
            if (!polygon_pool_) polygon_pool_ = SlotPool::make(sizeof(FlatPolygonPrimitive));
            // Out of memory: both listed as they are.
            if (auto* polygon = new (polygon_pool_.get()) FlatPolygonPrimitive(*h)) {
                polygon->join(*q);
                delete h;
                delete q;
                held_ = polygon;
                held_polygon_ = true;
                return true;
            }
        }
    }
    if (held_) list_held();
    held_ = q;
    held_first_row_ = f;
    // Not idle with one held: the rows must come to be walked.
    flags_.idle = false;
    return true;
}

void ListImager::list_held() {
    ImagePrimitive* const p = held_;
    held_ = nullptr;
    if (!held_polygon_) {
        enlist(p, kFlatQuad, held_first_row_);
        return;
    }
    held_polygon_ = false;
    auto* polygon = static_cast<FlatPolygonPrimitive*>(p);
    polygon->finish();
    // Its quads were admitted: it lies on the image.
    enlist(polygon, kFlatQuad, polygon->first_row());
}

void ListImager::insert_in_walk(const Entry& e) {
    // The walk in progress reaches it after the primitive being stepped.
    const size_t next = static_cast<size_t>(walk_next_ - started_.data());
    // The end marks stop it.
    size_t at = next;
    while (started_[at].key < e.key) ++at;
    started_.insert(started_.begin() + static_cast<std::ptrdiff_t>(at), e);
    walk_next_ = started_.data() + next;
    lists_moved_ = true;
}

void ListImager::add_in_new_block(const Entry& e) {
    added_.emplace_back();
    added_.back().reserve(std::max<size_t>(256, added_count_));
    flags_.idle = false;
    added_.back().push_back(e);
    ++added_count_;
    note_added(e.first_row);
}

template <class Step, class Visit>
void ListImager::merge_pass(Step&& step, Visit&& visit) {
    const size_t from = pending_next_;
    // Counted in a local: the member would be stored on every step.
    // Newcomers were made before the first row, long out of cache, and their
    // scanners read them whole: the row's are all asked for into the second
    // level as they are counted, each on a page of its own among the frame's
    // quads (asked for one at a time, their misses and page walks came one
    // after another), and the next one again some steps before it is
    // reached (asked for a row ahead, it was gone again by then).
    size_t end = from;
    while (end < pending_.size() && pending_[end].first_row <= row_) {
        prefetch_ends_to_l2<sizeof(QuadPrimitive)>(pending_[end].p);
        ++end;
    }
    const auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = pending_.begin() + static_cast<std::ptrdiff_t>(end);
    // Newcomers added in painting order are in key order already.
    if (!std::is_sorted(first, last, by_key)) std::sort(first, last, by_key);
    const size_t most = started_count() + (end - from) + kEndMarks;
    if (next_.size() < most) next_.resize(most);
    if (started_.empty()) started_.assign(kEndMarks, end_mark());
    // Consumed newcomers stay below pending_next_ until the end: their keys
    // are no greater than any a decomposition asks to go after.
    const Entry* nc = pending_.data() + from;
    const Entry* const nc_end = pending_.data() + end;
    // Stops at the first end mark.
    const Entry* rd = started_.data();
    Entry* out = next_.data();
    // Keys are positive (or the end marks' infinity), so their bits order
    // as they do: the next newcomer's stays in a register across the steps'
    // calls, where a double is kept on the stack and read back every step.
    const auto bits = [](double key) { return std::bit_cast<std::uint64_t>(key); };
    const std::uint64_t kNoNewcomer = bits(std::numeric_limits<double>::infinity());
    std::uint64_t next_key = kNoNewcomer;
    if (nc < nc_end) {
        next_key = bits(nc->key);
        prefetch<sizeof(QuadPrimitive)>(nc->p);
    }
    lists_moved_ = false;
    for (;;) {
        if (bits(rd->key) < next_key) {
            *out = *rd++;
        } else if (nc < nc_end) {
            *out = *nc++;
            next_key = kNoNewcomer;
            if (nc < nc_end) {
                next_key = bits(nc->key);
                prefetch<sizeof(QuadPrimitive)>(nc->p);
            }
        } else {
            break;
        }
        // The end marks and the primitives still without one have none.
        prefetch_lines<kScannerLines>(rd[1].scanner);
        if (out->scanner) {
            if (step(out)) ++out;
            continue;
        }
        walk_next_ = rd;
        if (visit(out)) ++out;
        if (lists_moved_) {
            // An insertion after the cursor: the arrays are found again.
            lists_moved_ = false;
            rd = walk_next_;
            const Entry* const rd_end = started_.data() + started_.size();
            const size_t kept = static_cast<size_t>(out - next_.data());
            const size_t room = kept + static_cast<size_t>(rd_end - rd) + static_cast<size_t>(nc_end - nc);
            if (next_.size() < room) next_.resize(room);
            out = next_.data() + kept;
        }
    }
    pending_next_ = end;
    const size_t kept = static_cast<size_t>(out - next_.data());
    for (size_t i = 0; i < kEndMarks; ++i) out[i] = end_mark();
    started_.swap(next_);
    started_.resize(kept + kEndMarks);
    if (pending_next_ == pending_.size()) {
        pending_.clear();
        pending_next_ = 0;
    }
}

void ListImager::sort_pending() {
    // The waiting ones left, then the added ones in the order they came.
    const auto each = [this](auto&& f) {
        for (size_t i = pending_next_; i < pending_.size(); ++i) f(pending_[i]);
        for (std::vector<Entry>& b : added_)
            for (Entry& e : b) f(e);
    };
    const size_t n = pending_.size() - pending_next_ + added_count_;
    // The added ones' rows and order were noted as they came; the waiting
    // ones' are asked here, and whether the first added one follows them.
    bool keys_rise = !added_inserted_;
    int lo = added_lo_, hi = added_hi_;
    for (size_t i = pending_next_; i < pending_.size(); ++i) {
        const Entry& e = pending_[i];
        if (i > pending_next_) keys_rise = keys_rise && pending_[i - 1].key < e.key;
        lo = std::min(lo, e.first_row);
        hi = std::max(hi, e.first_row);
    }
    if (pending_next_ < pending_.size() && added_count_ > 0)
        keys_rise = keys_rise && pending_.back().key < added_.front().front().key;
    const int64_t range = int64_t{hi} - lo + 1;
    std::vector<Entry> sorted;
    if (!keys_rise || range > 4 * static_cast<int64_t>(n) + 256) {
        sorted.reserve(n);
        each([&](Entry& e) { sorted.push_back(e); });
        std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
            return a.first_row != b.first_row ? a.first_row < b.first_row : a.key < b.key;
        });
    } else {
        // Added in key order (the usual case): a stable counting sort by first
        // row gives the same order in one pass.
        std::vector<size_t> start(static_cast<size_t>(range) + 1, 0);
        each([&](const Entry& e) { ++start[static_cast<size_t>(e.first_row - lo) + 1]; });
        for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
        sorted.resize(n);
        each([&](const Entry& e) { sorted[start[static_cast<size_t>(e.first_row - lo)]++] = e; });
    }
    pending_.swap(sorted);
    pending_next_ = 0;
    added_.clear();
    added_count_ = 0;
    added_lo_ = std::numeric_limits<int>::max();
    added_hi_ = std::numeric_limits<int>::min();
    added_inserted_ = false;
}

void ListImager::make_early_scanners() {
    if (held_) list_held();
    if (added_count_ > 0) sort_pending();
    // One with a scanner made already is stepped from its first row as it is.
    merge_pass([](const Entry*) { return true; }, [this](Entry* e) {
        if (e->first_row >= 0) return true;
        insert_key_ = e->key;
        have_insert_ = true;
        ImagePrimitive* const p = e->p;
        const size_t slot = static_cast<size_t>(e - next_.data());
        if (!make_scanner(*p)) {
            delete p;
            return false;
        }
        Entry& made = next_[slot];
        if (made.kind != kExternalScanner) made.scanner = p->scanner.get();
        return true;
    });
    have_insert_ = false;
    note_lists();
}

bool ListImager::stop_requested() {
    if (!settings_ || !settings_->monitor || !settings_->monitor->should_stop()) return false;
    clear_primitives();
    return true;
}

bool ListImager::walk_row() {
    if (held_) list_held();
    if (added_count_ > 0) sort_pending();
    in_walk_ = true;
    // A finished primitive is deleted at the next one's finish, having been
    // asked for meanwhile: the walk reads only scanners, and a quad's lines,
    // out of cache since its first row, were waited on by its deletion.
    ImagePrimitive* finished = nullptr;
    const auto finish = [&finished](ImagePrimitive* p, const Scanner* s) {
        __builtin_prefetch(p);
        __builtin_prefetch(header_of(p));
        if (s) __builtin_prefetch(header_of(s));
        delete finished;
        finished = p;
    };
    const auto step = [&finish](const Entry* e) {
        Scanner* const s = e->scanner;
        if (s->step()) return true;
        finish(e->p, s);
        return false;
    };
    merge_pass(step, [this, &finish](const Entry* e) {
        ImagePrimitive* const p = e->p;
        Scanner* s = nullptr;
        bool more;
        if (e->kind == kExternalScanner) {
            more = p->step_self();
        } else if (e->first_row == row_) {
            insert_key_ = e->key;
            have_insert_ = true;
            const size_t slot = static_cast<size_t>(e - next_.data());
            if (!make_scanner(*p)) {
                delete p;
                return false;
            }
            s = p->scanner.get();
            next_[slot].scanner = s;
            more = s && s->step();
        } else {
            // Reached below its first row without a scanner: nothing can render it.
            more = false;
        }
        if (!more) finish(p, s);
        return more;
    });
    // Every visit but a failed make stepped a primitive, kept or finished:
    // told from the lists, not noted on every step.
    const bool stepped = started_count() > 0 || finished;
    delete finished;
    in_walk_ = false;
    have_insert_ = false;
    note_lists();
    return stepped;
}
