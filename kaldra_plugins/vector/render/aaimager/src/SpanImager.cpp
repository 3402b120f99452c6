/*
 * Draws quads and filled outlines without anti-aliasing: a row's spans run between the rounded
 * columns where edges cross the row's centre line. make_scanner gives a primitive its scanner, and
 * a scanner's step emits the current row's spans and moves its edges on by one row, so rows must
 * be stepped in order. The spans come back to SpanImager's span methods, which clip them to the
 * image and composite them into output_row_, set by render_row. Except in composite_row_span,
 * matte_row decides there whether the current matte hides, masks or ignores the span.
 */
#include "SpanImager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CellGeometry.h"
#include "EdgeClip.h"
#include "PixelRows.h"
#include "FillOutlinePrimitive.h"
#include "ImageQuadPrimitive.h"
#include "QuadPrimitive.h"
#include "RowSort.h"
#include "StraightRows.h"

namespace {
// The negated comparison also catches NaN, which fails any comparison and so ends at the low
// limit. Both limits fit an int.
int round_half(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return round_fixed(v);
}

// Colour and opacity as doubles, so that the per-row increments add up without rounding; colour()
// converts at the point of drawing.
struct Shade {
    double r = 0, g = 0, b = 0, a = 0;
    Shade operator+(const Shade& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Shade operator-(const Shade& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Shade operator*(double k) const { return {r * k, g * k, b * k, a * k}; }
    RGBAPixel16 colour() const { return RGBAPixel16::from_doubles(r, g, b, a); }
};

// Walks a quad's two sides down from its top corner, one chain per side, and fills the columns
// between them on each row. The chains hold their values at the current row's centre line, and
// step leaves them ready for the next row.
class SpanQuadScanner : public Scanner, public Pooled {
public:
    SpanQuadScanner(SpanImager& imager, QuadPrimitive& q)
        : imager_(imager), matte_(q.matte), invert_(q.invert != 0), flat_quad_(q.kind() == kFlatQuad), top_(q.top), q_(q),
          image_(q.kind() == kImageQuad ? dynamic_cast<ImageQuadPrimitive*>(&q) : nullptr) {
        constexpr double lim = 1 << 20;
        for (int i = 0; i < 4; ++i) {
            c_[i].x = std::clamp(q.corner[i].x, -lim, lim);
            c_[i].y = std::clamp(q.corner[i].y, -lim, lim);
            s_[i] = {q.colour[i].red, q.colour[i].green, q.colour[i].blue, q.opacity[i].opacity};
        }
        flat_ = s_[0].colour();
    }

    bool step() override {
        imager_.set_matte(matte_, invert_);
        const int r = imager_.current_row();
        if (first_) {
            // The top corner's y rounds to the first row whose centre it reaches: 2.4 gives row 2
            // (centre 2.5), 2.6 gives row 3. Until then the scanner stays alive and draws nothing.
            if (r < round_half(c_[top_].y)) return true;
            first_ = false;
            for (int k = 0; k < 2; ++k) {
                chain_[k].start = top_;
                chain_[k].end = next(k, top_);
                if (!settle(k, r + 0.5)) return false;
            }
        }
        emit(r);
        // A flat quad's rows read only the chains' x.
        for (int k = 0; k < 2; ++k) {
            chain_[k].x += chain_[k].dx;
            if (!flat_quad_) {
                Ramp& ra = ramp_[k];
                ra.shade = ra.shade + ra.dshade;
                if (image_) ra.pos += ra.dpos;
            }
            // The next row's centre is r + 1.5. If it lies past the edge's end, settle replaces
            // the x just stepped with one computed on the new edge. A false here ends the quad
            // after row r has been drawn.
            if (!settle(k, r + 1.5)) return false;
        }
        return true;
    }

private:
    // A chain's place, read every row; its shade and image position, only by
    // shaded and image quads, are kept apart so that a flat quad's rows touch less.
    struct Chain {
        double x = 0, dx = 0;
        int start = 0, end = 0;
    };
    struct Ramp {
        Shade shade, dshade;
        Vector2 pos, dpos;  // image position (kind 5)
    };
    struct Point {
        double x, y;
    };
    // Chain 0 goes through the corners backwards, chain 1 forwards: from top corner 0 they visit
    // 3, 2, 1 and 1, 2, 3. Adding 3 stands for subtracting 1 without a negative remainder.
    static int next(int k, int i) { return k == 0 ? (i + 3) % 4 : (i + 1) % 4; }

    // Moves chain k on while the centre line lies below its edge's end, then
    // sets its values there; false when the boundary ends or turns upwards.
    bool settle(int k, double centre) {
        Chain& ch = chain_[k];
        bool moved = false;
        // A loop, since several short edges can end between two centre lines. Coming back to top_
        // means the whole boundary has been walked, which also bounds the loop.
        while (centre > c_[ch.end].y) {
            const int s = ch.end, e = next(k, ch.end);
            if (c_[e].y < c_[s].y || e == top_) return false;
            ch.start = s;
            ch.end = e;
            moved = true;
        }
        // Before set_ is true neither chain has values, so the first settle of each must run setup
        // even if it stays on its first edge.
        if (moved || !set_) setup(k, centre);
        return true;
    }

    void setup(int k, double centre) {
        Chain& ch = chain_[k];
        const Point &p = c_[ch.start], &q = c_[ch.end];
        const double h = q.y - p.y;
        // The values are interpolated at the centre line, not at the corner. From (10, 2) to (20,
        // 7) with centre 4.5, h is 5 and t is 0.5, so x is 15 and dx is 2. A level edge has no
        // slope: it keeps its start corner's values and dx 0.
        const double t = h > 1e-12 ? (centre - p.y) / h : 0.0;
        ch.x = p.x + (q.x - p.x) * t;
        ch.dx = h > 1e-12 ? (q.x - p.x) / h : 0.0;
        Ramp& ra = ramp_[k];
        ra.shade = s_[ch.start] + (s_[ch.end] - s_[ch.start]) * t;
        ra.dshade = h > 1e-12 ? (s_[ch.end] - s_[ch.start]) * (1.0 / h) : Shade{};
        if (image_) {
            const Vector2 &a = image_->image_position[ch.start], &b = image_->image_position[ch.end];
            if (h < 1e-6) {
                ra.pos = a;
                ra.dpos = b - a;
            } else {
                ra.pos = a + (b - a) * t;
                ra.dpos = (b - a) / h;
            }
        }
        // Chain 0 is set up first, so the flag may rise only with chain 1; raised earlier, it
        // would leave chain 1 without values.
        if (k == 1) set_ = true;
    }

    void emit(int) {
        const int w = imager_.width();
        // The span is half open: sides at 2.3 and 5.6 round to 2 and 6 and fill columns 2 to 5.
        // Neighbouring quads with a common side therefore neither overlap nor leave a gap along
        // it. Sides that have crossed over give an empty span.
        const int x0 = round_half(chain_[0].x), x1 = round_half(chain_[1].x);
        const int s = std::max(x0, 0), e = std::min(x1, w);
        if (e <= s) return;
        if (flat_quad_) {
            imager_.fill_span(s, e, flat_);
            return;
        }
        const double span = chain_[1].x - chain_[0].x;
        if (q_.kind() == kImageQuad) {
            emit_image(s, e, x0, span);
            return;
        }
        const Shade step = std::fabs(span) > 1e-12 ? (ramp_[1].shade - ramp_[0].shade) * (1.0 / span) : Shade{};
        // Two corrections bring the left side's shade to column s: from the exact side to its
        // rounded column, then over the columns clipped off. With the side at -3.4, x0 is -3 and s
        // is 0, so the shade moves 0.4 + 3 = 3.4 steps.
        const Shade start = ramp_[0].shade + step * (x0 - chain_[0].x) + step * (s - x0);
        const Shade end = start + step * (e - s);
        RGBARamp16 ramp(start.colour(), end.colour(), e - s);
        imager_.ramp_span(s, e, ramp);
    }

    // The image source's samples for columns s..e-1, scaled by the opacity
    // and composited as a premultiplied row.
    void emit_image(int s, int e, int x0, double span) {
        if (!image_ || !image_->source) return;
        const bool sixteen = imager_.sixteen_bit();
        // Opacity 1 in fixed point, matching the shifts by 16 or 8 below. For 8-bit samples an
        // opacity of 0.5 gives m = 128, and a sample of 200 becomes (128 * 200) >> 8 = 100. At
        // full opacity the scaling loop is skipped.
        const uint32_t full = sixteen ? 65536 : 256;
        const long m = std::lround(image_->image_opacity * full);
        if (m <= 0) return;
        const Vector2 step = std::fabs(span) > 1e-12 ? (ramp_[1].pos - ramp_[0].pos) / span : Vector2(0, 0);
        const Vector2 start = ramp_[0].pos + step * (x0 - chain_[0].x) + step * static_cast<double>(s - x0);
        // The row is made when first needed and kept for later rows. The source writes through a
        // view of columns s to e - 1, so its samples already lie at their output columns in row_.
        if (!row_) row_ = imager_.make_row(0);
        std::unique_ptr<QORPixelRow> span_row(row_ ? new_pixelrow_span(*row_, uint32_t(s), uint32_t(e)) : nullptr);
        if (!span_row || !image_->source->fill_row(*span_row, start, step, 0)) return;
        if (m < static_cast<long>(full)) {
            // k is below 65536 here, so its product with a 16-bit sample still fits 32 unsigned
            // bits. Alpha is scaled along with the colours, as a premultiplied row needs.
            const uint32_t k = static_cast<uint32_t>(m);
            for (int x = s; x < e; ++x) {
                unsigned char* p = row_->pixel(uint32_t(x));
                for (int c = 0; c < 4; ++c) {
                    if (sixteen) {
                        uint16_t* q = reinterpret_cast<uint16_t*>(p) + c;
                        *q = static_cast<uint16_t>((k * *q) >> 16);
                    } else {
                        p[c] = static_cast<unsigned char>((k * p[c]) >> 8);
                    }
                }
            }
        }
        row_->set_premultiplied(true);
        imager_.image_row_span(s, e, *row_);
    }

    // What each row reads first, together.
    SpanImager& imager_;
    const ImagerMatte* matte_;
    bool invert_, flat_quad_;
    bool first_ = true;
    bool set_ = false;
    int top_;
    Chain chain_[2];
    Point c_[4];
    RGBAPixel16 flat_;
    QuadPrimitive& q_;
    ImageQuadPrimitive* image_;
    std::unique_ptr<QORPixelRow> row_;
    Shade s_[4];
    Ramp ramp_[2];
};

// Fills an outline of one or more sub-outlines with an edge table. The constructor stores the
// clipped edges in 1/256 pixel units, sorted by joining row. Each step moves the joining edges to
// the active list, records where active edges cross the centre line, and fills between the sorted
// crossings.
class SpanFillScanner : public Scanner {
public:
    SpanFillScanner(SpanImager& imager, FillOutlinePrimitive& p) : imager_(imager), p_(p) {
        const double lim = 1e8;
        // The clamp comes before the conversion because a double outside int range has no defined
        // int value.
        auto fl = [&](double v) { return static_cast<int>(std::floor(std::clamp(v, -lim, lim))); };
        top_ = std::max(fl(p.bounds.min_y()), 0);
        bottom_ = std::min(fl(p.bounds.max_y()) + 1, imager.height() - 1);
        const ClipBox box{-16.0, -16.0, imager.width() + 16.0, imager.height() + 16.0};
        for (size_t s = 0; s < p.subs.size(); ++s) {
            Sub sub;
            sub.composition = p.subs[s].composition;
            sub.invert = p.subs[s].invert;
            sub.non_zero = p.subs[s].fill_rule == 1;
            subs_.push_back(sub);
            for (const auto& piece : p.subs[s].pieces)
                for (size_t i = 1; i < piece.size(); ++i)
                    clip_piece(box, piece[i - 1].x, piece[i - 1].y, piece[i].x, piece[i].y,
                               [&](double ax, double ay, double bx, double by) { add(ax, ay, bx, by, static_cast<int>(s)); });
        }
        // step takes edges with one forward-moving index, which works only while joins ascends.
        sort_by_row(edges_, 0, top_, bottom_, [](const Edge& e) { return e.joins; });
        colour_ = colour16_of(p.colour, p.opacity);
    }

    bool step() override {
        imager_.set_matte(p_.matte, p_.invert != 0);
        const int r = imager_.current_row();
        if (bottom_ < top_ || r > bottom_) return false;
        // Edges whose first row was never stepped start nowhere.
        while (next_edge_ < edges_.size() && edges_[next_edge_].joins < r) ++next_edge_;
        // A joining edge is set up at its joining row; one crossing no row's
        // centre is never active.
        for (; next_edge_ < edges_.size() && edges_[next_edge_].joins == r; ++next_edge_) {
            const Edge& e = edges_[next_edge_];
            Active a;
            // An edge crosses the rows whose centres lie after y0 and up to y1. From y = 2.25
            // (576) to 4.75 (1216) first is 2 and end is 5: rows 2, 3 and 4. A vertex exactly on a
            // centre belongs to the edge ending there and not to the one starting there, so a path
            // running through it is counted once.
            a.first = (e.y0 + 128) >> 8;
            a.end = (e.y1 + 128) >> 8;
            if (a.first == a.end) continue;
            const double h = (e.y1 - e.y0) / 256.0;
            a.dx = h > 0 ? (e.x1 - e.x0) / 256.0 / h : 0.0;
            // x is taken at the joining row's centre even when the edge starts below it. An edge
            // from y = 2.9 joins at row 2 but has first = 3: its x is extended back to 2.5, and
            // one addition of dx makes it right for 3.5.
            a.x = e.x0 / 256.0 + (r + 0.5 - e.y0 / 256.0) * a.dx;
            a.sub = e.sub;
            a.direction = e.direction;
            active_.push_back(a);
        }
        crossings_.clear();
        for (Sub& s : subs_) s.count = 0;
        size_t kept = 0;
        for (size_t i = 0, n = active_.size(); i < n; ++i) {
            Active& e = active_[i];
            if (r >= e.end) continue;  // finished
            // The crossing uses x before it is advanced, and an edge that has joined but not
            // reached its first row is advanced without crossing. Edges still running are packed
            // to the front in their old order.
            if (r >= e.first) cross(e.sub, round_half(e.x), e.direction);
            e.x += e.dx;
            if (kept != i) active_[kept] = e;
            ++kept;
        }
        active_.resize(kept);
        render();
        return r < bottom_;
    }

private:
    // joins: the row it joins the active edges; first..end-1: the rows it crosses.
    // Sizes of powers of two: the vectors' sizes are taken every row.
    struct Edge {
        int x0, y0, x1, y1, direction, sub;
        int joins, unused;
    };
    // An edge from its joining row: x at the current row's centre line.
    struct Active {
        double x, dx;
        int first, end, sub, direction;
    };
    // One sub-outline's rule and its running count at the current column: a winding number when
    // non_zero, otherwise a parity of 0 or 1.
    struct Sub {
        int composition = 0;
        bool invert = false;
        bool non_zero = false;
        int count = 0;
    };
    struct Crossing {
        int x, sub, direction, unused;
    };

    void add(double ax, double ay, double bx, double by, int sub) {
        if (bottom_ < top_) return;
        Edge e{};
        // Clipped to the image's neighbourhood: inside int range.
        int x0 = round_fixed(ax * 256), y0 = round_fixed(ay * 256);
        int x1 = round_fixed(bx * 256), y1 = round_fixed(by * 256);
        // Edges are stored downwards; direction remembers the way they ran, which the winding
        // count needs.
        e.direction = y1 > y0 ? 1 : -1;
        if (e.direction < 0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        e.x0 = x0; e.y0 = y0; e.x1 = x1; e.y1 = y1; e.sub = sub;
        // An edge starting 240/256 or more into a row joins at the next one. That is never later
        // than the first row whose centre it crosses, since that row moves on from 128/256
        // already.
        int f = ((y0 - 240) >> 8) + 1;
        const int l = (y1 - 16) >> 8;
        if (l < top_ || f > bottom_) return;
        if (f < top_) {
            const int yt = top_ * 256;
            // The part above top_ is cut off by moving the start along the slope. The product is
            // taken in double, as it could exceed an int.
            if (e.y1 != e.y0) e.x0 = round_fixed(e.x0 + double(e.x1 - e.x0) * (yt - e.y0) / (e.y1 - e.y0));
            e.y0 = yt;
            f = top_;
        }
        e.joins = f;
        edges_.push_back(e);
    }

    void apply(int sub, int direction) {
        Sub& s = subs_[static_cast<size_t>(sub)];
        // The mask keeps the parity at 0 or 1 for either direction: (0 - 1) & 1 is 1.
        s.count = s.non_zero ? s.count + direction : (s.count + direction) & 1;
    }

    // Kept sorted by x, a new crossing before those at the same x.
    void cross(int sub, int x, int direction) {
        // A crossing right of the image changes no visible column and is dropped. One left of it
        // decides whether column 0 starts inside, so it goes straight into the count.
        if (x >= imager_.width()) return;
        if (x < 0) {
            apply(sub, direction);
            return;
        }
        size_t j = crossings_.size();
        crossings_.push_back(Crossing{x, sub, direction, 0});
        Crossing* const c = crossings_.data();
        for (; j > 0 && c[j - 1].x >= x; --j) c[j] = c[j - 1];
        c[j] = Crossing{x, sub, direction, 0};
    }

    bool inside() const {
        bool v = false;
        for (const Sub& s : subs_) {
            // Inversion acts on the sub-outline before it is combined, so an inverted one with
            // count 0 is inside, even on a row with no crossings.
            const bool b = (s.count != 0) != s.invert;
            switch (s.composition) {
                case 0: v = v != b; break;
                case 1: v = v || b; break;
                case 2: v = v && b; break;
                default: break;
            }
        }
        return v;
    }

    void render() {
        if (subs_.size() == 1) return render_one();
        const int w = imager_.width();
        int from = 0;
        bool in = inside();
        size_t i = 0;
        while (i < crossings_.size()) {
            const int x = crossings_[i].x;
            if (in) imager_.fill_span(from, x, colour_);
            // Crossings at one column are all applied before inside is asked again, so their order
            // among themselves does not matter. For one plain sub-outline, crossings at 3 and 7
            // fill columns 3 to 6.
            while (i < crossings_.size() && crossings_[i].x == x) {
                apply(crossings_[i].sub, crossings_[i].direction);
                ++i;
            }
            in = inside();
            from = x;
        }
        // Still inside after the last crossing, as with an inverted fill or an edge dropped right
        // of the image: the fill runs to the image's right side.
        if (in) imager_.fill_span(from, w, colour_);
    }

    // render for one sub-outline (most fills): its count in a register, and
    // whether a count is inside without the composition walk.
    void render_one() {
        const Sub& s = subs_[0];
        // The composition starts from outside: only a union or a difference with it lets it in.
        if (s.composition != 0 && s.composition != 1) return;
        const bool non_zero = s.non_zero, invert = s.invert;
        const int w = imager_.width();
        // The count starts from the crossings left of the image. It is not written back, as step
        // clears the counts for the next row.
        int count = s.count, from = 0;
        bool in = (count != 0) != invert;
        const Crossing* c = crossings_.data();
        const Crossing* const end = c + crossings_.size();
        while (c != end) {
            const int x = c->x;
            if (in) imager_.fill_span(from, x, colour_);
            do {
                count = non_zero ? count + c->direction : (count + c->direction) & 1;
                ++c;
            } while (c != end && c->x == x);
            in = (count != 0) != invert;
            from = x;
        }
        if (in) imager_.fill_span(from, w, colour_);
    }

    SpanImager& imager_;
    FillOutlinePrimitive& p_;
    int top_ = 0, bottom_ = -1;
    // The edge table, sorted by joining row; next_edge_ is the first not yet joined.
    std::vector<Edge> edges_;
    size_t next_edge_ = 0;
    std::vector<Active> active_;
    std::vector<Sub> subs_;
    std::vector<Crossing> crossings_;
    RGBAPixel16 colour_;
};
}  // namespace

// Scanners hold a reference to this imager, so the primitives owning them are cleared while it is
// still whole.
SpanImager::~SpanImager() { clear_primitives(); }

// True means the primitive can be stepped row by row, through a scanner made here or, for
// kExternalScanner, by itself. Other kinds are asked to decompose into this imager and get no
// scanner of their own.
bool SpanImager::make_scanner(ImagePrimitive& p) {
    switch (p.kind()) {
        case kFlatQuad:
        case kShadedQuad:
        case kImageQuad:
            if (auto* q = dynamic_cast<QuadPrimitive*>(&p)) {
                // Strokes and thin shapes make them by the thousand: from a pool, not the heap.
                p.scanner.reset(new (scanner_pool(sizeof(SpanQuadScanner))) SpanQuadScanner(*this, *q));
                return p.scanner != nullptr;
            }
            return false;
        case kFillOutline:
            if (auto* f = dynamic_cast<FillOutlinePrimitive*>(&p)) {
                p.scanner = std::make_unique<SpanFillScanner>(*this, *f);
                return true;
            }
            return false;
        case kExternalScanner:
            return true;
        default:
            p.decompose(*this);
            return false;
    }
}

bool SpanImager::render_row(QORPixelRow& row) {
    output_row_ = &row;
    // A direct pointer to the pixels, set when a type 3 row covers the full image width and null
    // otherwise. It is refreshed for each row, since the output row can change.
    straight8_ = row.row_type() == 3 && width() > 0 && static_cast<int>(row.width()) >= width() ? row.pixel(0) : nullptr;
    if (row_ == 0) make_early_scanners();
    bool stepped = false;
    if (!stop_requested()) stepped = walk_row();
    // The row number advances even when a stop request skipped the drawing.
    ++row_;
    return stepped;
}

// False means the span is hidden on this row. True with a null row means it is drawn unmasked, and
// true with a row means it is masked by that row.
bool SpanImager::matte_row(const QORPixelRow*& row) {
    row = nullptr;
    if (!matte_) return true;
    row = matte_->matte_row(row_);
    // A missing matte row counts as empty: it hides everything, or nothing when the matte is
    // inverted.
    if (!row) return !matte_invert_;
    // The row operations take a matte of the output's own depth.
    const bool out16 = output_row_->bytes_per_sample() == 2, m16 = row->row_type() != 0;
    if (out16 == m16) return true;
    const uint32_t n = row->width();
    // The converted row is kept and remade only when its width or depth no longer fits.
    if (!matte_scratch_ || matte_scratch_->width() != n || matte_scratch_->bytes_per_sample() != (out16 ? 2 : 1))
        matte_scratch_.reset(new_pixelrow(out16 ? 2 : 1, 1, n, nullptr));
    if (!matte_scratch_) return false;
    // Multiplying by 257 takes 255 to 65535 exactly, and the shift by 8 reverses it: 200 becomes
    // 51400 and back to 200.
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char* p = row->pixel(i);
        if (out16)
            *reinterpret_cast<uint16_t*>(matte_scratch_->pixel(i)) = static_cast<uint16_t>(p[0] * 257);
        else
            matte_scratch_->pixel(i)[0] = static_cast<unsigned char>(*reinterpret_cast<const uint16_t*>(p) >> 8);
    }
    row = matte_scratch_.get();
    return true;
}

void SpanImager::fill_span_general(int start, int end, const RGBAPixel16& colour) {
    if (!output_row_) return;
    start = std::max(start, 0);
    end = std::min(end, width());
    if (end <= start) return;
    const QORPixelRow* m;
    if (!matte_row(m)) return;
    if (m)
        output_row_->composite_masked(uint32_t(start), uint32_t(end), colour, *m, matte_invert_);
    else if (output_row_->row_type() == 3 && static_cast<int>(output_row_->width()) >= end)
        composite_straight8(output_row_->pixel(0), start, end, colour);
    else
        output_row_->composite(uint32_t(start), uint32_t(end), colour);
}

// The ramp is built for its own number of columns, so SpanQuadScanner clips the span before making
// it, and the limits here then change nothing.
void SpanImager::ramp_span(int start, int end, RGBARamp16& ramp) {
    if (!output_row_) return;
    start = std::max(start, 0);
    end = std::min(end, width());
    if (end <= start) return;
    const QORPixelRow* m;
    if (!matte_row(m)) return;
    if (m)
        output_row_->composite_masked(uint32_t(start), uint32_t(end), ramp, *m, matte_invert_);
    else
        output_row_->composite(uint32_t(start), uint32_t(end), ramp);
}

// The source is indexed by output column: column x of source lands on column x of the output row,
// with no offset.
void SpanImager::image_row_span(int start, int end, QORPixelRow& source) {
    if (!output_row_) return;
    start = std::max(start, 0);
    end = std::min(end, width());
    if (end <= start) return;
    const QORPixelRow* m;
    if (!matte_row(m)) return;
    if (m)
        output_row_->composite_masked(uint32_t(start), uint32_t(end), source, *m, matte_invert_);
    else
        output_row_->composite(uint32_t(start), uint32_t(end), source);
}

// The matte plays no part here. Mode 0 is plain compositing; other modes go to the row's blend.
void SpanImager::composite_row_span(int start, int end, QORPixelRow& source, int mode) {
    if (!output_row_) return;
    start = std::max(start, 0);
    end = std::min(end, width());
    if (end <= start) return;
    if (mode == 0)
        output_row_->composite(uint32_t(start), uint32_t(end), source);
    else
        output_row_->blend(uint32_t(start), uint32_t(end), source, mode, 1.0);
}
