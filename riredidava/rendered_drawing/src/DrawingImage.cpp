/*
 * Turns a drawing's region rows and gray rows into run-length layers for the pixel engine and
 * draws the enabled ones as one picture. The constructor encodes the layers, paint at index 0 and
 * lines from 1, while their colours gather in the paint and line pools. bind_colour_tables then
 * closes the pools and copies the finished tables into the layers, so it must run before drawing
 * can show the colours. Simple placements go layer by layer; reductions, and slanted placements of
 * several layers, go through temporary pixels first. The lock is recursive because these calls
 * nest.
 */
#include "DrawingImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ColourIndexSet.h"
#include "ColourTablePool.h"
#include "DGBitmap.h"
#include "DGImage.h"
#include "DrawRegionLColourMap.h"
#include "DrawingImageSource.h"
#include "DrawingRenderer.h"
#include "GrayscaleLayer.h"
#include "Matrix.h"
#include "PaletteLookupTable.h"
#include "ProgramError.h"
#include "RegionLayer.h"

namespace {
constexpr const char* kSource = "\\riredidava\\rendered_drawing\\src\\DrawingImage";
constexpr std::size_t kMinBuffer = 40960;
constexpr std::size_t kMaxBuffer = 4194304;
constexpr std::size_t kSlack = 4096;
// A line word has twelve bits for its length, so longer runs are split: 5000 pixels become runs of
// 4095 and 905.
constexpr int kMaxRun = 4095;
constexpr std::uint16_t kNoRegion = 0xFFFF;
constexpr int kStripBytes = 131072;
constexpr int kBandBytes = 262144;

// Blocks from this function are later passed to realloc and free, so a replacement must return
// memory that those two accept.
std::atomic<DrawingImage::Allocator> g_allocator{&std::malloc};

void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

bool is_rgba8(int type) { return type == DG_RGBA8 || type == 100; }

// A growing byte buffer of 32-bit words; a failed growth marks it broken.
class WordBuffer {
public:
    ~WordBuffer() { std::free(data_); }
    // The first allocation: halved on failure down to the smallest size.
    bool allocate(std::size_t size) {
        for (;;) {
            data_ = static_cast<std::uint8_t*>(g_allocator.load()(size));
            if (data_) {
                capacity_ = size;
                return true;
            }
            if (size <= kMinBuffer) return false;
            program_error_stream(kSource, __LINE__)
                << "Out of memory: couldn't allocate " << size << " bytes. Trying a smaller amount.\n";
            // A request of 100000 bytes is tried as 100000, 50000 and then 40960; a failure at the
            // smallest size is final.
            size = std::max(size / 2, kMinBuffer);
        }
    }
    // Room for n more bytes with some to spare.
    bool reserve(std::size_t n) {
        if (!data_) return false;
        if (capacity_ - used_ >= n + kSlack) return true;
        std::size_t c = capacity_;
        while (c - used_ < n + kSlack) c *= 2;
        // The block may move here, so a pointer from tail() is only good until the next reserve.
        // Row starts are kept as offsets for the same reason.
        auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, c));
        if (!grown) {
            // A failed realloc leaves the old block allocated, so it is freed here. The null
            // pointer then makes later reserve calls fail too.
            std::free(data_);
            data_ = nullptr;
            return false;
        }
        data_ = grown;
        capacity_ = c;
        return true;
    }
    void word(std::uint32_t w) {
        store32(data_ + used_, w);
        used_ += 4;
    }
    void put_at(std::size_t offset, std::uint32_t w) { store32(data_ + offset, w); }
    std::uint8_t* tail() { return data_ + used_; }
    void advance(std::size_t n) { used_ += n; }
    std::size_t used() const { return used_; }
    bool ok() const { return data_ != nullptr; }
    std::uint8_t* release(std::size_t& size) {
        size = used_;
        std::uint8_t* d = data_;
        // Gives back the unused end of the block. If shrinking fails the larger block is still
        // valid and is handed over as it is; either way the caller now owns it and must free it.
        if (used_ > 0 && used_ < capacity_)
            if (auto* shrunk = static_cast<std::uint8_t*>(std::realloc(d, used_))) d = shrunk;
        data_ = nullptr;
        return d;
    }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

// Colour code -> colour number of one layer.
class ColourNumbers {
public:
    ColourNumbers() : numbers_(65536, 0) {}
    void set(int code, int number) { numbers_[static_cast<std::size_t>(code & 0xFFFF)] = number; }
    int get(int code) const { return numbers_[static_cast<std::size_t>(code & 0xFFFF)]; }

private:
    std::vector<int> numbers_;
};

// The numbers of the colours the map uses (and Transparent) in the pool.
void number_colours(const DrawRegionLColourMap& map, const PaletteLookupTable& palette, ColourTablePool& pool,
                    ColourNumbers& numbers) {
    // Taken before this layer adds anything, so the search below meets only colours of layers
    // numbered earlier. Two codes of this layer with equal colours therefore get numbers of their
    // own, unless an earlier layer already had that colour, in which case both share its number.
    const int existing = pool.count();
    std::unique_ptr<ColourIndexSet> used = map.colours_used();
    if (!used) used = std::make_unique<ColourIndexSet>();
    used->add(SysTransparent, 0.0);
    for (ColourIndexSetIterator it(*used); it.valid(); it.next()) {
        const int c = it.inq_code();
        const QORColour colour(palette.colour_of(c), false);
        const std::uint32_t packed = ColourTablePool::pack(colour.red(), colour.green(), colour.blue(), colour.alpha());
        int number = 0;
        // Colours with no alpha, and those whose attribute is of kind 1, keep number 0 and take no
        // room in the pool.
        if ((packed >> 24) != 0 && palette.attribute_of(c).inq_kind() != 1) {
            number = existing > 1 ? pool.find(packed, existing) : 0;
            if (number == 0) number = pool.append(packed);
        }
        numbers.set(c, number);
    }
}

// The colour number of each region of a row, remembering the last one asked.
class RegionColours {
public:
    RegionColours(const DrawRegionLColourMap* map, const ColourNumbers& numbers) : map_(map), numbers_(numbers) {}
    int number(std::uint16_t region) {
        // Neighbouring runs often ask for the same region, which saves the map lookup. The
        // starting value -1 matches no 16-bit region, so the first call always looks it up.
        if (region == last_) return last_number_;
        last_ = region;
        last_number_ = 0;
        if (region != kNoRegion && map_) {
            const int colour = map_->colour_of(region);
            if (colour != SysTransparent && colour >= 0) last_number_ = numbers_.get(colour);
        }
        return last_number_;
    }

private:
    const DrawRegionLColourMap* map_;
    const ColourNumbers& numbers_;
    int last_ = -1;
    int last_number_ = 0;
};

// Bit 31 marks a run of one value, the next 12 bits hold the length and the low 19 the table
// index. Ten pixels of colour 3 at tone 200 have index 3 * 256 + 200 = 968 and give the word
// 0x805003C8.
std::uint32_t line_run(int n, std::uint32_t index) {
    return 0x80000000u | (static_cast<std::uint32_t>(n) << 19) | (index & 0x7FFFFu);
}

}  // namespace

// One encoded layer in a single block: a row table of height + 1 offsets, then the rows, then the
// colour table. The layer owns the block, and its DGImage is made over that same memory, so the
// image must be made anew whenever the block is reallocated.
struct DrawingImage::Layer {
    ~Layer() { std::free(data); }
    int type = 0;
    int width = 0, height = 0;
    std::uint8_t* data = nullptr;
    std::size_t data_length = 0;  // row table and rows, without the colour table
    std::size_t size = 0;         // with it
    std::unique_ptr<DGImage> image;
    bool line = false;
};

void DrawingImage::set_allocator(Allocator a) { g_allocator.store(a ? a : &std::malloc); }

// Layer i takes palette i - 1, so paint and the first line layer share the first palette. Layers
// that are not asked for, or can't be built, stay null and disabled but keep their index.
DrawingImage::DrawingImage(DrawingImageSource& drawing, const PaletteLookupSet& palette_set, ColourTablePools* pools,
                           bool paint, bool lines, bool extra, bool no_regions)
    : descriptor_(4, 0, 8, true, true) {
    const int count = lines ? 1 + palette_set.count() : 1;
    layers_.resize(static_cast<std::size_t>(count));
    enabled_.assign(static_cast<std::size_t>(count), 0);
    const PaletteLookupTable* first = palette_set.get(0);
    paint_colours_ = pools ? pools->lend_paint_pool() : nullptr;
    if (!paint_colours_) paint_colours_ = new ColourTablePool(false);
    if (paint && first) {
        layers_[0] = build_paint_layer(drawing, first);
        enabled_[0] = layers_[0] ? 1 : 0;
    }
    bounds_ = DrawingRenderer::visible_bounds(drawing.layers(), first, no_regions);
    for (int i = 1; i < count; ++i) {
        const PaletteLookupTable* palette = palette_set.get(i - 1);
        if (!(i == 1 ? lines : extra) || !palette) continue;
        // The line pool is made only when a line layer is first wanted. A drawing image of paint
        // alone has none, and set_line_colour then answers false.
        if (!line_colours_) {
            line_colours_ = pools ? pools->lend_line_pool() : nullptr;
            if (!line_colours_) line_colours_ = new ColourTablePool(true);
        }
        layers_[static_cast<std::size_t>(i)] = build_line_layer(drawing, i, palette, no_regions);
        enabled_[static_cast<std::size_t>(i)] = layers_[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    use_bounds(false);
}

DrawingImage::~DrawingImage() {
    layers_.clear();
    // A pool may be lent to several drawing images, so it is deleted only when release() says that
    // this holder is to do so.
    if (paint_colours_ && paint_colours_->release()) delete paint_colours_;
    if (line_colours_ && line_colours_->release()) delete line_colours_;
}

// Walks a row's gray packets and region runs side by side and cuts at whichever ends first, so
// each run written has a single colour number. A packet of 10 pixels over regions of 4 and 6
// pixels comes out as runs of 4 and 6. The gray tone picks the strength within the colour's block.
// Returns null without a usable gray image or when memory runs out.
std::unique_ptr<DrawingImage::Layer> DrawingImage::build_line_layer(DrawingImageSource& drawing, int k,
                                                                    const PaletteLookupTable* palette,
                                                                    bool no_regions) {
    ColourTablePool& pool = *line_colours_;
    const RegionRowTable* regions = no_regions ? nullptr : drawing.fill_row_table(k);
    const DrawRegionLColourMap* map = no_regions ? nullptr : drawing.fill_colour_map(k);
    ColourNumbers numbers;
    if (map && palette) number_colours(*map, *palette, pool, numbers);
    // Set after the numbering, so that lines over unpainted regions stay clear whatever colour the
    // palette gives that code.
    numbers.set(SysUnpainted, 0);
    const GrayRowTable* grey = drawing.level_image(0, k - 1);
    if (!grey || grey->width <= 0 || grey->height <= 0 || static_cast<int>(grey->rows.size()) < grey->height)
        return nullptr;
    const int W = grey->width, H = grey->height;
    std::uint8_t tones[256];
    // Tones are ink strengths. Without clamps they are the inverted gray: gray 0 becomes full
    // strength 255 and gray 255 becomes 0, which is clear.
    if (const std::uint8_t* clamps = drawing.grayscale_clamps(k - 1)) std::memcpy(tones, clamps, 256);
    else
        for (int g = 0; g < 256; ++g) tones[g] = static_cast<std::uint8_t>(255 - g);

    WordBuffer out;
    // One word more than there are rows: the last is the offset of the colour table, which bind
    // fills in.
    const std::size_t table_bytes = (static_cast<std::size_t>(H) + 1) * 4;
    const std::size_t wanted = std::clamp<std::size_t>(static_cast<std::size_t>(W) * static_cast<std::size_t>(H),
                                                       kMinBuffer, kMaxBuffer);
    if (!out.allocate(wanted) || !out.reserve(table_bytes)) return nullptr;
    out.advance(table_bytes);
    // Without regions all lines take one opaque black. In a pool that was still empty this becomes
    // colour one, the colour that set_line_colour replaces.
    const int no_region_colour = regions ? 0 : pool.append(0xFF000000u);
    RegionColours colours(map, numbers);

    // Drawing rows count up from the bottom; the engine's memory row r (0 the
    // top) holds drawing row H - 1 - r, so the top row is written first.
    for (int y = H - 1; y >= 0; --y) {
        out.put_at(static_cast<std::size_t>(H - 1 - y) * 4, static_cast<std::uint32_t>(out.used()));
        // The region runs of the row (none past the fill layer: region -1).
        const RegionRun* run = nullptr;
        int runs_left = 0;
        if (regions && y < regions->row_count && y < static_cast<int>(regions->first.size())) {
            run = regions->first[static_cast<std::size_t>(y)];
            runs_left = regions->counts[static_cast<std::size_t>(y)];
        }
        int region_left = 0;
        int region_number = 0;
        const auto next_region = [&] {
            while (runs_left > 0 && run->length == 0) ++run, --runs_left;
            if (runs_left > 0) {
                region_left = run->length;
                region_number = colours.number(run->region);
                ++run, --runs_left;
            } else {
                // The full width is more than can be left of the row, so no further region is
                // needed after this one.
                region_left = W;
                region_number = regions ? 0 : no_region_colour;
            }
        };
        next_region();
        const unsigned char* p = grey->rows[static_cast<std::size_t>(y)];
        int x = 0;
        while (x < W) {
            // One gray packet.
            const unsigned char head = p[0];
            int count;
            const unsigned char* literal = nullptr;
            int tone = 0;
            // The top two bits choose the packet form: literal bytes, a short run with its gray, a
            // long run of tone 0, or a long run with its gray. Long forms have a 14-bit count:
            // head 0xC1 followed by 0x2C means 300 pixels, with the gray in the third byte.
            switch (head & 0xC0) {
                case 0x00: count = head & 0x3F; literal = p + 1; p += 1 + count; break;
                case 0x40: count = head & 0x3F; tone = tones[p[1]]; p += 2; break;
                case 0x80: count = ((head & 0x3F) << 8) | p[1]; tone = 0; p += 2; break;
                default: count = ((head & 0x3F) << 8) | p[1]; tone = tones[p[2]]; p += 3; break;
            }
            if (count <= 0) break;  // damaged code: the rest of the row is left out
            // Keeps a packet that claims too many pixels from writing past the row's width.
            count = std::min(count, W - x);
            while (count > 0) {
                if (region_left <= 0) next_region();
                const int K = std::min(count, region_left);
                const int C = region_number;
                // Varying tones are worth storing only over a visible colour. Single pixels and
                // stretches of colour 0 go to the plain run below instead.
                if (literal && K > 1 && C != 0) {
                    for (int done = 0; done < K;) {
                        const int L = std::min(K - done, kMaxRun);
                        if (!out.reserve(4 + static_cast<std::size_t>(L))) return nullptr;
                        if (L == 1) {
                            const int t = tones[literal[done]];
                            out.word(line_run(1, t == 0 ? 0u : static_cast<std::uint32_t>(C) << 8 | t));
                        } else {
                            // With bit 31 clear the word starts a literal run: it carries the
                            // length, the colour number and the first tone, and the remaining
                            // tones follow as bytes.
                            out.word((static_cast<std::uint32_t>(L) << 19) | (static_cast<std::uint32_t>(C) << 8) |
                                     tones[literal[done]]);
                            std::uint8_t* b = out.tail();
                            for (int i = 1; i < L; ++i) b[i - 1] = tones[literal[done + i]];
                            // Pads the tone bytes to a whole word, since the next run word must
                            // start on a multiple of four. Six pixels leave 5 bytes after the
                            // word, which take 8.
                            const std::size_t padded = (static_cast<std::size_t>(L) - 1 + 3) / 4 * 4;
                            std::memset(b + L - 1, 0, padded - static_cast<std::size_t>(L - 1));
                            out.advance(padded);
                        }
                        done += L;
                    }
                    literal += K;
                } else {
                    int t = literal ? tones[literal[0]] : tone;
                    // Over colour 0 the tones don't matter, so the whole stretch becomes one run
                    // with index 1. That entry lies in block 0 of the shaded table, which finalise
                    // leaves at zero.
                    if (C == 0) t = 1;
                    // Tone 0 is clear in every colour, so all such runs share index 0.
                    const std::uint32_t index = t == 0 ? 0u : (static_cast<std::uint32_t>(C) << 8) | t;
                    for (int done = 0; done < K;) {
                        const int n = std::min(K - done, kMaxRun);
                        if (!out.reserve(4)) return nullptr;
                        out.word(line_run(n, index));
                        done += n;
                    }
                    if (literal) literal += K;
                }
                count -= K;
                region_left -= K;
                x += K;
            }
        }
        // A row whose code falls short is finished transparent.
        for (; x < W; x += kMaxRun) {
            if (!out.reserve(4)) return nullptr;
            out.word(line_run(std::min(W - x, kMaxRun), 0));
        }
    }
    auto layer = std::make_unique<Layer>();
    layer->type = DG_RUNS_LINE;
    layer->width = W;
    layer->height = H;
    layer->line = true;
    layer->data = out.release(layer->data_length);
    // A one-word table holds the place for now, because later layers may still add colours to the
    // pool. bind_colour_tables puts the real one in.
    bind(*layer, std::vector<std::uint32_t>{1});
    return layer->data ? std::move(layer) : nullptr;
}

// Copies each row's region runs with the region replaced by its colour number. Returns null when
// the fill layer is missing, empty or wholly unpainted, or when memory runs out.
std::unique_ptr<DrawingImage::Layer> DrawingImage::build_paint_layer(DrawingImageSource& drawing,
                                                                     const PaletteLookupTable* palette) {
    const RegionRowTable* regions = drawing.fill_row_table(0);
    const DrawRegionLColourMap* map = drawing.fill_colour_map(0);
    if (!regions || !map || !palette || map->all_unpainted()) return nullptr;
    const int W = regions->width, H = regions->row_count;
    if (W <= 0 || H <= 0 || static_cast<int>(regions->first.size()) < H || static_cast<int>(regions->counts.size()) < H)
        return nullptr;
    ColourNumbers numbers;
    number_colours(*map, *palette, *paint_colours_, numbers);
    // An upper limit for the whole block: the row table, one word for each region run, and one
    // more per row for the transparent end. With this the loop below can write without checking
    // for room.
    std::size_t words = static_cast<std::size_t>(H) + 1;
    for (int y = 0; y < H; ++y) words += static_cast<std::size_t>(std::max(regions->counts[static_cast<std::size_t>(y)], 0)) + 1;
    auto* data = static_cast<std::uint8_t*>(std::malloc(words * 4));
    if (!data) return nullptr;
    std::size_t at = (static_cast<std::size_t>(H) + 1) * 4;
    RegionColours colours(map, numbers);
    for (int y = H - 1; y >= 0; --y) {  // memory rows from the top, as the line layers
        store32(data + static_cast<std::size_t>(H - 1 - y) * 4, static_cast<std::uint32_t>(at));
        const RegionRun* run = regions->first[static_cast<std::size_t>(y)];
        int covered = 0;
        for (int i = 0; i < regions->counts[static_cast<std::size_t>(y)] && covered < W; ++i, ++run) {
            const int n = std::min<int>(run->length, W - covered);
            if (n <= 0) continue;
            // A paint word has the length in its upper half and the colour number in its lower:
            // 300 pixels of colour 5 give 0x012C0005.
            store32(data + at, (static_cast<std::uint32_t>(n) << 16) | (colours.number(run->region) & 0xFFFFu));
            at += 4;
            covered += n;
        }
        if (covered < W) {  // rows that fall short end transparent
            store32(data + at, static_cast<std::uint32_t>(W - covered) << 16);
            at += 4;
        }
    }
    auto layer = std::make_unique<Layer>();
    layer->type = DG_RUNS_FILL;
    layer->width = W;
    layer->height = H;
    layer->data = data;
    layer->data_length = at;
    bind(*layer, std::vector<std::uint32_t>{1});
    return layer->data ? std::move(layer) : nullptr;
}

// Appends the table after the rows and points row-table word H at it.
void DrawingImage::bind(Layer& layer, const std::vector<std::uint32_t>& table) {
    const std::size_t words = std::max<std::size_t>(table.size(), 1);
    // data_length leaves the colour table out, so binding again overwrites the previous table
    // instead of adding a second one behind it.
    const std::size_t size = layer.data_length + words * 4;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(layer.data, size));
    if (!grown) {
        // The layer is left without data or image. The builders turn that into a null layer, and
        // bind_colour_tables removes it.
        std::free(layer.data);
        layer.data = nullptr;
        layer.image.reset();
        return;
    }
    layer.data = grown;
    if (table.empty()) store32(grown + layer.data_length, 1);
    else std::memcpy(grown + layer.data_length, table.data(), words * 4);
    // Word 0 counts the words the table holds (its top bit the colour order).
    store32(grown + layer.data_length, static_cast<std::uint32_t>(words) & 0x7FFFFFFFu);
    store32(grown + static_cast<std::size_t>(layer.height) * 4, static_cast<std::uint32_t>(layer.data_length));
    layer.size = size;
    DGImage* old = layer.image.get();
    // The new image would start with its own source rectangle, so the one in force is carried
    // over. Otherwise a change of colours would undo a restriction set earlier.
    const int sx = old ? old->source_x() : 0, sy = old ? old->source_y() : 0;
    const int sw = old ? old->source_width() : -1, sh = old ? old->source_height() : -1;
    layer.image = std::make_unique<DGImage>(layer.type, grown, layer.width, layer.height);
    layer.image->record().size_bytes = static_cast<std::int64_t>(size);
    if (old) layer.image->set_source_rect(sx, sy, sw, sh);
}

void DrawingImage::bind_colour_tables() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (paint_colours_) {
        // Finalising closes the pool: append answers 0 from then on. Every drawing image that
        // shares a pool must therefore be built before the first of them binds its tables, or its
        // new colours come out transparent.
        const std::vector<std::uint32_t>& t = paint_colours_->finalise();
        if (layers_[0]) bind(*layers_[0], t);
    }
    if (line_colours_) {
        const std::vector<std::uint32_t>& t = line_colours_->finalise();
        for (std::size_t i = 1; i < layers_.size(); ++i)
            if (layers_[i]) bind(*layers_[i], t);
    }
    // Layers that lost their data for want of memory are removed, so the drawing code can rely on
    // each enabled layer having an image.
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i] && !layers_[i]->image) {
            layers_[i].reset();
            enabled_[i] = 0;
        }
}

// Replaces colour one of the line pool and copies the table into this image's line layers again.
// Works only after bind_colour_tables, since the pool must be finalised. Each layer has its own
// copy of the table, so another drawing image sharing the pool keeps the old colour until it binds
// again.
bool DrawingImage::set_line_colour(const QORColour& colour) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!line_colours_) return false;
    const QORColour c(colour, false);
    if (!line_colours_->set_colour_one(ColourTablePool::pack(c.red(), c.green(), c.blue(), c.alpha()))) return false;
    for (std::size_t i = 1; i < layers_.size(); ++i)
        if (layers_[i]) bind(*layers_[i], line_colours_->table());
    return true;
}

// Taken from the first layer that was built; 0 when there is none.
int DrawingImage::width() const {
    for (const auto& l : layers_)
        if (l) return l->width;
    return 0;
}

int DrawingImage::height() const {
    for (const auto& l : layers_)
        if (l) return l->height;
    return 0;
}

bool DrawingImage::layer_built(int i) const {
    return i >= 0 && i < layer_count() && layers_[static_cast<std::size_t>(i)] != nullptr;
}

bool DrawingImage::layer_enabled(int i) const { return layer_built(i) && enabled_[static_cast<std::size_t>(i)]; }

DGImage* DrawingImage::layer_image(int i) const {
    return layer_built(i) ? layers_[static_cast<std::size_t>(i)]->image.get() : nullptr;
}

void DrawingImage::enable_layers(const unsigned char* flags) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A layer that was never built can't be switched on, and null flags switch all of them off.
    for (int i = 0; i < layer_count(); ++i) enabled_[static_cast<std::size_t>(i)] = layer_built(i) && flags && flags[i];
}

void DrawingImage::enable_only(int i) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (int j = 0; j < layer_count(); ++j) enabled_[static_cast<std::size_t>(j)] = j == i && layer_built(j);
}

// The rectangle is in memory rows, counted from the top. It is kept here as well as in each
// layer's image because the scaling code needs its size to choose reductions and to lay out
// temporary images.
int DrawingImage::set_source_rect(int x, int y, int w, int h) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    area_x_ = x;
    area_y_ = y;
    area_w_ = w;
    area_h_ = h;
    for (auto& l : layers_)
        if (l && l->image) l->image->set_source_rect(x, y, w, h);
    return 1;
}

void DrawingImage::use_bounds(bool on) {
    // Bounds count rows up from the bottom, the area memory rows down from the top.
    if (on) set_source_rect(bounds_.min_x(), height() - bounds_.max_y(), bounds_.width(), bounds_.height());
    else set_source_rect(0, 0, width(), height());
}

std::int64_t DrawingImage::memory_size(int i) const {
    // A negative index asks for the sum over all layers, colour tables included.
    if (i >= 0) return layer_built(i) ? static_cast<std::int64_t>(layers_[static_cast<std::size_t>(i)]->size) : 0;
    std::int64_t sum = 0;
    for (const auto& l : layers_)
        if (l) sum += static_cast<std::int64_t>(l->size);
    return sum;
}

// Paint comes first, then the extra line layers, and layer 1 last so that it lies on top. With
// four layers enabled the order is 0, 2, 3, 1.
std::vector<int> DrawingImage::drawing_order() const {
    std::vector<int> order;
    for (int i = 0; i < layer_count(); ++i)
        if (i != 1 && layer_enabled(i)) order.push_back(i);
    if (layer_enabled(1)) order.push_back(1);
    return order;
}

int DrawingImage::enabled_count() const { return static_cast<int>(drawing_order().size()); }

int DrawingImage::area_width() const {
    const int w = width();
    // A negative width means up to the right edge. Otherwise only the part inside the drawing
    // counts: an area from -10 of width 50 in a drawing 100 wide has a width of 40.
    if (area_w_ < 0) return std::max(w - std::clamp(area_x_, 0, w), 0);
    return std::clamp(std::min(area_x_ + area_w_, w) - std::clamp(area_x_, 0, w), 0, w);
}

int DrawingImage::area_height() const {
    const int h = height();
    if (area_h_ < 0) return std::max(h - std::clamp(area_y_, 0, h), 0);
    return std::clamp(std::min(area_y_ + area_h_, h) - std::clamp(area_y_, 0, h), 0, h);
}

int DrawingImage::placed(int x, int y, DGBitmap& dst, bool draw, bool replace) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const std::vector<int> order = drawing_order();
    const auto layers = [&] {
        int answer = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            DGImage& im = *layer_image(order[k]);
            // When drawing, the bottom layer overwrites the target and the others are laid over
            // it. When compositing, all are laid over, and the replace flag reaches only the paint
            // layer.
            answer |= draw && k == 0 ? im.drawAt(x, y, dst) : im.compositeAt(x, y, dst, !draw && order[k] == 0 && replace);
        }
        return answer;
    };
    // The layers' engines work pixel by pixel on these targets, so the target
    // can be taken in bands of rows, each still in the cache when the next
    // layer goes over it.
    const int type = dst.record().type;
    const int cx = dst.clip_x(), cy = dst.clip_y(), cw = dst.clip_width(), ch = dst.clip_height();
    // The band's height is chosen to hold about 256 KB of four-byte pixels: a clip 1000 pixels
    // wide gives 65 rows. Very wide clips still get one row.
    const int band = std::max(kBandBytes / (4 * std::max(cw, 1)), 1);
    if (order.size() < 2 || (type != DG_RGBA8 && type != DG_BGRA8) || dst.filtered() || cw <= 0 || ch <= band)
        return layers();
    int answer = 0;
    for (int b = cy; b < cy + ch; b += band) {
        // Only the clip moves from band to band. The layers keep the same position, so the bands
        // join without a seam.
        dst.set_clip(cx, b, cw, std::min(band, cy + ch - b));
        answer |= layers();
    }
    // The caller's clip was narrowed for the bands and has to be put back.
    dst.set_clip(cx, cy, cw, ch);
    return answer;
}

int DrawingImage::drawAt(int x, int y, DGBitmap& dst) { return placed(x, y, dst, true, false); }

int DrawingImage::compositeAt(int x, int y, DGBitmap& dst, bool replace) { return placed(x, y, dst, false, replace); }

// Flattens the enabled layers into a new RGBA image, unscaled and placed at (x, y). Returns null
// when the image can't be made at the size asked for.
std::unique_ptr<DGImage> DrawingImage::rasterise(int x, int y, int w, int h) {
    auto image = std::make_unique<DGImage>(DG_RGBA8, nullptr, w, h);
    if (!image->record().data || image->width() != w || image->height() != h) return nullptr;
    drawAt(x, y, image->bitmap());
    return image;
}

// Draws into a rectangle of the given size. Filtered targets much smaller than the area are served
// by halving the flattened layers s times and letting the engine do the remaining scaling; in the
// other cases each layer is scaled by the engine directly.
int DrawingImage::scaled(double x, double y, double w, double h, DGBitmap& dst, bool draw, bool replace) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const std::vector<int> order = drawing_order();
    if (order.empty()) return 0;
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    int s = 0;
    // Sizes below 1 must stay out of the loop: halving rounds up and never gets below 1, so with a
    // target size of 0 it would not end.
    if ((dst.record().flags & DG_FILTERED) && iw > 0 && ih > 0) {
        int W = area_width(), H = area_height();
        // Halves until both sides are at most one and a half times the target. An area 4000 wide
        // for a target of 1000 goes to 2000 and then 1000, so s is 2.
        while (W > iw + iw / 2 || H > ih + ih / 2) {
            W = (W + 1) / 2;
            H = (H + 1) / 2;
            ++s;
        }
    }
    if (s == 0) {
        int answer = 0;
        bool first = draw;
        for (int i : order) {
            DGImage& im = *layer_image(i);
            answer |= first ? im.drawIn(x, y, w, h, dst) : im.compositeIn(x, y, w, h, dst, i == 0 && replace);
            first = false;
        }
        return answer;
    }
    // Reduced by 2^s through strips, so that no full-size image is ever made.
    const int W0 = area_width(), H0 = area_height();
    const int step = 1 << s;
    // Rounded up so that a partly filled last block still gets a pixel: 1001 pixels at s = 2 give
    // 251.
    const int rw = (W0 + step - 1) >> s, rh = (H0 + step - 1) >> s;
    // The engine's old code 100 for DG_RGBA8 is read as DG_RGBA8.
    DGBitmap normalised;
    DGBitmap* out = &dst;
    if (dst.record().type == 100) {
        DGImageRecord r = dst.record();
        r.type = DG_RGBA8;
        // Made from a copy of the record, so only the type differs. The clip is not taken for
        // granted and is set again by hand.
        normalised = DGBitmap(r);
        normalised.set_clip(dst.clip_x(), dst.clip_y(), dst.clip_width(), dst.clip_height());
        out = &normalised;
    }
    DGBitmap& target = *out;
    // When the reduced picture is exactly what the target should receive, it is written there
    // directly and the second image is saved.
    const bool into_target = draw && x == 0 && y == 0 && w == rw && h == rh && is_rgba8(dst.record().type);
    std::unique_ptr<DGImage> reduced;
    if (!into_target) {
        reduced = std::make_unique<DGImage>(DG_RGBA8, nullptr, rw, rh);
        if (!reduced->record().data || reduced->width() != rw) return 0;
    }
    // The halving writes plain pixels: an unfiltered view of the target.
    DGBitmap plain;
    if (into_target) {
        DGImageRecord r = target.record();
        r.flags &= ~DG_FILTERED;
        plain = DGBitmap(r);
    }
    DGBitmap& into = into_target ? plain : reduced->bitmap();
    // A strip must be a multiple of the step, so that each one reduces to whole output rows. With
    // an area 3000 wide and a step of 4, the 10 rows that fit become 8, which makes two output
    // rows.
    int strip = std::max(kStripBytes / (4 * std::max(W0, 1)) / step * step, step);
    strip = std::min(strip, ((H0 + step - 1) / step) * step);
    DGImage band(DG_RGBA8, nullptr, W0, strip);
    if (!band.record().data || band.height() != strip) return 0;
    const std::size_t band_bytes = static_cast<std::size_t>(band.record().bytes_per_row) * static_cast<std::size_t>(strip);
    for (int t = 0; t < H0; t += strip) {
        // The first layer is drawn, not laid over, and so writes every pixel
        // of a band inside the area: only a last band reaching past the
        // area's end has rows that no layer writes.
        if (H0 - t < strip) std::memset(band.record().data, 0, band_bytes);
        band.set_source_rect(0, 0, W0, strip);
        // Heights count from the bottom, so this moves area row t to the top of the band. With 100
        // rows, strips of 32 and t = 32 the picture sits at -36; its top is at 64, 32 rows above
        // the band's top edge, and the band receives rows 32 to 63.
        drawAt(0, t + strip - H0, band.bitmap());
        // The last strip is reduced only as far as the area goes, so the cleared rows don't darken
        // its final output row.
        if (H0 - t < strip) band.set_source_rect(0, 0, W0, H0 - t);
        band.reduceBy(s, into, t >> s);
    }
    if (into_target) return 1;
    // All layers are already flattened into one image here, so the replace flag applies to the
    // picture as a whole.
    return draw ? reduced->drawIn(x, y, w, h, target) : reduced->compositeIn(x, y, w, h, target, replace);
}

int DrawingImage::drawIn(double x, double y, double w, double h, DGBitmap& dst) { return scaled(x, y, w, h, dst, true, false); }

int DrawingImage::compositeIn(double x, double y, double w, double h, DGBitmap& dst, bool replace) {
    return scaled(x, y, w, h, dst, false, replace);
}

// Places the area by three corners given as x, y pairs. A single layer goes straight to the
// engine. Several are flattened first and transformed once, either from an enlarged picture's
// visible part or from a picture drawn at about the size it will have on the target.
int DrawingImage::affine(const double* in, DGBitmap& dst, bool draw, bool replace) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const std::vector<int> order = drawing_order();
    if (order.size() <= 1) {
        if (order.empty()) return 0;
        DGImage& im = *layer_image(order[0]);
        return draw ? im.drawAffine(in[0], in[1], in[2], in[3], in[4], in[5], dst)
                    : im.compositeAffine(in[0], in[1], in[2], in[3], in[4], in[5], dst, replace);
    }
    double p[6];
    for (int i = 0; i < 6; ++i) p[i] = std::round(in[i]);
    // Corners: p0 bottom-left, p1 top-left, p2 top-right. A placement of no
    // area (any three points on one line) shows nothing and has no inverse.
    const double ux = p[4] - p[2], uy = p[5] - p[3];  // top edge, left to right
    const double vx = p[0] - p[2], vy = p[1] - p[3];  // left edge, top to bottom
    // Twice the area of the triangle formed by the three corners, with a sign. It is zero when
    // they lie on one line, and the inverse mapping below divides by it.
    const double det = ux * vy - vx * uy;
    if (det == 0 || !std::isfinite(det)) return 0;
    // An upright rectangle, neither turned nor mirrored, needs no slanted drawing and takes the
    // scaling path.
    if (p[0] == p[2] && p[1] < p[3] && p[3] == p[5] && p[2] < p[4])
        return draw ? drawIn(p[0], p[1], std::round(p[4] - p[0]), std::round(p[3] - p[1]), dst)
                    : compositeIn(p[0], p[1], std::round(p[4] - p[0]), std::round(p[3] - p[1]), dst, replace);
    // Lengths of the top and left edges in target pixels, at least 1 so that a temporary image
    // always has a size.
    const int D = std::max(1, static_cast<int>(std::hypot(ux, uy)));
    const int E = std::max(1, static_cast<int>(std::hypot(vx, vy)));
    const int W = area_width(), H = area_height();
    if (W <= 0 || H <= 0) return 0;
    std::unique_ptr<DGImage> temp;
    double q[6];
    // Maps a point of the area's unit square to the target, with u running along the top edge and
    // v down the left edge.
    const auto at = [&](double u, double v, double* out) {
        out[0] = p[2] + u * ux + v * vx;
        out[1] = p[3] + u * uy + v * vy;
    };
    if (W < D && H < E) {
        // Enlarged: rasterise only the part the target's clip shows.
        const double cx[4] = {double(dst.clip_x()), double(dst.clip_x() + dst.clip_width()), double(dst.clip_x()),
                              double(dst.clip_x() + dst.clip_width())};
        const double cy[4] = {double(dst.clip_y()), double(dst.clip_y()), double(dst.clip_y() + dst.clip_height()),
                              double(dst.clip_y() + dst.clip_height())};
        // Starts as an empty range turned inside out, so that the first corner sets both ends.
        double u0 = 1, u1 = 0, v0 = 1, v1 = 0;
        for (int i = 0; i < 4; ++i) {
            const double qx = cx[i] - p[2], qy = cy[i] - p[3];
            // Solves the mapping backwards for each clip corner and limits the result to the
            // picture. The smallest and largest values enclose everything the clip can show, also
            // when the picture is turned.
            const double u = std::clamp((qx * vy - vx * qy) / det, 0.0, 1.0);
            const double v = std::clamp((ux * qy - uy * qx) / det, 0.0, 1.0);
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
        // Rounded outwards to whole pixels, so that partly visible ones are included: with W =
        // 100, a range from 0.254 to 0.5 becomes pixels 25 to 50.
        const int px0 = static_cast<int>(std::floor(u0 * W)), px1 = static_cast<int>(std::ceil(u1 * W));
        const int py0 = static_cast<int>(std::floor(v0 * H)), py1 = static_cast<int>(std::ceil(v1 * H));
        // The clip doesn't touch the picture, so there is nothing to draw.
        if (px1 <= px0 || py1 <= py0) return 0;
        // The area is narrowed to the visible part for rasterising and restored right after, even
        // when that fails. The raw values are saved because a negative width has a meaning of its
        // own.
        const int ax = area_x_, ay = area_y_, aw = area_w_, ah = area_h_;
        set_source_rect(std::max(ax, 0) + px0, std::max(ay, 0) + py0, px1 - px0, py1 - py0);
        temp = rasterise(0, 0, px1 - px0, py1 - py0);
        set_source_rect(ax, ay, aw, ah);
        // The corners of the part in target pixels, in the order bottom-left, top-left, top-right.
        // They come from the same mapping as the whole picture, so the part lands exactly where it
        // would have been.
        at(double(px0) / W, double(py1) / H, q);
        at(double(px0) / W, double(py0) / H, q + 2);
        at(double(px1) / W, double(py0) / H, q + 4);
    } else {
        temp = std::make_unique<DGImage>(DG_RGBA8, nullptr, D, E);
        if (!temp->record().data || temp->width() != D) return 0;
        // drawIn halves the picture only for filtered targets, so the temporary image must take
        // over the target's setting before it is drawn into.
        temp->bitmap().set_filtered(dst.filtered());
        drawIn(0, 0, D, E, temp->bitmap());
        // The temporary image holds the whole area, so the corners stay as they are.
        std::copy(p, p + 6, q);
    }
    if (!temp) return 0;
    if (draw) temp->drawAffine(q[0], q[1], q[2], q[3], q[4], q[5], dst);
    else temp->compositeAffine(q[0], q[1], q[2], q[3], q[4], q[5], dst, replace);
    return 1;
}

int DrawingImage::drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst) {
    const double p[6] = {x0, y0, x1, y1, x2, y2};
    return affine(p, dst, true, false);
}

int DrawingImage::compositeAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst,
                                  bool replace) {
    const double p[6] = {x0, y0, x1, y1, x2, y2};
    return affine(p, dst, false, replace);
}

// One layer is transformed by the engine itself. Several are flattened at full area size first, so
// that the matrix is applied once to the finished picture and not to each layer in turn.
int DrawingImage::transformed(const Matrix33& m, DGBitmap& dst, bool draw, bool replace) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const std::vector<int> order = drawing_order();
    if (order.empty()) return 0;
    if (order.size() == 1) {
        DGImage& im = *layer_image(order[0]);
        return draw ? im.drawTransformed(m, dst) : im.compositeTransformed(m, dst, replace);
    }
    std::unique_ptr<DGImage> temp = rasterise(0, 0, area_width(), area_height());
    if (!temp) return 0;
    return draw ? temp->drawTransformed(m, dst) : temp->compositeTransformed(m, dst, replace);
}

int DrawingImage::drawTransformed(const Matrix33& m, DGBitmap& dst) { return transformed(m, dst, true, false); }

int DrawingImage::compositeTransformed(const Matrix33& m, DGBitmap& dst, bool replace) {
    return transformed(m, dst, false, replace);
}
