/*
 * Gives access to the tone levels of a clamped grey layer and draws one level through the regions
 * of a fill layer. The small methods forward to source_ and answer -1 or null when there is none.
 * render_tones does the real work: for each row the sink asks for, it walks the packets of the
 * level row, finds the fill region and mask state under each stretch with region_under, and hands
 * the stretch to the sink's callbacks. Asking for a level may read or compute it first.
 */
#include "GrayscaleHandle.h"

#include <algorithm>

#include "ClampedGreyLayer.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawSpanSink.h"
#include "GrayscaleLayer.h"
#include "GrayscalePyramid.h"
#include "QORString.h"
#include "RunLengthRow.h"

namespace {
constexpr int kRegUnder = 6;
constexpr int kNoRegion = 0xffff;
constexpr int kUnbounded = 99999;
constexpr int kOutsideFill = 34463;

// The packet of a level row that holds pixel x: walked forward only, as x
// only grows along a row.
class PacketWalk {
public:
    // start_ is the pixel at which the current packet begins. last and tone read the packet under
    // p_, so they may be used only after seek has returned true.
    explicit PacketWalk(const RunLengthRow& row) : p_(row.bytes()), end_(row.bytes() + row.length()) {}
    // False when x lies past the row's packets.
    bool seek(int x) {
        while (p_ && p_ < end_) {
            const int n = run_length_packet_count(p_);
            if (x < start_ + n) return true;
            start_ += n;
            p_ += run_length_packet_bytes(p_);
        }
        return false;
    }
    int first() const { return start_; }
    int last() const { return start_ + run_length_packet_count(p_) - 1; }
    bool background() const { return (p_[0] & 0xC0) == 0x80; }
    bool literal() const { return (p_[0] & 0xC0) == 0x00; }
    // The tone of a repeated packet, or of pixel x of a literal one.
    const unsigned char* tone(int x) const {
        // A literal packet stores one tone per pixel after its header byte; a repeated one holds a
        // single tone, after one byte or two depending on the top bit.
        if (literal()) return p_ + 1 + (x - start_);
        return p_ + ((p_[0] & 0x80) ? 2 : 1);
    }

private:
    const unsigned char* p_;
    const unsigned char* end_;
    int start_ = 0;
};

struct Under {
    int count;
    int region;  // -1 for none
    bool masked; // the mask is set at the last segment examined
};

// The region under level pixel x of level row y: the block of full-resolution
// pixels it covers is walked row by row in segments on which both the fill
// run and the mask run stay the same.
Under region_under(const DrawFillRLERunArray& fill, const DrawOneBitRLERunArray& mask, int x, int y, int shift) {
    // For x 2 and shift 2 the block covers full columns 8 to 11, cut at the fill's last column.
    const int s = 1 << shift;
    const int h = x * s;
    const int right = std::min(h + s - 1, fill.inq_width() - 1);
    const int top = y * s;
    const int bottom = std::min(top + s - 1, fill.inq_height() - 1);
    if (top > bottom) return {kOutsideFill, -1, false};
    int n = kUnbounded;
    Under last{0, -1, false};
    for (int row = top; row <= bottom; ++row) {
        DrawRLERunRow* f = fill.row(row);
        DrawOneBitRLERunRow* m = mask.line_row(row);
        bool stop = false;
        // The search ends at the first segment that has both a region and the mask. Failing that,
        // a row whose last segment has a region settles the answer; otherwise the next row is
        // tried.
        for (int px = h; px <= right;) {
            const RLERunCursor& fc = f->seek(px);
            int q = fc.last_x;
            const int region = fc.value == kNoRegion ? -1 : fc.value;
            bool set = false;
            // Past the mask's width, or where it has no row, the mask counts as unset.
            if (m && px < m->width()) {
                const RLERunCursor& mc = m->seek(px);
                set = mc.value != 0;
                q = std::min<int>(q, mc.last_x);
            }
            last.region = region;
            last.masked = set;
            // The count says how many level pixels share the answer. With h 8, shift 2 and a run
            // ending at 17, a region counts (17 + 4 - 8) >> 2 = 3, the pixels starting at 8, 12
            // and 16. No region counts (18 - 8) >> 2 = 2, only the pixels wholly inside the run.
            if (region < 0) {
                n = std::min(n, (q + 1 - h) >> shift);
            } else {
                n = (q + s - h) >> shift;
                if (set) {
                    stop = true;
                    break;
                }
            }
            px = q + 1;
        }
        if (stop || last.region >= 0) break;
    }
    // At least one pixel, or render_tones would never move on.
    last.count = std::max(n, 1);
    return last;
}
}  // namespace

GrayscaleHandle::GrayscaleHandle(const QORString& path, ProviderEntry* entry, const AlignInfo* align,
                                 const UCharLookUpTable* default_table, int first_level, QORStreamErrManager* errors,
                                 const IntRect* region, unsigned char outside)
    : source_(std::make_unique<ClampedGreyLayer>(path, entry, default_table, align, region, first_level, errors,
                                                 outside)) {}

GrayscaleHandle::GrayscaleHandle(const GrayscaleLayer& image, ProviderEntry* entry)
    : source_(std::make_unique<ClampedGreyLayer>(image, entry)), built_in_memory_(true) {}

GrayscaleHandle::GrayscaleHandle(ScanRecord& scan, ProviderEntry* entry, const UCharLookUpTable& table)
    : source_(std::make_unique<ClampedGreyLayer>(scan, entry, table)), built_in_memory_(true) {}

GrayscaleHandle::~GrayscaleHandle() = default;

int GrayscaleHandle::inq_width() const { return source_ ? source_->pyramid().width() : -1; }
int GrayscaleHandle::inq_height() const { return source_ ? source_->pyramid().height() : -1; }
const UCharLookUpTable* GrayscaleHandle::clamps() const { return source_ ? &source_->clamps() : nullptr; }

int GrayscaleHandle::best_loaded_level(int level) const {
    return source_ ? source_->pyramid().best_loaded_level(level) : -1;
}

int GrayscaleHandle::load_level(int level, QORStreamErrManager* errors) {
    return source_ ? source_->pyramid().load_level(level, errors) : -1;
}

GrayscaleLayer* GrayscaleHandle::level(int level) { return source_ ? source_->pyramid().level(level) : nullptr; }

// The table points into the level's rows, so it must not be used after the levels are unloaded.
const GrayRowTable* GrayscaleHandle::level_rows(int level) {
    GrayscaleLayer* l = this->level(level);
    return l ? &l->row_table() : nullptr;
}

void GrayscaleHandle::unload_levels() {
    if (source_) source_->pyramid().unload_levels();
    built_in_memory_ = false;
}

const AlignInfo* GrayscaleHandle::align_info() const { return source_ ? source_->pyramid().align_info() : nullptr; }

void GrayscaleHandle::relocate(const QORString& path) {
    if (source_) source_->pyramid().relocate(path);
}

void GrayscaleHandle::set_provider_entry(ProviderEntry* entry) {
    if (source_) source_->set_provider_entry(entry);
}

void GrayscaleHandle::render_tones(DrawSpanSink& sink, const DrawFillRLERunArray& fill, int level,
                                   const DrawOneBitRLERunArray& mask, bool only_reg_under) {
    // The pyramid answers a level beyond its coarsest with the coarsest; the
    // tones of that one would be drawn at the wrong scale.
    if (!source_ || level < 0 || level >= source_->pyramid().level_count() || level > 15) return;
    GrayscaleLayer* l = this->level(level);
    if (!l) return;
    const unsigned char* table = sink.tone_table;
    const int c0 = sink.clip_min_x();
    const int c1 = std::min(sink.clip_max_x(), l->width());
    for (std::uint16_t y = sink.first_row(); y != DrawSpanSink::kNoRow && y < l->height(); y = sink.next_row()) {
        PacketWalk walk(l->row(y));
        for (int x = std::max(c0, 0); x <= c1 - 1;) {
            if (!walk.seek(x)) break;
            const int e = walk.last();
            if (walk.background()) {
                x = e + 1;
                continue;
            }
            const Under u = region_under(fill, mask, x, y, level);
            // The stretch ends where the region answer, the packet or the clip ends, whichever is
            // first: x 10 with count 5, a packet ending at 12 and c1 40 gives x1 12.
            const int x1 = std::min({x + u.count - 1, e, c1 - 1});
            if (u.region >= 0 && u.masked) {
                const int k = fill.colour_of(u.region);
                // A call draws either the regions of colour 6 or all the others; it takes two
                // calls, one with each flag value, to cover both.
                if ((k == kRegUnder) == only_reg_under) {
                    const RegionSet& links = fill.links_of(u.region);
                    if (walk.literal()) {
                        // A literal stretch passes its raw tones and the table to the callback,
                        // while a repeated tone is looked up here first.
                        if (sink.tone_literal_span)
                            sink.tone_literal_span(sink.user, sink, y, x, x1, walk.tone(x), table, u.region, k, links);
                    } else if (sink.tone_span) {
                        const unsigned char t = *walk.tone(x);
                        sink.tone_span(sink.user, sink, y, x, x1, table ? table[t] : t, u.region, k, links);
                    }
                }
            }
            x = x1 + 1;
        }
    }
}
