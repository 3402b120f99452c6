// Shared pieces of the per-pixel operations: where a layout keeps its alpha,
// whether a pixmap's rows really hold its pixels, and a row walker over 8- or
// 16-bit samples so that each operation writes its arithmetic once as a
// template and the loops stay free of per-pixel dispatch.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ProgramError.h"
#include "QORPixmap.h"

namespace pixop {

// Index of the alpha sample within a pixel, -1 without alpha. The alpha-first
// layouts keep it in sample 0, all others in the last sample.
inline int alpha_index(const QORPixmap& p) {
    const uint32_t spp = p.samples_per_pixel();
    if (spp != 2 && spp != 4) return -1;
    return (p.type() == QORPixmap::ABGR8 || p.type() == QORPixmap::ABGR16) ? 0 : static_cast<int>(spp) - 1;
}

// There are pixels of 8 or 16 bits, and every row holds width of them, so a
// walk of width x samples per row stays inside the buffer.
inline bool rows_hold_pixels(const QORPixmap& p) {
    const int bits = p.bits_per_sample();
    if ((bits != 8 && bits != 16) || p.data() == nullptr || p.width() < 0 || p.height() < 0) return false;
    const uint64_t need = uint64_t(p.width()) * p.samples_per_pixel() * uint64_t(bits / 8);
    return p.bytes_per_row() >= need;
}

// The check every 8/16-bit operation makes after loading: false, with
// "Unsupported image type." on the program-error stream, for other widths (and
// for rows too short to hold their pixels).
inline bool supported_or_report(const QORPixmap& p, const char* source, int line) {
    if (rows_hold_pixels(p)) return true;
    program_error_stream(source, line) << "Unsupported image type.\n";
    return false;
}

// Calls f(row, samples_in_row) for every row, row being uint8_t* or uint16_t*.
template <class T, class F>
void for_each_row(QORPixmap& p, F&& f) {
    const size_t n = size_t(p.width()) * p.samples_per_pixel();
    for (int y = 0; y < p.height(); ++y) f(reinterpret_cast<T*>(p.row(y)), n);
}

// Colour samples of an 8-bit layout with alpha through a table of the pair:
// each colour sample c of a pixel with alpha a becomes table[(a << 8) | c].
// The per-pixel arithmetic of the premultiplied operations depends on a and c
// alone, so one 64 KB table replaces two divisions per sample.
template <int SPP, int AI>
void apply_alpha_pairs8(QORPixmap& p, const uint8_t* table) {
    for_each_row<uint8_t>(p, [table](uint8_t* s, size_t n) {
        for (size_t i = 0; i < n; i += SPP) {
            const uint8_t* row = table + (size_t(s[i + AI]) << 8);
            for (int c = 0; c < SPP; ++c)
                if (c != AI) s[i + c] = row[s[i + c]];
        }
    });
}

// As above for any 8-bit layout with alpha at ai.
inline void apply_alpha_pairs8(QORPixmap& p, int ai, const uint8_t* table) {
    if (p.samples_per_pixel() == 2) apply_alpha_pairs8<2, 1>(p, table);
    else if (ai == 0) apply_alpha_pairs8<4, 0>(p, table);
    else apply_alpha_pairs8<4, 3>(p, table);
}

// A colour rule over every pixel: plain(v) on each sample of a pixmap without
// alpha; with alpha, pair(a, c) on each colour sample c of a pixel of alpha a
// (0 alpha left alone), through the 8-bit table of the pairs at 8 bits.
template <class T, uint32_t M, class Plain, class Pair>
void apply_colour_rule(QORPixmap& p, int ai, Plain plain, const uint8_t* (*pairs8)(), Pair pair) {
    const size_t spp = p.samples_per_pixel();
    if (ai < 0) {
        for_each_row<T>(p, [&](T* s, size_t n) {
            for (size_t i = 0; i < n; ++i) s[i] = static_cast<T>(plain(s[i]));
        });
        return;
    }
    if constexpr (M == 255) {
        apply_alpha_pairs8(p, ai, pairs8());
        return;
    }
    for_each_row<T>(p, [&](T* s, size_t n) {
        for (size_t i = 0; i < n; i += spp) {
            T* px = s + i;
            const uint32_t a = px[ai];
            if (a == 0) continue;
            for (size_t c = 0; c < spp; ++c)
                if (int(c) != ai) px[c] = static_cast<T>(pair(a, px[c]));
        }
    });
}

// Fills table[(a << 8) | c] with f(a, c) for every alpha and colour.
template <class F>
void build_alpha_pairs8(uint8_t* table, F&& f) {
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) table[(a << 8) | c] = static_cast<uint8_t>(f(a, c));
}

}  // namespace pixop
