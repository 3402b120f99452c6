// BMP reading: the file and information headers, the colour table, then the
// pixel block decoded by depth. Every count and run is bounded by the bytes
// there are and by the pixmap.
#include "BmpReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "FileScanner.h"
#include "QORClass.h"
#include "QORPixmapRegistry.h"

QOR_DEFINE_PIXMAP_READER(BmpReader, "BmpReader")

QORPixmapReader* new_bmp_reader(const QORString& file_name) {
    return new (std::nothrow) BmpReader(file_name);
}

void register_bmp_format(PixmapFormatRegistrar& registrar) {
    registrar.add_reader("BmpReader", {"bmp", "BMP"}, &new_bmp_reader);
}

namespace {

constexpr int kHeadersSize = 14 + 40;
constexpr long kBitFields = 3;
constexpr long kAlphaBitFields = 6;
// Images up to this many pixels may be allocated whatever the file's length;
// larger ones only when the pixel block could encode them.
constexpr uint64_t kAlwaysAllowedPixels = uint64_t(1) << 22;

int32_t as_signed(long v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Where decoded pixels go: rows counted from the bottom of the image.
class Rows {
public:
    Rows(QORPixmap* pixmap, bool top_down) : pixmap_(pixmap), top_down_(top_down) {}
    int width() const { return pixmap_->width(); }
    int height() const { return pixmap_->height(); }
    unsigned char* row(int from_bottom) const {
        return pixmap_->row(top_down_ ? from_bottom : height() - 1 - from_bottom);
    }

private:
    QORPixmap* pixmap_;
    bool top_down_;
};

void put_index(unsigned char* at, const std::array<unsigned char, 1024>& colours, unsigned index) {
    std::memcpy(at, colours.data() + 4 * (index & 255), 4);
}

// Returns false on a position jump, which is not supported.
bool decode_run_length(const std::vector<unsigned char>& block, const Rows& rows, int bits,
                       const std::array<unsigned char, 1024>& colours) {
    const size_t n = block.size();
    size_t at = 0;
    int x = 0;
    int y = 0;
    const int width = rows.width();
    auto put = [&](unsigned index) {
        if (x < width) put_index(rows.row(y) + 4 * static_cast<size_t>(x), colours, index);
        ++x;
    };
    while (at + 1 < n && y < rows.height()) {
        const unsigned count = block[at];
        const unsigned value = block[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count && x < width; ++i) {
                put(bits == 8 ? value : ((i & 1) == 0 ? value >> 4 : value & 15));
            }
            continue;
        }
        if (value == 0) {
            ++y;
            x = 0;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            return false;
        } else {
            const size_t bytes = bits == 8 ? value : (value + 1) / 2;
            for (unsigned i = 0; i < value && x < width; ++i) {
                const size_t byte_at = at + (bits == 8 ? i : i / 2);
                if (byte_at >= n) break;
                const unsigned b = block[byte_at];
                put(bits == 8 ? b : ((i & 1) == 0 ? b >> 4 : b & 15));
            }
            at += bytes + (bytes & 1);
        }
    }
    return true;
}

void decode_plain(const std::vector<unsigned char>& block, const Rows& rows, int bits,
                  const std::array<unsigned char, 1024>& colours) {
    const size_t width = static_cast<size_t>(rows.width());
    size_t stride = 0;
    switch (bits) {
        case 1: stride = ((width + 7) / 8 + 3) & ~size_t(3); break;
        case 4: stride = ((width + 1) / 2 + 3) & ~size_t(3); break;
        case 8: stride = (width + 3) & ~size_t(3); break;
        case 24: stride = (3 * width + 3) & ~size_t(3); break;
        default: stride = 4 * width; break;
    }
    // The 32-bit fourth byte: all zero is the usual unused field (opaque);
    // anything else is straight alpha, premultiplied here.
    bool alpha_used = false;
    if (bits == 32) {
        for (size_t i = 3; i < block.size() && !alpha_used; i += 4) alpha_used = block[i] != 0;
    }
    for (int y = 0; y < rows.height(); ++y) {
        const size_t start = static_cast<size_t>(y) * stride;
        if (stride == 0 || start >= block.size()) break;
        const unsigned char* in = block.data() + start;
        const size_t have = std::min(stride, block.size() - start);
        unsigned char* out = rows.row(y);
        for (size_t x = 0; x < width; ++x, out += 4) {
            switch (bits) {
                case 1: {
                    if (x / 8 >= have) return;
                    const unsigned char v = (in[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                    out[0] = out[1] = out[2] = v;
                    out[3] = 255;
                    break;
                }
                case 4:
                    if (x / 2 >= have) return;
                    put_index(out, colours, (x & 1) == 0 ? in[x / 2] >> 4 : in[x / 2] & 15);
                    break;
                case 8:
                    if (x >= have) return;
                    put_index(out, colours, in[x]);
                    break;
                case 24:
                    if (3 * x + 2 >= have) return;
                    out[0] = in[3 * x + 2];
                    out[1] = in[3 * x + 1];
                    out[2] = in[3 * x];
                    out[3] = 255;
                    break;
                default: {
                    if (4 * x + 3 >= have) return;
                    const unsigned a = alpha_used ? in[4 * x + 3] : 255;
                    out[0] = static_cast<unsigned char>((in[4 * x + 2] * a + 127) / 255);
                    out[1] = static_cast<unsigned char>((in[4 * x + 1] * a + 127) / 255);
                    out[2] = static_cast<unsigned char>((in[4 * x] * a + 127) / 255);
                    out[3] = static_cast<unsigned char>(a);
                    break;
                }
            }
        }
    }
}

}  // namespace

void BmpReader::read(QORPixmap* pixmap, bool header_only) {
    clear_error();
    colours_.fill(0);
    if (pixmap == nullptr) return;
    const char* name = file_name_.c_str();
    // An unopenable file reads as end-of-file values and fails the type check.
    FileScanner in(file_name_);
    in.set_byte_order(1);
    if (in.is_open()) in.set_buffer_size(1 << 16);

    const int type = in.read_u16();
    in.read_u32();  // file size
    in.read_u16();
    in.read_u16();
    const long data_offset = in.read_u32();
    const long header_size = in.read_u32();
    const int32_t width = as_signed(in.read_u32());
    const int32_t stored_height = as_signed(in.read_u32());
    in.read_u16();  // planes
    const int bits = in.read_u16();
    const long compression = in.read_u32();
    in.read_u32();  // image size
    const int32_t x_ppm = as_signed(in.read_u32());
    const int32_t y_ppm = as_signed(in.read_u32());
    const long colours_used = in.read_u32();
    const long important = in.read_u32();

    if (type != 0x4D42) report_error(name, PIXMAP_UNSUPPORTED_TYPE);
    if (header_size != 40) report_error(name, PIXMAP_UNSUPPORTED_TYPE);
    if (error_code() != PIXMAP_NO_ERROR) return;
    // The headers must be whole, the width positive and the height representable.
    if (important < 0 || width < 0 || stored_height == INT32_MIN) {
        report_error(name, PIXMAP_UNSUPPORTED_TYPE);
        return;
    }
    const bool top_down = stored_height < 0;
    const int height = top_down ? -stored_height : stored_height;

    pixmap->reset(width, height, 4, 8, 0);
    // A zero or negative density says nothing: the pixmap keeps its own.
    if (x_ppm > 0) {
        const double aspect = y_ppm > 0 ? static_cast<double>(y_ppm) / x_ppm : pixmap->pixel_aspect_ratio();
        pixmap->set_dpi_and_aspect(x_ppm * 0.0254, aspect);
    }
    if (header_only) return;

    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        report_error(name, PIXMAP_UNSUPPORTED_TYPE);
        return;
    }
    const long file_size = in.seek(0, 2);
    long table_bytes = 0;
    if (bits <= 8) table_bytes = 4 * (colours_used != 0 ? colours_used : (1L << bits));
    // Bit-field compression of 32-bit pixels puts the red, green and blue
    // masks after the header, and alpha's too for its alpha variant; only the
    // plain byte positions are read.
    const bool alpha_bit_fields = bits == 32 && compression == kAlphaBitFields;
    const bool bit_fields = (bits == 32 && compression == kBitFields) || alpha_bit_fields;
    const long mask_bytes = alpha_bit_fields ? 16 : bit_fields ? 12 : 0;
    const long table_end = kHeadersSize + mask_bytes + table_bytes;
    if (colours_used < 0 || file_size < table_end) {
        report_error(name, PIXMAP_READ_FAILED);
        return;
    }
    if (bit_fields) {
        in.seek(kHeadersSize, 0);
        const long red = in.read_u32();
        const long green = in.read_u32();
        const long blue = in.read_u32();
        const long alpha = alpha_bit_fields ? in.read_u32() : 0xFF000000L;
        if (red != 0x00FF0000 || green != 0x0000FF00 || blue != 0x000000FF || alpha != 0xFF000000L) {
            report_error(name, PIXMAP_UNSUPPORTED_TYPE);
            return;
        }
    }
    // A larger colour table than colours-used says, or padding, may come
    // before the pixels: the file's offset says where they start, when it
    // lies within the file and past the table.
    const long block_at = data_offset >= table_end && data_offset < file_size ? data_offset : table_end;
    const uint64_t block_bytes = static_cast<uint64_t>(file_size - block_at);
    const bool run_length = compression != 0 && (bits == 4 || bits == 8);
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // A run pair of two bytes gives at most 255 pixels; a plain byte at most 8.
    const uint64_t per_byte = run_length ? 128 : (bits < 8 ? static_cast<uint64_t>(8 / bits) : 1);
    if (pixels > kAlwaysAllowedPixels && pixels > (block_bytes + 4) * per_byte) {
        report_error(name, PIXMAP_READ_FAILED);
        return;
    }
    if (!pixmap->allocate_data()) {
        report_error(name, PIXMAP_READ_FAILED);
        return;
    }
    std::memset(pixmap->data(), 0, pixmap->data_size());

    in.seek(kHeadersSize, 0);
    if (bits <= 8) {
        const long entries = table_bytes / 4;
        unsigned char entry[4];
        for (long i = 0; i < entries && i < 256; ++i) {
            if (in.read_block(4, reinterpret_cast<char*>(entry)) != 4) break;
            colours_[4 * i] = entry[2];
            colours_[4 * i + 1] = entry[1];
            colours_[4 * i + 2] = entry[0];
            colours_[4 * i + 3] = 255;
        }
    }
    std::vector<unsigned char> block;
    try {
        block.resize(static_cast<size_t>(std::min<uint64_t>(block_bytes, INT_MAX)));
    } catch (const std::bad_alloc&) {
        report_error(name, PIXMAP_READ_FAILED);
        return;
    }
    in.seek(static_cast<int>(block_at), 0);
    const int got = in.read_block(static_cast<int>(block.size()), reinterpret_cast<char*>(block.data()));
    block.resize(static_cast<size_t>(std::max(got, 0)));

    const Rows rows(pixmap, top_down);
    if (width == 0 || height == 0) return;
    if (run_length) {
        if (!decode_run_length(block, rows, bits, colours_)) report_error(name, PIXMAP_UNSUPPORTED_TYPE);
    } else {
        decode_plain(block, rows, bits, colours_);
    }
}
