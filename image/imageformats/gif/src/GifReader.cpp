// GIF reading: a decoder of the block structure and the variable-length LZW
// codes into a buffer of its own, then a copy into the pixmap. Codes, colour
// indices and sizes are all bounded.
#include "GifReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "QORClass.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"

// Decodes one image of a GIF file and hands it to a pixmap as 8-bit RGB. GifReader::read opens the
// file, lets gif_decode fill a GifDecodeState, and touches the pixmap only once that state is ok.
// Inside, gif_decode walks the blocks through Input; for an image, decode_image_data pulls codes
// from CodeReader, rebuilds their strings and feeds colour indices to Placer, which writes them
// into the buffer. They all share one file position, so each step has to leave it where the next
// block starts.
QOR_DEFINE_PIXMAP_READER(GifReader, "GifReader")

QORPixmapReader* new_gif_reader(const QORString& file_name) {
    return new (std::nothrow) GifReader(file_name);
}

void register_gif_format(PixmapFormatRegistrar& registrar) {
    registrar.add_reader("GifReader", {"gif", "GIF"}, &new_gif_reader);
}

namespace {

// 4096 is 2 to the 12th, so a code of kMaxCodeBits bits cannot index past the tables; change the
// two together.
constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;
// Images up to this many pixels get a buffer whatever the file's length;
// larger ones only when the remaining data could produce them.
constexpr uint64_t kAlwaysAllowedPixels = uint64_t(1) << 22;

struct Palette {
    unsigned char rgb[256 * 3] = {};  // entries the file does not give are black
};

// Borrows the caller's FILE and moves its position; closing it stays with the caller.
class Input {
public:
    explicit Input(FILE* f) : f_(f) {}
    int byte() { return std::fgetc(f_); }
    bool block(unsigned char* p, size_t n) { return std::fread(p, 1, n, f_) == n; }
    int u16() {
        unsigned char b[2];
        return block(b, 2) ? b[0] | (b[1] << 8) : -1;
    }
    // Reads instead of seeking, because a seek past the end would succeed and hide a truncated
    // file.
    bool skip(size_t n) {
        unsigned char scratch[256];
        while (n > 0) {
            const size_t k = std::min(n, sizeof scratch);
            if (!block(scratch, k)) return false;
            n -= k;
        }
        return true;
    }
    // Bytes from here to the end of the file.
    uint64_t remaining() {
        const long here = std::ftell(f_);
        // A file that cannot seek gives 0, which makes gif_decode refuse images above
        // kAlwaysAllowedPixels.
        if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0) return 0;
        const long end = std::ftell(f_);
        std::fseek(f_, here, SEEK_SET);
        return end > here ? static_cast<uint64_t>(end - here) : 0;
    }

private:
    FILE* f_;
};

bool read_palette(Input& in, int flags, Palette& p) {
    // The low three bits give the size: 2 means 2 << 2 = 8 entries or 24 bytes, and 7 means 256
    // entries or 768 bytes, exactly what rgb holds.
    const size_t entries = size_t(2) << (flags & 7);
    return in.block(p.rgb, entries * 3);
}

// Reads the data blocks of an extension; a graphic control block is kept.
bool read_extension(Input& in, GifDecodeState& s) {
    const int label = in.byte();
    if (label < 0) return false;
    bool first = true;
    for (;;) {
        const int n = in.byte();
        if (n < 0) return false;
        if (n == 0) return true;
        unsigned char data[255];
        if (!in.block(data, static_cast<size_t>(n))) return false;
        // Only the first data block counts, and only when it has the four bytes read below.
        if (label == 0xF9 && first && n >= 4) {
            s.disposal = (data[0] >> 2) & 7;
            s.user_input = (data[0] >> 1) & 1;
            s.delay = data[1] | (data[2] << 8);
            if (data[0] & 1) s.transparent_index = data[3];
        }
        first = false;
    }
}

// Where decoded pixels go, in the row order of plain or interlaced images.
class Placer {
public:
    Placer(unsigned char* image, const Palette& palette, int width, int height, bool interlaced)
        : image_(image), palette_(palette), width_(width), height_(height), interlaced_(interlaced) {}

    bool done() const { return image_ == nullptr || y_ >= height_ || width_ == 0; }

    // The index must be below 256. decode_image_data ensures it: roots lie below clear, at most
    // 256, and suffixes are bytes.
    void put(unsigned index) {
        if (done()) return;
        std::memcpy(image_ + (static_cast<size_t>(y_) * width_ + x_) * 3, palette_.rgb + 3 * index, 3);
        if (++x_ < width_) return;
        x_ = 0;
        if (!interlaced_) {
            ++y_;
            return;
        }
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        // Interlaced rows come in four passes, and the loop steps over passes that have no row in
        // a short image. With height 5 the order is 0, 4, 2, 1, 3; the next step gives 5 in the
        // last pass, and done() turns true.
        y_ += kStep[pass_];
        while (y_ >= height_ && pass_ < 3) {
            ++pass_;
            y_ = kStart[pass_];
        }
    }

private:
    unsigned char* image_;
    const Palette& palette_;
    int width_, height_;
    bool interlaced_;
    int x_ = 0, y_ = 0, pass_ = 0;
};

// The LZW codes of the concatenated data blocks, least significant bit first.
class CodeReader {
public:
    explicit CodeReader(Input& in) : in_(in) {}
    // A code of n bits, or -1 when the data ran out.
    int next(int n) {
        // At most 11 bits are waiting when a byte is added, so the buffer never holds more than
        // 19. With n = 3 the bytes 0x8C 0x2D give 4, 1, then 6, whose top bit comes from the
        // second byte.
        while (bits_ < n) {
            if (left_ == 0) {
                if (ended_) return -1;
                const int len = in_.byte();
                if (len <= 0) {
                    ended_ = true;
                    return -1;
                }
                left_ = len;
            }
            const int b = in_.byte();
            if (b < 0) {
                ended_ = true;
                return -1;
            }
            --left_;
            buffer_ |= static_cast<uint32_t>(b) << bits_;
            bits_ += 8;
        }
        const int code = static_cast<int>(buffer_ & ((1u << n) - 1));
        buffer_ >>= n;
        bits_ -= n;
        return code;
    }
    // Reads past what is left of the data blocks, through the terminating one.
    bool skip_rest() {
        if (ended_) return true;
        // Whole bytes are skipped here, whatever bits are still buffered, so that gif_decode finds
        // the next block marker.
        if (left_ > 0 && !in_.skip(static_cast<size_t>(left_))) return false;
        for (;;) {
            const int len = in_.byte();
            if (len < 0) return false;
            if (len == 0) return true;
            if (!in_.skip(static_cast<size_t>(len))) return false;
        }
    }

private:
    Input& in_;
    int left_ = 0;
    bool ended_ = false;
    uint32_t buffer_ = 0;
    int bits_ = 0;
};

bool decode_image_data(Input& in, Placer& out) {
    const int m = in.byte();
    if (m < 1 || m > 8) return false;
    const int clear = 1 << m;
    const int end = clear + 1;
    uint16_t prefix[kMaxCodes];
    unsigned char suffix[kMaxCodes];
    unsigned char first[kMaxCodes];
    unsigned char stack[kMaxCodes];
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = first[i] = static_cast<unsigned char>(i);
    }
    int next = clear + 2;
    int size = m + 1;
    int prev = -1;
    CodeReader codes(in);
    // Puts the string of a code: its root value, then the suffixes in order.
    auto emit = [&](int code) {
        // Surplus pixels and unwanted images give no output, but the main loop still builds the
        // table, since code widths depend on it.
        if (out.done()) return;
        int n = 0;
        int c = code;
        // A prefix is always a lower code than its entry, so the walk ends at a root and the stack
        // cannot overflow.
        for (; c >= clear; c = prefix[c]) stack[n++] = suffix[c];
        out.put(static_cast<unsigned>(c));
        while (n > 0) out.put(stack[--n]);
    };
    for (;;) {
        const int code = codes.next(size);
        if (code < 0) return false;  // the data ended before the end code
        if (code == clear) {
            next = clear + 2;
            size = m + 1;
            prev = -1;
            continue;
        }
        if (code == end) return codes.skip_rest();
        // After a clear, or at the start, there is no previous string to extend, so only a root
        // value is valid.
        if (prev < 0) {
            if (code >= clear) return false;
            emit(code);
            prev = code;
            continue;
        }
        if (code > next || (code == next && next >= kMaxCodes)) return false;
        // A code equal to next names the entry about to be made: the previous string plus its own
        // first value. With m = 2, code 1 followed by 6 (the first free code) puts 1, then 1 1.
        const unsigned char head = code < next ? first[code] : first[prev];
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(prev);
            suffix[next] = head;
            first[next] = first[prev];
            ++next;
            // With m = 2, codes grow from 3 to 4 bits once next reaches 8. At 4096 entries the
            // table freezes at 12 bits until a clear code.
            if (next == (1 << size) && size < kMaxCodeBits) ++size;
        }
        // Has to follow the table update, as code may be the entry just added.
        emit(code);
        prev = code;
    }
}

}  // namespace

// Images are numbered from 1. With header_only it returns at the wanted image's descriptor,
// leaving s.image empty.
bool gif_decode(FILE* file, int image_number, bool header_only, GifDecodeState& s) {
    s = GifDecodeState{};
    if (file == nullptr) return false;
    Input in(file);
    unsigned char sig[6];
    if (!in.block(sig, 6) || std::memcmp(sig, "GIF", 3) != 0 ||
        (std::memcmp(sig + 3, "87a", 3) != 0 && std::memcmp(sig + 3, "89a", 3) != 0))
        return false;
    unsigned char screen[7];
    if (!in.block(screen, 7)) return false;
    Palette global;
    if ((screen[4] & 0x80) && !read_palette(in, screen[4], global)) return false;

    int seen = 0;
    for (;;) {
        const int c = in.byte();
        if (c < 0) break;
        if (c == ';') {
            if (seen < image_number) break;
            return s.ok;
        }
        if (c == '!') {
            if (!read_extension(in, s)) break;
            continue;
        }
        if (c != ',') continue;
        ++seen;
        unsigned char desc[9];
        if (!in.block(desc, 9)) break;
        const int width = desc[4] | (desc[5] << 8);
        const int height = desc[6] | (desc[7] << 8);
        const int flags = desc[8];
        const bool wanted = seen == image_number;
        if (wanted) {
            s.width = width;
            s.height = height;
            s.ok = true;
            if (header_only) return true;
        }
        Palette local;
        const Palette* palette = &global;
        if (flags & 0x80) {
            if (!read_palette(in, flags, local)) break;
            palette = &local;
        }
        std::vector<unsigned char> buffer;
        if (wanted) {
            const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
            // Every code is at least two bits and a string at most 4096 values.
            const uint64_t codes = in.remaining() * 4;
            // Each code can lengthen the longest string by one value, hence the sum 1 + 2 + ... up
            // to the table limit. For 1000 bytes left, 4000 codes allow 8,002,000 pixels.
            const uint64_t most = codes <= kMaxCodes ? codes * (codes + 1) / 2 : codes * kMaxCodes;
            if (pixels > kAlwaysAllowedPixels && pixels > most) break;
            try {
                buffer.assign(static_cast<size_t>(pixels) * 3, 0);
            } catch (const std::bad_alloc&) {
                break;
            }
        }
        // A null image makes the placer discard everything, so an earlier image is decoded just to
        // get past it.
        Placer out(wanted ? buffer.data() : nullptr, *palette, width, height, (flags & 0x40) != 0);
        if (!decode_image_data(in, out)) break;
        if (wanted) {
            s.image = std::move(buffer);
            return true;
        }
    }
    // Any break lands here; width and height may remain set, so callers must check ok.
    s.ok = false;
    s.image.clear();
    return false;
}

void GifReader::read(QORPixmap* pixmap, bool header_only) {
    clear_error();
    if (pixmap == nullptr) return;
    const char* name = file_name_.c_str();
    FILE* file = open_for_reading(name);
    if (file == nullptr) return;
    GifDecodeState state;
    gif_decode(file, 1, header_only, state);
    std::fclose(file);
    if (!state.ok) {
        report_error(name, PIXMAP_READ_FAILED);
        return;
    }
    pixmap->reset(state.width, state.height, 3, 8, 0);
    if (!header_only) {
        // data_size() reflects the reset above, and the sizes must match before the copy, which
        // uses the decoder's length.
        if (state.image.size() != pixmap->data_size() || !pixmap->allocate_data()) {
            report_error(name, PIXMAP_READ_FAILED);
        } else if (!state.image.empty()) {
            std::memcpy(pixmap->data(), state.image.data(), state.image.size());
        }
    }
    pixmap->centre_origin();
    read_side_file(file_name_, pixmap);
}
