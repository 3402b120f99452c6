// Operation engines of tint masks (DG_TINT_MASK8): each source byte selects a
// shade of the source's fill colour, from the colour itself (0) fading to
// nothing (255), through a 256-word shade table the engine makes on first use.
#include <new>

#include "DGDirectEngines.h"
#include "DGDirectLoops.h"
#include "DGPixelEngine.h"
#include "DGTables.h"

namespace dg_direct {

namespace {

// Draws a one-byte mask as shades of a single colour, either placed or scaled. Each public call
// picks a mode and goes through run_placed or run_scaled, where begin checks the destination and
// readies the shade table before rule captures its pointer. The table outlives the call, so
// repeated draws with an unchanged fill colour reuse it. Bgra decides only the byte order the
// table must be in.
template <bool Bgra>
class TintEngine : public DGPixelEngine<DG_TINT_MASK8> {
public:
    explicit TintEngine(DGImage& image) : DGPixelEngine<DG_TINT_MASK8>(image) {}

    void drawAt(DGImageRecord& dst) override { run_placed<kDraw>(dst); }
    void compositeAt(DGImageRecord& dst) override { run_placed<kOver>(dst); }
    void compositeAtReplace(DGImageRecord& dst) override { run_placed<kPut>(dst); }
    void drawIn(DGImageRecord& dst, double x, double y, double w, double h) override {
        run_scaled<kDraw>(dst, x, y, w, h);
    }
    void compositeIn(DGImageRecord& dst, double x, double y, double w, double h) override {
        run_scaled<kOver>(dst, x, y, w, h);
    }
    void compositeInReplace(DGImageRecord& dst, double x, double y, double w, double h) override {
        run_scaled<kPut>(dst, x, y, w, h);
    }

private:
    // Brings the shade table up to date for the source's fill colour and the
    // order this call wants; false when it cannot be made.
    bool shades() {
        const uint32_t colour = image().bitmap().fill_colour();
        // The comparison uses the unswapped fill colour, so a table already reordered for BGRA
        // still counts as current.
        if (!shade_table_ || shade_colour_ != colour) {
            if (!shade_table_) shade_table_.reset(new (std::nothrow) uint32_t[256]);
            if (!shade_table_) return false;
            const double k = static_cast<double>(0.003921569f);
            shade_table_[0] = colour;
            for (int i = 1; i < 255; ++i) {
                uint32_t w = 0;
                for (int byte = 0; byte < 4; ++byte) {
                    const double c = static_cast<double>((colour >> (8 * byte)) & 255u);
                    // All four bytes, the top one included, fade together and round to nearest: a
                    // byte of 200 at i = 100 gives 200 * 155 / 255, about 121.57, stored as 122.
                    // No result exceeds 254, so nothing spills into the next byte.
                    w |= static_cast<uint32_t>(static_cast<int>(c * (255 - i) * k + 0.5)) << (8 * byte);
                }
                shade_table_[i] = w;
            }
            shade_table_[255] = 0;
            shade_colour_ = colour;
            // The rebuilt words are in the fill colour's own order; a stale flag here would make
            // the check below skip a needed swap.
            table_bgra_ = 0;
        }
        wanted_bgra_ = Bgra ? 1 : 0;
        if (table_bgra_ != wanted_bgra_) {
            // The swap is done in place, so the flag must follow it, or the next call would swap
            // red and blue back.
            for (int i = 0; i < 256; ++i) shade_table_[i] = swap_red_blue(shade_table_[i]);
            table_bgra_ = wanted_bgra_;
        }
        return true;
    }

    bool begin(DGImageRecord& dst) {
        // An unwritable destination is refused before any table is built.
        if (writable(dst) && shades()) return true;
        not_handled_ = 1;
        return false;
    }

    template <int Mode>
    auto rule() {
        const uint32_t* table = shade_table_.get();
        const uint8_t* product = dg_product_table();
        auto conv = [table](const uint8_t* s) { return table[*s]; };
        return [conv, product](int, uint8_t* d, int n, const auto& f) { row4<Mode, 3>(d, n, conv, f, product); };
    }

    template <int Mode>
    void run_placed(DGImageRecord& dst) {
        if (!begin(dst)) return;
        placed<1>(*this, dst, rule<Mode>());
        wanted_bgra_ = 0;
    }

    template <int Mode>
    void run_scaled(DGImageRecord& dst, double x, double y, double w, double h) {
        if (!begin(dst)) return;
        scaled<1>(*this, dst, x, y, w, h, rule<Mode>());
        wanted_bgra_ = 0;
    }
};

}  // namespace

DGOpEngine* make_tint_rgba8(DGImage& s) { return new (std::nothrow) TintEngine<false>(s); }
DGOpEngine* make_tint_bgra8(DGImage& s) { return new (std::nothrow) TintEngine<true>(s); }

}  // namespace dg_direct
