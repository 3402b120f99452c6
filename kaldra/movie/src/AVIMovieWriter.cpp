/*
 * Builds the movie in a pending file that close puts in place or drops. begin writes provisional
 * headers and opens the first RIFF list; add_frame appends chunks through add_chunk, which starts
 * a new list when the size limit nears. add_sound and add_sounds go through write_sound to
 * interleave_sound, which copies the whole movie into a second pending file with sound between the
 * frames. close ends the last list, then writes the headers over the first ones, now with the real
 * counts and sizes. Offsets come from position_, which must match the end of the file, and once
 * failed_ is set close gives up the movie.
 */
#include "AVIMovieWriter.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "PcmConverter.h"
#include "QORLinkedList.h"
#include "QORPixmap.h"
#include "RiffBytes.h"
#include "Settings.h"
#include "SoundTrack.h"

namespace {

// Packs four characters with the first in the lowest byte, so that writing the number low byte
// first gives them back in order.
constexpr std::uint32_t fourcc(const char* c) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[3])) << 24);
}

// Entries each stream's super index has room for: one per RIFF list.
constexpr std::uint32_t kSuperEntries = 256;
// The 24 bytes of fields, then 16 for each entry: 24 + 16 * 256 = 4120. It does not depend on the
// entries used, which keeps the headers at one size.
constexpr std::uint32_t kIndxSize = 24 + 16 * kSuperEntries;
// Only the first four bytes carry a value, the frame count; the rest are zeros.
constexpr std::uint32_t kDmlhSize = 248;
// The most sound put in one chunk, which also bounds the buffer a piece is made in.
constexpr std::uint32_t kAudioChunk = 1u << 20;
// The same number as kHasIndex but another field: this one marks an "idx1" entry, that one the
// main header's flags.
constexpr std::uint32_t kKeyFrame = 0x10;
constexpr std::uint32_t kHasIndex = 0x10;
// Keeps a frame's size well inside the 32-bit chunk fields. A frame of 16384 by 16384 pixels, 4
// bytes each, is exactly the limit and is taken.
constexpr std::uint32_t kFrameLimit = 1u << 30;
// The sound a movie takes: rates up to the highest studio rate, and more
// channels than any speaker layout names.
constexpr std::uint32_t kMaxSoundRate = 768000;
// With at most 64 bits a sample, a block is at most 64 * 8 = 512 bytes and a second at most 768000
// * 512 = 393216000, which fits the 32-bit rate fields.
constexpr std::uint32_t kMaxSoundChannels = 64;
constexpr std::uint16_t kFloatTag = 3;
constexpr std::uint16_t kExtensibleTag = 0xfffe;
// Two bytes of valid bits, four of channel mask and sixteen of sub-format.
constexpr std::uint32_t kExtensionSize = 22;

// A growing buffer of little-endian fields, the order RIFF wants whatever the machine:
// u32(0x12345678) appends 78 56 34 12. Headers are built here first, so that sizes known only
// later can be patched before a single write.
class Bytes {
public:
    void u8(std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) { u8(v & 0xff), u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); }
    void u64(std::uint64_t v) { u32(static_cast<std::uint32_t>(v)), u32(static_cast<std::uint32_t>(v >> 32)); }
    void code(const char* c) {
        for (int i = 0; i < 4; ++i) u8(static_cast<unsigned char>(c[i]));
    }
    void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
    // The four bytes at `at` must have been appended already; nothing grows here.
    void patch32(std::size_t at, std::uint32_t v) { riff::put32(b.data() + at, v); }
    std::size_t size() const { return b.size(); }
    std::vector<std::uint8_t> b;
};

// Red and blue change places; green and alpha stay.
inline std::uint32_t swap_red_blue(std::uint32_t v) {
    // Loaded on a little-endian machine, red is the low byte: 0xff332211 becomes 0xff112233.
    return (v & 0xff00ff00u) | ((v & 0xffu) << 16) | ((v >> 16) & 0xffu);
}

// The rows of an 8-bit RGBA pixmap, bottom row first, as BGRA.
void convert_rows(const QORPixmap& p, std::uint8_t* out) {
    const int w = p.width(), h = p.height();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = p.row(h - 1 - y);
        // Widened before multiplying, so that large frames do not overflow an int. Rows of 4-byte
        // pixels need no padding to the bitmap's 4-byte row boundary.
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            std::uint32_t v;
            std::memcpy(&v, src + 4 * x, 4);
            v = swap_red_blue(v);
            std::memcpy(dst + 4 * x, &v, 4);
        }
    }
}

// The frame's pixels as BGRA rows into out; false when it has none.
bool frame_pixels(QORPixmap& p, std::uint8_t* out) {
    // out must have room for width * height * 4 bytes. Loading comes first, as the type and the
    // data are looked at next.
    if (!p.ensure_loaded() || p.data() == nullptr) return false;
    if (p.type() == QORPixmap::RGBA8) {
        convert_rows(p, out);
        return true;
    }
    // The conversion goes into a pixmap of its own, released on return, so the caller's keeps its
    // type.
    std::unique_ptr<QORPixmap> rgba(p.converted_to(QORPixmap::RGBA8));
    if (rgba == nullptr || rgba->data() == nullptr) return false;
    convert_rows(*rgba, out);
    return true;
}

// Runs io(done, left, offset) until n bytes at `at` are done; false when it fails.
template <class IO>
bool whole_at(std::uint64_t at, std::size_t n, IO&& io) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = io(done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        // Zero counts as failure too: for a read it means the file ended before n bytes, and
        // trying again would loop forever.
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// Why a sound format would make a movie's sound absurdly large; "" when it
// would not.
std::string sound_size_problem(const WaveFormat& f) {
    if (f.samples_per_second < 1 || f.samples_per_second > kMaxSoundRate)
        return "has " + std::to_string(f.samples_per_second) + " samples a second, outside the 1 to " +
               std::to_string(kMaxSoundRate) + " a movie takes";
    if (f.channels < 1 || f.channels > kMaxSoundChannels || f.bits_per_sample > 64)
        return "has " + std::to_string(f.channels) + " channels of " + std::to_string(f.bits_per_sample) +
               " bits, more than a movie takes";
    return "";
}

// The record a movie stores for sound of the format, or why it cannot: PCM
// or float samples of whole bytes, in blocks of every channel's sample. An
// extensible record that says no more than the plain one becomes the plain
// one, which every player reads; another keeps its 22-byte extension.
bool storable_sound(const WaveFormat& f, WaveFormat& stored, std::string& why) {
    const PcmKind kind = pcm_kind(f);
    if (kind == PcmKind::kOther) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "0x%04x", static_cast<unsigned>(f.format_tag));
        why = std::string("is in a format a movie cannot hold (tag ") + tag +
              (f.format_tag == kExtensibleTag ? " without its extension)" : ")");
        return false;
    }
    why = sound_size_problem(f);
    if (!why.empty()) return false;
    // For 16-bit stereo the block must be 2 * (16 / 8) = 4 bytes. Later sizes are cut and divided
    // by block_align, so it must be right and not zero.
    if (f.bits_per_sample < 8 || f.bits_per_sample % 8 != 0 ||
        f.block_align != f.channels * (f.bits_per_sample / 8)) {
        why = "has blocks of " + std::to_string(f.block_align) + " bytes for " + std::to_string(f.channels) +
              " channels of " + std::to_string(f.bits_per_sample) + " bits";
        return false;
    }
    stored = f;
    // Worked out anew, not taken from the track, so that the stored rate agrees with the block
    // size just checked.
    stored.average_bytes_per_second = f.samples_per_second * f.block_align;
    if (f.format_tag != kExtensibleTag) {
        stored.extra.clear();
        return true;
    }
    // Six bytes of the extension are read, so pcm_kind has to give kOther for an extensible record
    // that lacks it.
    const std::uint32_t valid = riff::get16(f.extra.data());
    const std::uint32_t mask = riff::get32(f.extra.data() + 2);
    // The speakers a plain record implies: front centre for one channel, front left and right for
    // two. With 24-bit samples, a valid count of 24 and mask 0x3 drop the extension, while 20
    // valid bits keep it.
    const std::uint32_t usual_mask = f.channels == 1 ? 0x4 : 0x3;
    if ((valid == 0 || valid == f.bits_per_sample) && f.channels <= 2 && (mask == 0 || mask == usual_mask)) {
        stored.format_tag = kind == PcmKind::kInteger ? WaveFormat::kPcm : kFloatTag;
        stored.extra.clear();
    } else {
        stored.extra.resize(kExtensionSize);
    }
    return true;
}

// The 40-byte header of an uncompressed bitmap. The height is written positive, which in this
// format means the bottom row comes first, as convert_rows lays them out.
void bitmap_header(Bytes& b, int width, int height) {
    b.u32(40);
    b.u32(static_cast<std::uint32_t>(width));
    b.u32(static_cast<std::uint32_t>(height));
    b.u16(1);
    b.u16(32);
    b.u32(0);
    b.u32(static_cast<std::uint32_t>(width) * 4 * static_cast<std::uint32_t>(height));
    b.u32(0), b.u32(0), b.u32(0), b.u32(0);
}

}  // namespace

AVIMovieWriter::AVIMovieWriter() = default;

AVIMovieWriter::~AVIMovieWriter() {
    // A movie never closed is dropped here. close resets save_, so a finished one is not touched.
    if (save_.fd >= 0) abort_atomic_save(save_);
}

void AVIMovieWriter::set_up_options(const char* codec) {
    // The setting is in percent and the option in hundredths of it: 100 gives 10000. The product
    // is taken in 64 bits, and a setting of 0 is told and raised to 1.
    std::int64_t quality = static_cast<std::int64_t>(defaults_int(QORString("AVICompression"), 100)) * 100;
    if (quality < 1) {
        std::cerr << "Invalid quality setting\n";
        quality = 1;
    } else if (quality > 10000) {
        std::cerr << "Invalid quality setting\n";
        quality = 10000;
    }
    // A codec given by the caller wins over the setting; null means use the setting.
    const QORString name = codec != nullptr ? QORString(codec) : defaults_string(QORString("AVICodec"), QORString("MSVC"));
    if (name != "MSVC" && name != "CVID") {
        std::cerr << "Invald codec: '" << name.c_str() << "'\n";
        std::cerr << "Movie frames are written as uncompressed 32-bit bitmaps whatever the codec.\n";
    }
    char code[4] = {0, 0, 0, 0};
    // A longer name is cut to four characters and a shorter one filled with zeros. The missing
    // terminator does no harm, as fourcc reads exactly four.
    std::strncpy(code, name.c_str(), 4);
    options_.stream_type = fourcc("vids");
    options_.handler = fourcc(code);
    options_.key_frame_interval = 0;
    options_.quality = static_cast<int>(quality);
    options_.flags = 8;
}

std::vector<std::uint8_t> AVIMovieWriter::packed_bitmap(const QORPixmap& pixmap) {
    Bytes b;
    bitmap_header(b, pixmap.width(), pixmap.height());
    std::vector<std::uint8_t> out = std::move(b.b);
    const std::size_t pixels = static_cast<std::size_t>(pixmap.width()) * pixmap.height() * 4;
    out.resize(40 + pixels);
    // Getting the pixels may load the pixmap, which a const one does not allow, so a copy is used.
    // When there are no pixels, only the 40 header bytes are returned.
    QORPixmap copy(pixmap);
    if (!frame_pixels(copy, out.data() + 40)) out.resize(40);
    return out;
}

bool AVIMovieWriter::begin(const QORString& path, QORPixmap& sample, int frame_rate, const char* codec) {
    set_up_options(codec);
    frame_rate_ = frame_rate;
    if (open_ || save_.fd >= 0 || frame_rate <= 0) return false;
    if (!sample.ensure_loaded() || sample.width() <= 0 || sample.height() <= 0) return false;
    // Multiplied in 64 bits, so that the limit is tested on the true size before it is narrowed to
    // 32.
    const std::uint64_t image = static_cast<std::uint64_t>(sample.width()) * sample.height() * 4;
    if (image > kFrameLimit) return false;
    width_ = sample.width();
    height_ = sample.height();
    image_size_ = static_cast<std::uint32_t>(image);
    frame_buffer_.resize(image_size_);
    if (is_directory(path) || begin_atomic_save(path, save_) != 0) return false;
    position_ = 0;
    segments_.clear();
    ix_chunks_.clear();
    // The headers must come first: write_headers appends only while segments_ is empty, and
    // begin_segment ends that.
    if (!write_headers() || !begin_segment()) {
        abort_atomic_save(save_);
        return false;
    }
    open_ = true;
    failed_ = false;
    frame_counter_ = 0;
    return true;
}

bool AVIMovieWriter::write_bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = ::write(save_.fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        // Counted by what was really written, so that position_ follows the file's end through
        // short writes.
        position_ += static_cast<std::uint64_t>(w);
    }
    return true;
}

bool AVIMovieWriter::write_at(std::uint64_t at, const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return whole_at(at, n, [&](std::size_t done, std::size_t left, off_t offset) {
        // pwrite leaves the file offset alone, so patching an earlier size does not disturb the
        // appending, and position_ needs no change.
        return ::pwrite(save_.fd, p + done, left, offset);
    });
}

// The header lists, of one size whatever they hold, so that close can write
// them again over the ones begin wrote.
bool AVIMovieWriter::write_headers() {
    // No segment yet means the first writing, which appends with counts still zero. Later calls
    // overwrite the same bytes from offset 0.
    const bool first = segments_.empty();
    const Segment* s0 = first ? nullptr : &segments_.front();
    Bytes b;
    b.code("RIFF");
    b.u32(0);  // patched below
    b.code("AVI ");
    b.code("LIST");
    const std::size_t hdrl = b.size();
    b.u32(0);
    b.code("hdrl");
    b.code("avih");
    b.u32(56);
    // Microseconds a frame lasts, rounded down: 41666 at 24 frames a second.
    b.u32(static_cast<std::uint32_t>(1000000 / frame_rate_));
    // Large frames at a high rate pass 32 bits, so the sum is taken in 64 and capped.
    b.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(0xffffffffu, std::uint64_t{image_size_} * frame_rate_ +
                                                                              sound_format_.average_bytes_per_second)));
    b.u32(0);
    b.u32(kHasIndex);
    // Only the frames of the first RIFF list, while the OpenDML header further down holds the
    // count of all lists.
    b.u32(s0 ? static_cast<std::uint32_t>(s0->video.size()) : 0);
    b.u32(0);
    b.u32(has_sound_ ? 2 : 1);
    b.u32(std::max(image_size_, largest_audio_chunk_) + 8);
    b.u32(static_cast<std::uint32_t>(width_));
    b.u32(static_cast<std::uint32_t>(height_));
    b.zeros(16);

    auto super_index = [&](const char* chunk_id, bool audio) {
        std::vector<IxChunk> used;
        // A list without sound has an empty audio entry of size 0. It is left out, so that the
        // entries in use stand together at the front.
        for (const IxPair& p : ix_chunks_)
            if ((audio ? p.audio : p.video).size > 0) used.push_back(audio ? p.audio : p.video);
        b.code("indx");
        b.u32(kIndxSize);
        // Four 32-bit words to an entry; the two zero bytes after it mark an index of indexes,
        // where the standard ones carry type 1.
        b.u16(4);
        b.u8(0);
        b.u8(0);
        b.u32(static_cast<std::uint32_t>(used.size()));
        b.code(chunk_id);
        b.zeros(12);
        for (std::size_t i = 0; i < kSuperEntries; ++i) {
            if (i < used.size()) {
                b.u64(used[i].offset);
                b.u32(used[i].size);
                b.u32(used[i].duration);
            } else {
                b.zeros(16);
            }
        }
    };

    // Video stream list.
    b.code("LIST");
    // The list type, then the header, format and index chunks, each with its 8-byte head: 64 is 8
    // + 56 and 48 is 8 + 40. A change to those chunks must be made here too.
    b.u32(4 + 64 + 48 + 8 + kIndxSize);
    b.code("strl");
    b.code("strh");
    b.u32(56);
    b.code("vids");
    b.u32(0), b.u32(0), b.u16(0), b.u16(0), b.u32(0);
    b.u32(1);
    b.u32(static_cast<std::uint32_t>(frame_rate_));
    b.u32(0);
    b.u32(static_cast<std::uint32_t>(std::max(frame_counter_, 0)));
    b.u32(image_size_);
    b.u32(0), b.u32(0);
    b.u16(0), b.u16(0), b.u16(static_cast<std::uint32_t>(width_)), b.u16(static_cast<std::uint32_t>(height_));
    b.code("strf");
    b.u32(40);
    bitmap_header(b, width_, height_);
    super_index("00db", false);

    // Sound stream list, or the room it takes: room for a format record with
    // its extension, a "JUNK" chunk filling what a shorter one leaves.
    const std::uint32_t strf_room = WaveFormat::kHeaderSize + kExtensionSize;
    // Also the size of the "JUNK" chunk that stands in while there is no sound, so both branches
    // take the same bytes and the movi list stays where it is.
    const std::uint32_t audio_list = 4 + 64 + 8 + strf_room + 8 + kIndxSize;
    if (has_sound_) {
        const WaveFormat& f = sound_format_;
        b.code("LIST");
        b.u32(audio_list);
        b.code("strl");
        b.code("strh");
        b.u32(56);
        b.code("auds");
        b.u32(0), b.u32(0), b.u16(0), b.u16(0), b.u32(0);
        // Rate divided by scale gives blocks a second: with 4-byte blocks at 44100, 176400 / 4 =
        // 44100. The length is therefore in blocks too.
        b.u32(f.block_align);
        b.u32(f.samples_per_second * f.block_align);
        b.u32(0);
        b.u32(static_cast<std::uint32_t>(sound_bytes_ / f.block_align));
        b.u32(largest_audio_chunk_);
        b.u32(0xffffffffu);
        b.u32(f.block_align);
        b.zeros(8);
        const auto strf = static_cast<std::uint32_t>(WaveFormat::kHeaderSize + f.extra.size());
        b.code("strf");
        b.u32(strf);
        std::uint8_t fmt[WaveFormat::kHeaderSize];
        f.header_bytes(fmt);
        for (std::uint8_t v : fmt) b.u8(v);
        for (std::uint8_t v : f.extra) b.u8(v);
        // The extra bytes are none or 22. With none, 22 bytes are left over: 8 for the junk
        // chunk's head and 14 zeros. With 22 the record fills its room.
        if (strf < strf_room) {
            b.code("JUNK");
            b.u32(strf_room - strf - 8);
            b.zeros(strf_room - strf - 8);
        }
        super_index("01wb", true);
    } else {
        b.code("JUNK");
        b.u32(audio_list);
        b.zeros(audio_list);
    }
    b.patch32(hdrl, static_cast<std::uint32_t>(b.size() - hdrl - 4));

    // OpenDML header with the whole movie's frame count.
    b.code("LIST");
    b.u32(4 + 8 + kDmlhSize);
    b.code("odml");
    b.code("dmlh");
    b.u32(kDmlhSize);
    b.u32(static_cast<std::uint32_t>(std::max(frame_counter_, 0)));
    b.zeros(kDmlhSize - 4);
    // Known only once end_segment has finished the first list; until then the field stays 0.
    if (s0 != nullptr) b.patch32(4, riff0_size_);
    if (first) return write_bytes(b.b.data(), b.size());
    return write_at(0, b.b.data(), b.size());
}

bool AVIMovieWriter::begin_segment() {
    // Each list takes one slot of the super index, so a 257th cannot be listed and the write
    // fails.
    if (segments_.size() >= kSuperEntries) return false;
    Segment s;
    // The first list's RIFF head belongs to write_headers, and its riff_start stays 0. Later ones
    // write their own, with sizes that end_segment fills in.
    if (!segments_.empty()) {
        s.riff_start = position_;
        Bytes b;
        b.code("RIFF");
        b.u32(0);
        b.code("AVIX");
        if (!write_bytes(b.b.data(), b.size())) return false;
    }
    s.movi_start = position_;
    Bytes m;
    m.code("LIST");
    m.u32(0);
    m.code("movi");
    if (!write_bytes(m.b.data(), m.size())) return false;
    segments_.push_back(std::move(s));
    return true;
}

// Closes the current list: the standard indexes go at the end of the movi list, then the sizes are
// patched. The order matters, since each size is taken from position_ once its contents are
// written.
bool AVIMovieWriter::end_segment() {
    Segment& s = segments_.back();
    IxPair pair;
    auto standard_index = [&](const std::vector<Entry>& entries, const char* id, const char* chunk_id,
                              IxChunk& ix, std::uint32_t unit) {
        if (entries.empty()) return true;
        Bytes b;
        b.code(id);
        b.u32(static_cast<std::uint32_t>(24 + 8 * entries.size()));
        b.u16(2);
        b.u8(0);
        b.u8(1);
        b.u32(static_cast<std::uint32_t>(entries.size()));
        b.code(chunk_id);
        b.u64(s.movi_start);
        b.u32(0);
        std::uint64_t duration = 0;
        for (const Entry& e : entries) {
            // Offsets count from the movi list's "LIST" to the chunk's data: the list head takes
            // 12 bytes and the chunk head 8, so the first chunk has 20.
            b.u32(static_cast<std::uint32_t>(e.offset - s.movi_start));
            b.u32(e.size);
            // A video chunk counts as one frame; a sound chunk counts its blocks, so 7348 bytes in
            // blocks of 4 last 1837.
            duration += unit > 0 ? e.size / unit : 1;
        }
        // Taken before the write moves position_. The super index points at the chunk's head, and
        // its size includes those 8 bytes.
        ix.offset = position_;
        ix.size = static_cast<std::uint32_t>(b.size());
        ix.duration = static_cast<std::uint32_t>(duration);
        return write_bytes(b.b.data(), b.size());
    };
    if (!standard_index(s.video, "ix00", "00db", pair.video, 0)) return false;
    if (!standard_index(s.audio, "ix01", "01wb", pair.audio, sound_format_.block_align)) return false;
    ix_chunks_.push_back(pair);
    std::uint8_t size[4];
    // Both index chunks lie inside the movi list and are counted; the 8 bytes of the list's own id
    // and size are not.
    riff::put32(size, static_cast<std::uint32_t>(position_ - s.movi_start - 8));
    if (!write_at(s.movi_start + 4, size, 4)) return false;
    if (segments_.size() == 1) {
        // The old index of the first list, in file order.
        std::vector<std::pair<Entry, bool>> all;
        for (const Entry& e : s.video) all.emplace_back(e, false);
        for (const Entry& e : s.audio) all.emplace_back(e, true);
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first.offset < b.first.offset; });
        Bytes b;
        b.code("idx1");
        b.u32(static_cast<std::uint32_t>(16 * all.size()));
        for (const auto& [e, audio] : all) {
            b.code(audio ? "01wb" : "00db");
            b.u32(kKeyFrame);
            // Here offsets count from the "movi" code to the chunk's head, unlike in the standard
            // index: the first chunk has 20 - 8 - 8 = 4.
            b.u32(static_cast<std::uint32_t>(e.offset - 8 - (s.movi_start + 8)));
            b.u32(e.size);
        }
        if (!write_bytes(b.b.data(), b.size())) return false;
        // Kept, not patched now, because write_headers writes the first bytes of the file again
        // and would overwrite it.
        riff0_size_ = static_cast<std::uint32_t>(position_ - 8);
        return true;
    }
    riff::put32(size, static_cast<std::uint32_t>(position_ - s.riff_start - 8));
    return write_at(s.riff_start + 4, size, 4);
}

bool AVIMovieWriter::add_chunk(bool audio, const std::uint8_t* data, std::uint32_t size) {
    if (failed_) return false;
    Segment* s = &segments_.back();
    const std::uint64_t chunks = s->video.size() + s->audio.size() + 1;
    // What ending the list will still need: 8 bytes a chunk in the standard index, and 16 more in
    // the first list for "idx1". The 96 covers the heads of those indexes, at most 32 + 32 + 8 =
    // 72.
    const std::uint64_t index_room = chunks * (segments_.size() == 1 ? 24 : 8) + 96;
    const std::uint64_t after = position_ + 8 + size + (size & 1u) + index_room - s->riff_start;
    // A chunk that is alone in its list is written even past the limit, or a frame larger than the
    // limit would open new lists without end.
    if (after > riff_limit_ && chunks > 1) {
        if (!end_segment() || !begin_segment()) {
            failed_ = true;
            return false;
        }
        // Fetched again because adding a segment may move the vector's storage.
        s = &segments_.back();
    }
    std::uint8_t head[8];
    std::memcpy(head, audio ? "01wb" : "00db", 4);
    riff::put32(head + 4, size);
    const std::uint8_t pad = 0;
    iovec io[3] = {{head, 8}, {const_cast<std::uint8_t*>(data), size}, {const_cast<std::uint8_t*>(&pad), size & 1u}};
    // Index entries want the data's place, after the 8-byte head. It must be taken after a
    // possible change of list and before the write.
    const std::uint64_t at = position_ + 8;
    std::size_t total = 8 + size + (size & 1u);
    int first = 0;
    while (total > 0) {
        const ssize_t w = ::writev(save_.fd, io + first, 3 - first);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            failed_ = true;
            return false;
        }
        position_ += static_cast<std::uint64_t>(w);
        total -= static_cast<std::size_t>(w);
        // Steps over the parts written whole and moves into the one cut short. With a head of 8,
        // data of 100 and 50 bytes written, 42 of the data are done and 58 remain. An empty pad
        // part is stepped over as well.
        std::size_t left = static_cast<std::size_t>(w);
        while (first < 3 && left >= io[first].iov_len) left -= io[first++].iov_len;
        if (first < 3) {
            io[first].iov_base = static_cast<std::uint8_t*>(io[first].iov_base) + left;
            io[first].iov_len -= left;
        }
    }
    (audio ? s->audio : s->video).push_back({at, size});
    return true;
}

bool AVIMovieWriter::add_frame(QORPixmap& pixmap) {
    if (frame_counter_ < 0 || !open_ || failed_) return false;
    // frame_buffer_ and the headers are made for one size. A frame refused here or without pixels
    // does not fail the movie; a failed write does.
    if (pixmap.width() != width_ || pixmap.height() != height_) return false;
    if (!frame_pixels(pixmap, frame_buffer_.data())) return false;
    if (!add_chunk(false, frame_buffer_.data(), image_size_)) return false;
    ++frame_counter_;
    return true;
}

bool AVIMovieWriter::refuse_sound(const std::string& why) {
    std::cerr << "The movie's sound " << why << ", so the movie is not written.\n";
    failed_ = true;
    return false;
}

bool AVIMovieWriter::write_sound(const WaveFormat& format, std::int64_t frames, std::int64_t lead,
                                 const std::uint8_t* data, std::int64_t length) {
    WaveFormat stored;
    std::string why;
    if (!storable_sound(format, stored, why)) return refuse_sound(why);
    // Whole blocks of the sound that covers the movie's frames, no more.
    frames = std::clamp<std::int64_t>(frames, 0, frame_counter_);
    const std::int64_t n = sound_bytes_before(stored, frames);
    if (n <= 0) return true;
    const std::uint64_t chunks = static_cast<std::uint64_t>(n) / kAudioChunk + static_cast<std::uint64_t>(frames) * 2;
    const std::uint64_t needed = position_ + static_cast<std::uint64_t>(n) + chunks * 32;
    // An estimate made before anything is copied: the file so far, the sound, and 32 bytes a chunk
    // for heads and indexes. At the default limit the ceiling is 256 lists of 1 GiB.
    if (needed > std::uint64_t{kSuperEntries} * riff_limit_)
        return refuse_sound("would make the movie " + std::to_string(needed) + " bytes long, more than it can hold");
    // Silence before the sound and after its end; the sound between.
    return interleave_sound(stored, n, [&](std::int64_t at, std::int64_t size, std::uint8_t* out) {
        std::memset(out, stored.silence_byte(), static_cast<std::size_t>(size));
        // The part of this piece that overlaps the data. With lead 100 and length 50, a piece at
        // 80 of 40 bytes has from 100 and to 120: 20 silent bytes, then the first 20 of the data.
        const std::int64_t from = std::max(at, lead), to = std::min(at + size, lead + length);
        if (to > from) std::memcpy(out + (from - at), data + (from - lead), static_cast<std::size_t>(to - from));
    });
}

// The frames were written one after another; the movie is written again with
// a frame's sound in front of each frame, into a new file that takes the old
// one's place.
bool AVIMovieWriter::interleave_sound(const WaveFormat& stored, std::int64_t n,
                                      const std::function<void(std::int64_t, std::int64_t, std::uint8_t*)>& fill) {
    // Collected before segments_ is cleared, as these offsets are the only way to find the frames
    // in the old file.
    std::vector<Entry> frames;
    for (const Segment& s : segments_) frames.insert(frames.end(), s.video.begin(), s.video.end());
    // The old file stays open to be read from, so the descriptor begin_atomic_save gives must
    // allow reading as well as writing.
    const PendingSave old = save_;
    PendingSave fresh;
    if (begin_atomic_save(QORString(old.path.c_str()), fresh) != 0) {
        failed_ = true;
        return false;
    }
    save_ = fresh;
    position_ = 0;
    segments_.clear();
    ix_chunks_.clear();
    riff0_size_ = 0;
    has_sound_ = true;
    sound_format_ = stored;
    sound_bytes_ = 0;
    largest_audio_chunk_ = 0;
    // Runs after has_sound_ and sound_format_ are set, so the new headers begin with a sound
    // stream. Its counts are filled in by close.
    bool ok = write_headers() && begin_segment();
    const std::uint32_t block = stored.block_align;
    // The chunk limit rounded down to whole blocks, so that no block is split: blocks of 6 bytes
    // give 174762 * 6 = 1048572.
    const std::int64_t chunk = std::max<std::uint32_t>(block, kAudioChunk / block * block);
    std::vector<std::uint8_t> piece;
    std::int64_t at = 0;
    auto sound_until = [&](std::int64_t to) {
        while (ok && at < to) {
            const std::int64_t size = std::min(chunk, to - at);
            piece.resize(static_cast<std::size_t>(size));
            fill(at, size, piece.data());
            ok = add_chunk(true, piece.data(), static_cast<std::uint32_t>(size));
            largest_audio_chunk_ = std::max(largest_audio_chunk_, static_cast<std::uint32_t>(size));
            sound_bytes_ += static_cast<std::uint64_t>(size);
            at += size;
        }
    };
    for (std::size_t i = 0; ok && i < frames.size(); ++i) {
        // Sound up to the end of frame i goes before it. Past the sound's end the target stays at
        // n and frames follow without any.
        sound_until(std::min(n, sound_bytes_before(stored, static_cast<std::int64_t>(i) + 1)));
        std::uint8_t* pixels = frame_buffer_.data();
        // The frames are already BGRA rows and are copied through frame_buffer_ unchanged.
        // add_chunk is called directly, so frame_counter_ does not count them twice.
        ok = ok &&
             whole_at(frames[i].offset, frames[i].size,
                      [&](std::size_t done, std::size_t left, off_t offset) {
                          return ::pread(old.fd, pixels + done, left, offset);
                      }) &&
             add_chunk(false, pixels, frames[i].size);
    }
    sound_until(n);
    if (!ok) {
        // The half-made copy is dropped and the old file becomes save_ again, so that close or the
        // destructor still clears it away.
        failed_ = true;
        abort_atomic_save(save_);
        save_ = old;
        return false;
    }
    // The copy is complete, so the old pending file is given up; save_ already holds the new one.
    PendingSave done = old;
    abort_atomic_save(done);
    return true;
}

std::int64_t AVIMovieWriter::sound_bytes_before(const WaveFormat& f, std::int64_t frames) const {
    // Divides to whole samples before multiplying by the block, so the result never splits one.
    // Counting from the start keeps rounding from piling up: at 44100 Hz, 24 frames a second and
    // 4-byte blocks, one frame ends at 7348 bytes and two at 14700.
    return static_cast<std::int64_t>(f.samples_per_second) * frames / frame_rate_ * f.block_align;
}

bool AVIMovieWriter::add_sound(SoundTrack& track, int start, int end) {
    if (!open_ || failed_ || has_sound_) return false;
    // Widened before subtracting, so that extreme frame numbers do not overflow an int.
    const std::int64_t frames = std::min<std::int64_t>(std::int64_t{end} - start, frame_counter_);
    if (frames <= 0) return true;
    std::uint8_t* data = nullptr;
    std::int64_t length = 0, lead = 0;
    // start counts from 1 and the track is asked from 0, hence the 1.0 taken off. Having no
    // samples in the range is no error, and the movie stays silent.
    track.samples_for_range(frame_rate_, static_cast<double>(start) - 1.0, data, length, lead);
    if (length <= 0 || data == nullptr) return true;
    // No more than the bytes the track holds.
    length = std::min<std::int64_t>(length, track.samples() + track.bytes_read() - data);
    // lead is the silence before the track's first sample; a negative one is taken as none.
    return write_sound(track.wave_format(), frames, std::max<std::int64_t>(lead, 0), data, length);
}

bool AVIMovieWriter::add_sounds(const QORLinkedList& tracks, int start, int end) {
    if (!open_ || failed_ || has_sound_) return false;
    const std::int64_t frames = std::min<std::int64_t>(std::int64_t{end} - start, frame_counter_);
    if (start < 1 || frames <= 0) return true;
    // The mix takes the largest rate, channels and bits of the tracks.
    for (QORLinkOb* l = tracks.head(); l != nullptr; l = l->next())
        if (auto* t = dynamic_cast<SoundTrack*>(l->object())) {
            t->samples();
            // Checked track by track before mixing, so that one absurd format is refused before a
            // buffer is made from it.
            const std::string why = sound_size_problem(t->wave_format());
            if (!why.empty()) return refuse_sound(why);
        }
    WaveFormat format;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t length = 0;
    mix_sound_tracks(tracks, static_cast<unsigned>(start), static_cast<unsigned>(start + frames), frame_rate_, format,
                     buffer, length);
    // The mix is passed with no lead, its first byte belonging to the first frame. An empty mix
    // leaves the movie without a sound stream.
    return length > 0 ? write_sound(format, frames, 0, buffer.get(), length) : true;
}

bool AVIMovieWriter::close() {
    if (save_.fd < 0) return false;
    // end_segment must come before write_headers: it gives the last index entries and, in a movie
    // of one list, the first list's size.
    bool ok = open_ && !failed_ && end_segment() && write_headers();
    open_ = false;
    if (ok) {
        ok = commit_atomic_save(save_) == 0;
    } else {
        abort_atomic_save(save_);
    }
    // Forgets the file in both cases, so a second close returns false and the destructor has
    // nothing to abort.
    save_ = PendingSave();
    return ok;
}
