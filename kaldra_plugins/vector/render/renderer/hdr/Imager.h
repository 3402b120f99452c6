// The row-by-row rasteriser interface of vector paint (Imager: settings, view
// transform, visible area, current matte and row) and ListImager, which keeps
// the primitives and walks them down the image one row at a time.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ImagePrimitive.h"
#include "ImagerSettings.h"
#include "Matrix.h"
#include "Rectangle.h"
#include "SlotPool.h"
#include "Vector.h"

class QORPixelRow;
class QuadPrimitive;

class Imager {
public:
    Imager() = default;
    explicit Imager(const ImagerSettings* settings);
    Imager(const Imager&) = delete;
    Imager& operator=(const Imager&) = delete;
    virtual ~Imager();

    // The defaults report "Program error." and do nothing (render_row: false).
    virtual void image_row_span(int start, int end, QORPixelRow& row);
    virtual void add_primitive(ImagePrimitive* p) = 0;
    virtual bool render_row(QORPixelRow& row);
    virtual double resolution() const { return 1.0; }
    virtual void composite_row_span(int start, int end, QORPixelRow& source, int mode);
    // False when the primitive was decomposed instead.
    virtual bool make_scanner(ImagePrimitive& p) = 0;
    // Where the quads handed to this imager are made; null for the heap.
    virtual SlotPool* quad_pool() { return nullptr; }
    // Where stroke pieces of up to object_size bytes are made for this
    // imager; null for the heap.
    virtual SlotPool* piece_pool(std::size_t) { return nullptr; }

    void set_view_matrix(const Matrix33& m);
    const Matrix33& view_matrix() const { return view_; }
    // The flattening tolerance in paint units.
    double object_resolution() const { return resolution() * units_per_pixel_; }
    // An RGBA row of the settings' depth: count pixels, or the width when count <= 0.
    std::unique_ptr<QORPixelRow> make_row(int count) const;
    // Bits 1 (x < 0), 2 (x >= width), 4 (y < 0), 8 (y >= height) of a pixel position.
    int outcode(const Vector2& p) const { return outcode(p.x, p.y); }
    // Inline: a cap's cull test asks it of four corners of every cap.
    int outcode(double x, double y) const {
        // floor(v) >= n just when v >= n, n whole: no floor call for every quad's corners.
        int code = 0;
        if (x < 0) code |= 1;
        if (x >= width()) code |= 2;
        if (y < 0) code |= 4;
        if (y >= height()) code |= 8;
        return code;
    }

    const ImagerSettings* settings() const { return settings_; }
    int width() const { return settings_ ? settings_->width : 0; }
    int height() const { return settings_ ? settings_->height : 0; }
    bool sixteen_bit() const { return settings_ && settings_->sixteen_bit; }
    double units_per_pixel() const { return units_per_pixel_; }
    const QORRectangle& visible_area() const { return visible_; }
    void set_matte(const ImagerMatte* matte, bool invert) {
        matte_ = matte;
        matte_invert_ = invert;
    }
    const ImagerMatte* matte() const { return matte_; }
    bool matte_invert() const { return matte_invert_; }
    QORPixelRow* output_row() const { return output_row_; }
    int current_row() const { return row_; }

protected:
    const ImagerSettings* settings_ = nullptr;
    Matrix33 view_;
    double units_per_pixel_ = 1.0;
    QORRectangle visible_{Vector2(-1e10, -1e10), Vector2(1e10, 1e10)};
    const ImagerMatte* matte_ = nullptr;
    bool matte_invert_ = true;
    QORPixelRow* output_row_ = nullptr;
    int row_ = 0;
};

// Primitives keep their painting order by a key; those that start further down
// wait by first row, so a row walks only the primitives that reach it. The
// started ones sit in one array in key order: a row's walk merges its
// newcomers in as it goes, writing the ones it keeps to a second array.
class ListImager : public Imager {
public:
    using Imager::Imager;
    ~ListImager() override;

    // Culled primitives are deleted, stroke pieces decomposed and deleted; the
    // rest go after the insertion position (moving it on) or at the end.
    void add_primitive(ImagePrimitive* p) override;
    size_t primitive_count() const {
        return started_count() + pending_.size() - pending_next_ + added_count_ + (held_ != nullptr);
    }
    // Whether primitive_count() is 0: an empty frame asks it of every row,
    // and the lists' sizes cost a dozen instructions where a flag costs one load.
    bool idle() const { return flags_.idle; }
    // With no primitive, a row is only counted (the monitor, if any, is the
    // caller's to ask); false (and nothing done) otherwise.
    bool pass_idle_row(QORPixelRow& row) { return idle() && count_idle_row(row); }
    // Set by a caller that asks nothing more of an idle row (no border, no
    // monitor to tell).
    void set_plain_rows(bool plain) { flags_.plain = plain; }
    // pass_idle_row for a caller that has set plain rows: both flags in one
    // test, as an empty frame asks it of every row.
    bool pass_plain_idle_row(QORPixelRow& row) {
        std::uint16_t both;
        std::memcpy(&both, &flags_, sizeof both);
        return both == 0x0101 && count_idle_row(row);
    }
    // Made on the first call, of its size: a stroke's few pieces live only
    // while it is imaged, and the heap took and gave back thousands of
    // blocks of some kilobytes a frame.
    SlotPool* piece_pool(std::size_t object_size) override;
    // Where the quad scanners are made: pool `which` (below kScannerPools),
    // of the size given at its first call (a frame's strokes make them by
    // the thousand). Scanners of very different sizes take different pools:
    // in one sized for the largest, the small ones touch lines they never use.
    static constexpr std::size_t kScannerPools = 3;
    SlotPool* scanner_pool(std::size_t object_size, std::size_t which = 0) {
        SlotPool::Handle& pool = scanner_pools_[which];
        if (!pool) pool = SlotPool::make(object_size);
        return pool.get();
    }

protected:
    // Whether flat quads added one after another that share an edge and stay
    // convex together are joined into one FlatPolygonPrimitive (of kind 3),
    // for an imager whose quad scanners take those: a round cap's steps then
    // cost one primitive, without the cells of the edges between them.
    void set_join_flat_quads(bool on) { join_flat_quads_ = on; }

    // Plain, so that merging and closing up copy entries as bytes: the walk
    // moves hundreds of them on every row. p is owned by the listed entry: a
    // started one, or a pending one from pending_next_ on; spent slots hold null.
    struct Entry {
        double key;
        int first_row;
        int kind;  // p's, read once: the walk asks it of every one without a scanner on every row
        ImagePrimitive* p;
        // p's scanner once made (none for kind 9): the walk steps it without
        // first reading the primitive for it, a load that waits on a miss.
        Scanner* scanner;
    };
    // The first call's pass over primitives that begin above row 0.
    void make_early_scanners();
    // A stop request deletes every primitive; true when one came.
    bool stop_requested();
    // Makes scanners at first rows and steps every primitive reaching the row;
    // true when at least one was stepped.
    bool walk_row();
    void clear_primitives();

private:
    // An idle row passed: only counted; always true.
    bool count_idle_row(QORPixelRow& row) {
        output_row_ = &row;
        ++row_;
        return true;
    }
    // Only the walk and the passes over the lists change started_ and
    // pending_: each ends by this. Adding, out of a walk, touches only added_,
    // and the first one added since it was emptied opens a block, which
    // clears the flag: no cost for every one added.
    void note_lists() { flags_.idle = started_count() == 0 && pending_next_ == pending_.size() && added_count_ == 0; }
    // The started ones, less the end marks.
    size_t started_count() const { return started_.empty() ? 0 : started_.size() - kEndMarks; }
    // One pass over the started primitives and the waiting ones that reach
    // the row, merged by key (a newcomer before a started one of equal key):
    // each is copied to next_, and step(the copy) for one with a scanner, or
    // else visit(the copy, valid until a call out), answers whether it stays;
    // those kept become the started ones. Merged as the walk goes: a pass of
    // its own shifted hundreds of started ones up every row to let a few
    // newcomers in. Only visit may add primitives (a scanner's step adds
    // none), so only for it is the pass's cursor kept where an insertion
    // finds it.
    template <class Step, class Visit>
    void merge_pass(Step&& step, Visit&& visit);
    // The listing of a primitive admitted, not culled and not a piece. Once,
    // out of line: copies of it in its three callers had the vector's insert
    // at the end called, not inlined, for every primitive.
    [[gnu::noinline]] void enlist(ImagePrimitive* p, int k, int f);
    // A flat quad held for its neighbour to join (first_row f), or joined to
    // the one held; false, and nothing done, for one of another class or
    // within a pass. Out of line, as the paths below: inline, its paths had
    // every primitive added pay for their registers.
    [[gnu::noinline]] bool hold_flat_quad(ImagePrimitive* p, int f);
    // The held quad or polygon listed (before anything added after it).
    [[gnu::noinline]] void list_held();
    // add_primitive's rare paths, out of line: inline, every quad added paid
    // for the registers they need.
    [[gnu::noinline]] void insert_in_walk(const Entry& e);
    [[gnu::noinline]] void add_in_new_block(const Entry& e);
    void note_added(int first_row) {
        added_lo_ = std::min(added_lo_, first_row);
        added_hi_ = std::max(added_hi_, first_row);
    }
    // Orders the waiting and the added ones into pending_ by first row and key.
    void sort_pending();
    double key_after(double k) const;

    // Sorted by key; during a pass, the ones before walk_next_ are spent
    // copies (their keys no greater than the one being visited). Once a pass
    // has run, kEndMarks marks of infinite key and no scanner follow them, so
    // that the walk's step needs no test for the end, neither to merge nor
    // to look two ahead.
    std::vector<Entry> started_;
    static constexpr size_t kEndMarks = 2;
    static Entry end_mark();
    // Where a pass writes the ones it keeps, sized for all it may keep
    // before it starts; slots past the kept count are spent.
    std::vector<Entry> next_;
    // Waiting primitives from pending_next_ on, sorted by first row and key.
    std::vector<Entry> pending_;
    size_t pending_next_ = 0;
    // Added since the last sort, in blocks each as large as all before it:
    // tens of thousands of quads come before the first row, and a growing
    // array would copy them over and over.
    std::vector<std::vector<Entry>> added_;
    size_t added_count_ = 0;
    // The added ones' least and greatest first rows, and whether any was
    // keyed by an insertion (else their keys rise as they came): noted as
    // they come, for the sort, which had a pass over them of its own for it.
    int added_lo_ = std::numeric_limits<int>::max();
    int added_hi_ = std::numeric_limits<int>::min();
    bool added_inserted_ = false;
    double last_key_ = 0.0;
    double insert_key_ = 0.0;
    bool have_insert_ = false;
    const Entry* walk_next_ = nullptr;  // the pass's next started one
    bool lists_moved_ = false;          // an insertion moved the pass's arrays
    bool in_walk_ = false;
    struct Flags {
        bool idle = true;  // started_, pending_ and added_ hold none
        bool plain = false;
    } flags_;
    static_assert(sizeof(Flags) == 2);
    SlotPool::Handle piece_pool_;
    SlotPool::Handle scanner_pools_[kScannerPools];
    // The last flat quad added, or the polygon it and those after it were
    // joined into, until one that does not join comes or the lists are read;
    // held_first_row_ is the quad's.
    bool join_flat_quads_ = false;
    ImagePrimitive* held_ = nullptr;
    bool held_polygon_ = false;
    int held_first_row_ = 0;
    SlotPool::Handle polygon_pool_;
};
