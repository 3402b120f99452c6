/*
 * Works out which libjpeg quality a JPEG-compressed TIFF was written with. It takes quantisation
 * table 0 from the file's shared JPEG tables, then has libjpeg build its own table for one quality
 * after another until the two agree. Files with another codec, no such table or custom tables give
 * 0.
 */
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <csetjmp>
#include <cstdio>

#include "TiffUtil.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

// The position in an 8 x 8 block of each value of a stored (zigzag) table.
constexpr int kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Quantisation table 0 of a JPEG stream or tables-only stream, in zigzag
// order; false when it holds none.
bool luminance_table(const unsigned char* p, size_t n, unsigned table[64]) {
    size_t at = 0;
    // Four bytes cover a marker and its length, so no read passes the end.
    while (at + 4 <= n) {
        if (p[at] != 0xFF) return false;
        const unsigned marker = p[at + 1];
        // These markers stand alone, with no length field to skip.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;
        // The length counts its own two bytes but not the marker: a segment with one 8-bit table
        // has 2 + 1 + 64 = 67, and the next marker is 69 bytes on.
        const size_t length = size_t(p[at + 2]) << 8 | p[at + 3];
        if (length < 2 || at + 2 + length > n) return false;
        if (marker == 0xDB) {
            size_t q = at + 4;
            const size_t end = at + 2 + length;
            // One segment may hold several tables, each 65 or 129 bytes with its leading byte, so
            // others are stepped over until table 0 turns up.
            while (q < end) {
                const unsigned precision = p[q] >> 4, id = p[q] & 15;
                const size_t bytes = precision != 0 ? 2 : 1;
                if (precision > 1 || q + 1 + 64 * bytes > end) return false;
                if (id == 0) {
                    for (int k = 0; k < 64; ++k)
                        table[k] = bytes == 2 ? unsigned(p[q + 1 + 2 * k]) << 8 | p[q + 2 + 2 * k] : p[q + 1 + k];
                    return true;
                }
                q += 1 + 64 * bytes;
            }
        }
        at += 2 + length;
    }
    return false;
}

// libjpeg's fatal errors return here instead of ending the process.
struct Errors {
    // Must stay the first member: fail casts the manager's address back to Errors.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void ignore_message(j_common_ptr) {}
void fail(j_common_ptr c) { std::longjmp(reinterpret_cast<Errors*>(c->err)->back, 1); }

// The lowest quality whose libjpeg luminance table is the stored one, with and
// without the baseline limit of 255 (libtiff writes without it); 0 for none.
int matching_quality(const unsigned stored[64]) {
    jpeg_compress_struct c{};
    Errors errors{};
    c.err = jpeg_std_error(&errors.manager);
    errors.manager.output_message = ignore_message;
    errors.manager.error_exit = fail;
    // Volatile, because a local changed after setjmp has no reliable value once longjmp returns.
    volatile int found = 0;
    if (setjmp(errors.back) == 0) {
        jpeg_create_compress(&c);
        c.in_color_space = JCS_RGB;
        c.input_components = 3;
        jpeg_set_defaults(&c);
        // The limit matters at low qualities: at quality 1 the first entry is 800 without it and
        // 255 with it.
        for (int baseline = 0; baseline < 2 && found == 0; ++baseline) {
            for (int quality = 1; quality <= 100 && found == 0; ++quality) {
                jpeg_set_quality(&c, quality, baseline);
                const JQUANT_TBL* made = c.quant_tbl_ptrs[0];
                bool same = made != nullptr;
                // libjpeg keeps its table in natural order and the file in zigzag order, so
                // stored[2] is compared with quantval[8].
                for (int k = 0; k < 64 && same; ++k) same = made->quantval[kNaturalOrder[k]] == stored[k];
                if (same) found = quality;
            }
        }
    }
    // Reached after a normal search and after a longjmp alike, so libjpeg's memory is released
    // either way.
    jpeg_destroy_compress(&c);
    return found;
}

}  // namespace

int tiff_jpeg_quality(TIFF* tif) {
    uint16_t codec = 0;
    if (tif == nullptr || !TIFFGetField(tif, TIFFTAG_COMPRESSION, &codec) || codec != COMPRESSION_JPEG) return 0;
    uint32_t length = 0;
    const void* tables = nullptr;
    unsigned stored[64];
    // The tables remain libtiff's memory and are only read here.
    if (!TIFFGetField(tif, TIFFTAG_JPEGTABLES, &length, &tables) || tables == nullptr ||
        !luminance_table(static_cast<const unsigned char*>(tables), length, stored))
        return 0;
    return matching_quality(stored);
}
