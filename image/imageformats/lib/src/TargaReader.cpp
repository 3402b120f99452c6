// Targa reading: the 18-byte header, the optional version 2 footer and
// extension area, then raw or run-length coded rows. Every count and offset
// from the file is checked against the bytes there are.
#include "TargaReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "FileScanner.h"
#include "QORClass.h"
#include "QORPixmapRegistry.h"
#include "TargaWriter.h"

QOR_DEFINE_PIXMAP_READER(TargaReader, "TargaReader")

QORPixmapReader* new_targa_reader(const QORString& file_name) {
    return new (std::nothrow) TargaReader(file_name);
}

// Extensions are given without the dot, the form in which find_pixmap_reader looks them up.
void register_targa_format(PixmapFormatRegistrar& registrar) {
    registrar.add_reader("TargaReader", {"tga", "TGA"}, &new_targa_reader);
    registrar.add_writer("TargaWriter", &TargaWriter::read_function, {"TGA"}, &new_targa_writer);
}

namespace {

constexpr int kHeaderSize = 18;
constexpr int kFooterSize = 26;
constexpr int kExtensionSize = 495;
constexpr int kAspectAt = 474;      // numerator, then denominator
constexpr int kAttributesAt = 494;  // 3: straight alpha, 4: premultiplied
// The array includes its terminating zero, 18 bytes in all. Compared from footer byte 8 it reaches
// exactly to the end of the 26-byte footer, so the zero must be in the file too.
constexpr char kSignature[] = "TRUEVISION-XFILE.";
// Images up to this many pixels may be allocated whatever the file's length;
// larger ones only when the remaining bytes could encode them.
constexpr uint64_t kAlwaysAllowedPixels = uint64_t(1) << 22;

struct Header {
    int id_length = 0;
    int colour_map_type = 0;
    int image_type = 0;
    int colour_map_length = 0;
    int colour_map_entry_bits = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int descriptor = 0;
};

// When present is false the other fields stay zero and must not be used as file data.
struct Extension {
    bool present = false;
    int aspect_numerator = 0;
    int aspect_denominator = 0;
    int attributes = 0;
};

// Low byte first: the bytes 0x80 0x02 give 640.
int le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned long before the shift, because shifting it by 24 as an int
// could run into the sign bit.
long le32(const unsigned char* p) {
    return static_cast<long>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24));
}

// Follows the offset in the footer to the extension area. A missing or damaged footer or area is
// no error and just gives present == false. The scanner is left wherever the last step put it, so
// the caller must seek before reading pixels.
Extension read_extension(FileScanner& in, long file_size) {
    Extension ext;
    // Header and footer together need 44 bytes. This test also turns away the size -1 that read
    // passes for a file that is not open.
    if (file_size < kHeaderSize + kFooterSize || in.seek(-kFooterSize, 2) < 0) return ext;
    unsigned char footer[kFooterSize];
    if (in.read_block(kFooterSize, reinterpret_cast<char*>(footer)) != kFooterSize) return ext;
    const long offset = le32(footer);
    if (std::memcmp(footer + 8, kSignature, sizeof kSignature) != 0 || offset <= 0) return ext;
    unsigned char area[kExtensionSize];
    // Subtracting from the file size avoids overflow in offset + size. For a 400-byte file the
    // limit is -95, so any positive offset is refused.
    if (offset > file_size - kExtensionSize || in.seek(static_cast<int>(offset), 0) < 0) return ext;
    if (in.read_block(kExtensionSize, reinterpret_cast<char*>(area)) != kExtensionSize) return ext;
    ext.present = true;
    ext.aspect_numerator = le16(area + kAspectAt);
    ext.aspect_denominator = le16(area + kAspectAt + 2);
    ext.attributes = area[kAttributesAt];
    return ext;
}

// Reads the packed pixels of the image row by row. Run-length packets carry
// over from one row to the next.
class RowSource {
public:
    RowSource(FileScanner& in, int bytes_per_pixel, bool run_length)
        : in_(in), d_(bytes_per_pixel), run_length_(run_length) {}

    // Fills width pixels; false when the data ran out (the rest is zero).
    bool next_row(unsigned char* row, int width) {
        const int want = width * d_;
        int done = 0;
        if (!run_length_) {
            done = in_.read_block(want, reinterpret_cast<char*>(row));
        } else {
            // A packet may end in a later row. With a width of 5, a packet of 8 pixels fills this
            // row and leaves 3 in left_ for the next one.
            int x = 0;
            while (x < width) {
                if (left_ == 0 && !start_packet()) break;
                const int n = std::min(left_, width - x);
                unsigned char* at = row + static_cast<size_t>(x) * d_;
                if (is_run_) {
                    for (int i = 0; i < n; ++i) std::memcpy(at + static_cast<size_t>(i) * d_, value_, d_);
                } else if (in_.read_block(n * d_, reinterpret_cast<char*>(at)) != n * d_) {
                    // The rest of a cut-off packet is dropped, so the next row starts by asking
                    // for a new packet. The pixels of this block are not added to x and are zeroed
                    // below, even those that did arrive.
                    left_ = 0;
                    break;
                }
                left_ -= n;
                x += n;
            }
            done = x * d_;
        }
        if (done < want) {
            // The clamp keeps a negative count from read_block from placing the start before the
            // row. Zeroing means that no stale bytes from the previous row remain in the reused
            // buffer.
            std::memset(row + std::max(done, 0), 0, static_cast<size_t>(want - std::max(done, 0)));
            return false;
        }
        return true;
    }

private:
    // The low seven bits hold the count less one and the top bit marks a run. 0x83 is a run of 4
    // equal pixels, while 0x02 announces 3 separate ones.
    bool start_packet() {
        const int h = in_.get_byte();
        if (h < 0) return false;
        left_ = (h & 127) + 1;
        is_run_ = (h & 128) != 0;
        // The repeated pixel is read once and kept in value_, so that a run can go on in the next
        // row.
        if (is_run_ && in_.read_block(d_, reinterpret_cast<char*>(value_)) != d_) {
            left_ = 0;
            return false;
        }
        return true;
    }

    FileScanner& in_;
    int d_;
    bool run_length_;
    // Pixels of the current packet not yet delivered; kept between calls to next_row.
    int left_ = 0;
    bool is_run_ = false;
    // Room for the largest pixel, 4 bytes at a depth of 32.
    unsigned char value_[4] = {0, 0, 0, 0};
};

// Scales the three colours by alpha, rounding to nearest: 200 at alpha 128 is (25600 + 127) / 255
// = 100. Alpha 255 would change nothing and is skipped.
void premultiply_row(unsigned char* p, int width) {
    for (int x = 0; x < width; ++x, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>((p[c] * a + 127) / 255);
    }
}

// has_alpha: the fourth byte of a 32-bit pixel is alpha; otherwise it is
// padding and the pixel is opaque.
void convert_row(const unsigned char* in, unsigned char* out, int width, int d, bool has_alpha) {
    switch (d) {
        case 1:
            std::memcpy(out, in, static_cast<size_t>(width));
            break;
        case 2:
            for (int x = 0; x < width; ++x, in += 2, out += 3) {
                // Five bits per colour, with the top bit ignored. The value 0x7C00 gives 248, 0,
                // 0; since the low three bits stay zero, 248 is the largest result.
                const int v = in[0] | (in[1] << 8);
                out[0] = static_cast<unsigned char>(((v >> 10) & 31) << 3);
                out[1] = static_cast<unsigned char>(((v >> 5) & 31) << 3);
                out[2] = static_cast<unsigned char>((v & 31) << 3);
            }
            break;
        case 3:
            for (int x = 0; x < width; ++x, in += 3, out += 3) {
                // The file stores blue first and the pixmap takes red first, so the outer two
                // bytes change places.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
            break;
        default:
            for (int x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = has_alpha ? in[3] : 255;
            }
            break;
    }
}

}  // namespace

// Reads the header, looks for the extension area at the end of the file, sizes the pixmap and
// then, unless header_only is set, decodes the rows. A header-only read therefore still supplies
// the dimensions and the aspect ratio.
void TargaReader::read(QORPixmap* pixmap, bool header_only) {
    clear_error();
    if (pixmap == nullptr) return;
    const char* name = file_name_.c_str();
    // An unopenable file reads as the end of the file throughout, which gives
    // "Unsupported type" below.
    FileScanner in(file_name_);
    in.set_byte_order(1);
    if (in.is_open()) in.set_buffer_size(1 << 16);

    // The reads below follow the file byte by byte and add up to kHeaderSize. Values that are not
    // needed must still be read, or every later field would shift.
    Header h;
    h.id_length = in.get_byte();
    h.colour_map_type = in.get_byte();
    h.image_type = in.get_byte();
    in.read_u16();  // first colour map index
    h.colour_map_length = in.read_u16();
    h.colour_map_entry_bits = in.get_byte();
    in.read_u16();  // x origin
    in.read_u16();  // y origin
    h.width = in.read_u16();
    h.height = in.read_u16();
    h.depth = in.get_byte();
    h.descriptor = in.get_byte();
    // The descriptor is the last header byte, and get_byte gives a negative value at the end of
    // the file. Having this byte means the earlier ones were there as well.
    const bool header_complete = h.descriptor >= 0;

    const long file_size = in.is_open() ? in.seek(0, 2) : -1;
    const Extension ext = header_complete ? read_extension(in, file_size) : Extension{};

    // Tested before completeness, so a short file whose type byte is 0 reports a failed read, not
    // an unsupported type.
    if (h.image_type == 0) {
        report_error(name, PIXMAP_READ_FAILED);
        return;
    }
    if (!header_complete || (h.image_type != 2 && h.image_type != 10)) {
        report_error(name, PIXMAP_UNSUPPORTED_TYPE);
        return;
    }
    uint32_t samples = 0;
    switch (h.depth) {
        // The sample counts must match what convert_row writes: one byte for depth 8, three for
        // 15, 16 and 24, four for 32.
        case 8: samples = 1; break;
        case 15:
        case 16:
        case 24: samples = 3; break;
        case 32: samples = 4; break;
        default:
            report_error(name, PIXMAP_UNSUPPORTED_TYPE);
            return;
    }
    pixmap->reset(h.width, h.height, samples, 8, 0);

    if (!header_only) {
        bool ok = (h.descriptor & 0x10) == 0;  // right-to-left rows are not read
        // Rounds up to whole bytes, so depths 15 and 16 both give 2.
        const int d = (h.depth + 7) / 8;
        // The colour map is not used, but its size is needed to step over it: 256 entries of 24
        // bits take 768 bytes.
        const long map_size = h.colour_map_type != 0
                                  ? static_cast<long>(h.colour_map_length) * ((h.colour_map_entry_bits + 7) / 8)
                                  : 0;
        const long data_at = kHeaderSize + h.id_length + map_size;
        const uint64_t pixels = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height);
        // Zero when the data would start past the end of the file, which avoids wrapping the
        // unsigned subtraction. For 4096 x 4096 pixels at 3 bytes each, the test below needs at
        // least 524284 remaining bytes: 16777216 * 4 / 128 - 4.
        const uint64_t remaining = file_size > data_at ? static_cast<uint64_t>(file_size - data_at) : 0;
        // A packet of 1 + d bytes stands for at most 128 pixels.
        if (ok && pixels > kAlwaysAllowedPixels && pixels * (1 + d) > (remaining + 1 + d) * 128) ok = false;
        // Needed because measuring the file and looking for the extension moved the read position.
        if (ok && in.seek(static_cast<int>(data_at), 0) < 0) ok = false;
        if (ok && !pixmap->allocate_data()) ok = false;
        if (ok) {
            std::vector<unsigned char> packed;
            try {
                packed.resize(static_cast<size_t>(h.width) * d);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            RowSource source(in, d, h.image_type == 10);
            // Without this bit the rows come bottom first: in an image of height 4, the first row
            // read goes to row 3.
            const bool top_first = (h.descriptor & 0x20) != 0;
            // The low four descriptor bits count the alpha bits of a pixel.
            const bool has_alpha = (h.descriptor & 0x0F) != 0;
            // Pixels are multiplied only when the extension area declares straight alpha. Without
            // that area, or with another attribute value, the colours are stored as they come.
            const bool premultiply = samples == 4 && has_alpha && ext.present && ext.attributes == 3;
            bool rows_ok = true;
            for (int i = 0; ok && h.width > 0 && i < h.height; ++i) {
                // A short row does not end the loop. The remaining rows are still filled, from
                // zeroed input once the data has run out, and the failure is reported after the
                // last one.
                if (!source.next_row(packed.data(), h.width)) rows_ok = false;
                unsigned char* row = pixmap->row(top_first ? i : h.height - 1 - i);
                convert_row(packed.data(), row, h.width, d, has_alpha);
                if (premultiply) premultiply_row(row, h.width);
            }
            ok = ok && rows_ok;
        }
        if (!ok) report_error(name, PIXMAP_READ_FAILED);
    }

    // Also reached after a header-only read or a failed pixel read. A zero denominator leaves the
    // pixmap's aspect ratio as it was, and the resolution is passed back unchanged.
    if (ext.present && ext.aspect_denominator != 0) {
        pixmap->set_dpi_and_aspect(pixmap->dpi(),
                                   static_cast<double>(ext.aspect_numerator) / ext.aspect_denominator);
    }
}
