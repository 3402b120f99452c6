// Paints arbitrary bytes as run-length blocks (DG_RUNS_LINE, DG_RUNS_FILL) and
// span streams (DG_RUNS_OTHER) into destinations of every type their engines
// write, placed, clipped and scaled; and encodes arbitrary pictures into the
// span formats and paints them back, which must give the picture again.
//
// Input: byte 0 the case (low two bits) and destination choice, bytes 1 and 2
// the source size, 3 and 4 the placement, 5 the operation, then the block (or
// the picture's pixels).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "DGImage.h"

namespace {

struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
};

// A copy of the bytes in a block of exactly their size, so that a read past it
// is caught.
std::unique_ptr<uint8_t, FreeBlock> block_of(const uint8_t* data, size_t n) {
    std::unique_ptr<uint8_t, FreeBlock> block(static_cast<uint8_t*>(std::malloc(n ? n : 1)));
    if (n) std::memcpy(block.get(), data, n);
    return block;
}

void run_operation(DGImage& source, DGBitmap& dst, int x, int y, uint8_t op) {
    const double scale = 0.25 + (op >> 3) / 8.0;
    const double w = source.width() * scale + (op & 0x80 ? 0.5 : 0), h = source.height() * scale;
    switch (op % 8) {
        case 0: source.drawAt(x, y, dst); break;
        case 1: source.compositeAt(x, y, dst); break;
        case 2: source.compositeAt(x, y, dst, true); break;
        case 3: source.drawIn(x + 0.25, y, w, h, dst); break;
        case 4: source.compositeIn(x, y + 0.5, w, h, dst); break;
        case 5: source.compositeIn(x, y, w, h, dst, true); break;
        case 6: source.drawAffine(x, y, x + 3, y + h, x + w + 3, y + h, dst); break;
        default: source.compositeAffine(x, y, x - 2, y + h, x + w - 2, y + h + 1, dst); break;
    }
}

constexpr int kSpanDestinations[] = {DG_RGBA8,      DG_RGB8,   DG_GREY8,    DG_BGRA8,        DG_BGR8,
                                     DG_RGB555_LOW, DG_RGB555, DG_RGB565_5, DG_RGB16_MASKED, DG_ABGR8_ALT};

void paint_runs(int type, const uint8_t* body, size_t n, int w, int h, int x, int y, uint8_t choice, uint8_t op) {
    auto block = block_of(body, n);
    DGImage source(type, block.get(), w, h);
    source.record().size_bytes = static_cast<int64_t>(n);
    std::array<uint32_t, 256> palette;
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint32_t>(i * 0x01030507u);
    source.set_palette(palette.data());
    const int dst_type = type == DG_RUNS_OTHER ? kSpanDestinations[choice % 10] : (choice & 1 ? DG_BGRA8 : DG_RGBA8);
    DGImage dst(dst_type, nullptr, 1 + choice % 41, 1 + choice % 23);
    DGImageRecord& d = dst.record();
    d.red_mask = 0x7C00, d.green_mask = 0x03E0, d.blue_mask = 0x001F;
    d.red_shift = 10, d.green_shift = 5, d.red_expand = d.green_expand = d.blue_expand = 3;
    if (choice & 0x80) dst.bitmap().set_clip(2, 1, 9, 7);
    if (op & 0x40) source.set_source_rect(1, 1, w / 2 + 1, h / 2 + 1);
    run_operation(source, dst.bitmap(), x, y, op);
    if (type == DG_RUNS_OTHER && palette[7] != 7 * 0x01030507u) __builtin_trap();  // the palette is restored
}

// A grey picture through DG_RUNS_OTHER and an RGBA picture through DG_RUNS_FILL
// come back as they were (transparent pixels as the background or 0).
void round_trip(const uint8_t* body, size_t n, int w, int h) {
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<uint8_t> grey(pixels, 255);
    std::memcpy(grey.data(), body, std::min(n, pixels));
    DGImage grey_image(DG_GREY8, grey.data(), w, h);
    DGImage spans(DG_RUNS_OTHER, nullptr, w, h);
    grey_image.convert(spans);
    DGImage back(DG_GREY8, nullptr, w, h);
    std::memset(back.record().data, 0xAB, pixels);
    spans.compositeAt(0, 0, back.bitmap());
    for (size_t i = 0; i < pixels; ++i)
        if (back.record().data[i] != (grey[i] >= 254 ? 0xAB : grey[i])) __builtin_trap();

    std::vector<uint32_t> rgba(pixels, 0);
    std::memcpy(rgba.data(), body, std::min(n, pixels * 4));
    DGImage rgba_image(DG_RGBA8, rgba.data(), w, h);
    DGImage runs(DG_RUNS_FILL, nullptr, w, h);
    rgba_image.convert(runs);
    DGImage drawn(DG_RGBA8, nullptr, w, h);
    runs.drawAt(0, 0, drawn.bitmap());
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t got;
        std::memcpy(&got, drawn.record().data + 4 * i, 4);
        if (got != ((rgba[i] >> 24) ? rgba[i] : 0u)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6 || size > (1u << 16)) return 0;
    const int w = 1 + data[1] % 64, h = 1 + data[2] % 64;
    const int x = static_cast<int8_t>(data[3]) / 4, y = static_cast<int8_t>(data[4]) / 4;
    const uint8_t choice = data[0] >> 2, op = data[5];
    const uint8_t* body = data + 6;
    const size_t n = size - 6;
    switch (data[0] & 3) {
        case 0: paint_runs(DG_RUNS_LINE, body, n, w, h, x, y, choice, op); break;
        case 1: paint_runs(DG_RUNS_FILL, body, n, w, h, x, y, choice, op); break;
        case 2: paint_runs(DG_RUNS_OTHER, body, n, w, h, x, y, choice, op); break;
        default: round_trip(body, n, w, h); break;
    }
    return 0;
}
