/*
 * Converts integer PCM between sample depths, channel counts and rates, interpolating linearly
 * between neighbouring source frames. A PcmStream takes input in pieces of any size through
 * convert, keeping a cut-off frame in pending_ and the last whole frame in last_, so the cuts do
 * not show in the output. finish must come last: it writes the target frames that were waiting for
 * a further source frame. Once ended_ is set, by bad formats, a full output buffer or finish, the
 * stream gives nothing more. pcm_convert runs the whole sequence for a single buffer.
 */
#include "PcmConverter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool supported_bits(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// One sample as a signed 32-bit value, the full range used whatever the depth.
inline std::int32_t load(const std::uint8_t* p, int bytes) {
    switch (bytes) {
    // 8-bit samples are unsigned with silence at 0x80, so the top bit is flipped: 0x80 becomes 0,
    // 0x00 the most negative value and 0xff becomes 0x7f000000.
    case 1: return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) ^ 0x80u) << 24);
    case 2: return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 24));
    case 3:
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                         (static_cast<std::uint32_t>(p[2]) << 24));
    default:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    }
}

// The reverse of load: the low bits are cut off without rounding, so 0x12345678 stored in 16 bits
// is 0x1234, written as 0x34, 0x12.
inline void store(std::uint8_t* p, int bytes, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    switch (bytes) {
    case 1: p[0] = static_cast<std::uint8_t>((u >> 24) ^ 0x80u); break;
    case 2: p[0] = static_cast<std::uint8_t>(u >> 16); p[1] = static_cast<std::uint8_t>(u >> 24); break;
    case 3: p[0] = static_cast<std::uint8_t>(u >> 8); p[1] = static_cast<std::uint8_t>(u >> 16); p[2] = static_cast<std::uint8_t>(u >> 24); break;
    default: p[0] = static_cast<std::uint8_t>(u); p[1] = static_cast<std::uint8_t>(u >> 8);
             p[2] = static_cast<std::uint8_t>(u >> 16); p[3] = static_cast<std::uint8_t>(u >> 24); break;
    }
}

// One source frame's channels mapped onto the target's.
inline void map_channels(const std::int32_t* in, int cin, std::int32_t* out, int cout) {
    if (cin == cout) {
        for (int c = 0; c < cout; ++c) out[c] = in[c];
    } else if (cout == 1) {
        // Summed in 64 bits, since two full-scale 32-bit samples already overflow 32.
        std::int64_t sum = 0;
        for (int c = 0; c < cin; ++c) sum += in[c];
        out[0] = static_cast<std::int32_t>(sum / cin);
    } else {
        // Source channels are taken in turn: mono goes to both sides of stereo, stereo to four
        // channels gives 0, 1, 0, 1, and six channels to two keeps the first two and drops the
        // rest.
        for (int c = 0; c < cout; ++c) out[c] = in[c % cin];
    }
}

// Little-endian 16-bit samples, as the machine holds them.
inline std::int32_t get16(const std::uint8_t* p) {
    std::int16_t v;
    // Copied rather than read through a cast pointer, as p need not be aligned.
    std::memcpy(&v, p, 2);
    return v;
}

inline void put16(std::uint8_t* p, std::int64_t v) {
    const auto s = static_cast<std::int16_t>(v);
    std::memcpy(p, &s, 2);
}

// The sub-format GUID of an extensible record for a format tag.
bool names_sub_format(const std::uint8_t* guid, std::uint16_t tag) {
    static const std::uint8_t kTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    return guid[0] == (tag & 0xff) && guid[1] == (tag >> 8) && guid[2] == 0 && guid[3] == 0 &&
           std::memcmp(guid + 4, kTail, sizeof kTail) == 0;
}

constexpr std::uint16_t kFloatTag = 3;
constexpr std::uint16_t kExtensibleTag = 0xfffe;
// 2 bytes, 4 bytes and the 16-byte GUID; with fewer, the comparison in pcm_kind would read past
// the end of extra.
constexpr std::size_t kExtensionSize = 22;

}  // namespace

PcmKind pcm_kind(const WaveFormat& f) {
    if (f.format_tag == WaveFormat::kPcm) return PcmKind::kInteger;
    if (f.format_tag == kFloatTag) return PcmKind::kFloat;
    if (f.format_tag != kExtensibleTag || f.extra.size() < kExtensionSize) return PcmKind::kOther;
    // Valid bits (2 bytes) and channel mask (4 bytes), then the sub-format.
    const std::uint8_t* guid = f.extra.data() + 6;
    if (names_sub_format(guid, WaveFormat::kPcm)) return PcmKind::kInteger;
    if (names_sub_format(guid, kFloatTag)) return PcmKind::kFloat;
    return PcmKind::kOther;
}

// The kind and depth are judged before the numbers, so a float format with no channels is reported
// as not possible, not as a bad parameter.
int pcm_convert_check(const WaveFormat& from, const WaveFormat& to) {
    if (pcm_kind(from) != PcmKind::kInteger || pcm_kind(to) != PcmKind::kInteger) return kPcmConvertNotPossible;
    if (!supported_bits(from.bits_per_sample) || !supported_bits(to.bits_per_sample)) return kPcmConvertNotPossible;
    if (from.channels == 0 || to.channels == 0 || from.samples_per_second == 0 || to.samples_per_second == 0)
        return kPcmConvertBadParameter;
    // Frames are stepped by block_align but samples by their byte size, so the two must agree:
    // 24-bit stereo has to have 6.
    if (from.block_align != from.channels * (from.bits_per_sample / 8) ||
        to.block_align != to.channels * (to.bits_per_sample / 8))
        return kPcmConvertBadParameter;
    return kPcmConvertOk;
}

std::uint64_t pcm_convert(const WaveFormat& from, const std::uint8_t* in, std::uint64_t in_size, const WaveFormat& to,
                          std::uint8_t* out, std::uint64_t out_size) {
    if (pcm_convert_check(from, to) != kPcmConvertOk) return 0;
    PcmStream stream(from, to);
    // The two calls share one buffer, finish writing on from where convert stopped. Bytes of an
    // incomplete frame at the end of the input give no output.
    const std::uint64_t n = stream.convert(in, in_size, out, out_size);
    return n + stream.finish(out + n, out_size - n);
}

PcmStream::PcmStream(const WaveFormat& from, const WaveFormat& to)
    : bin_(from.bits_per_sample / 8),
      bout_(to.bits_per_sample / 8),
      cin_(from.channels),
      cout_(to.channels),
      ain_(from.block_align),
      aout_(to.block_align),
      rin_(from.samples_per_second),
      rout_(to.samples_per_second),
      whole_(rout_ > 0 ? rin_ / rout_ : 0),
      part_(rout_ > 0 ? rin_ % rout_ : 0),
      copy_(bin_ == bout_ && cin_ == cout_ && rin_ == rout_),
      same16_(bin_ == 2 && bout_ == 2 && cin_ == cout_),
      raw_(static_cast<std::size_t>(std::max(cin_, cout_))),
      a_(raw_.size()),
      b_(raw_.size()) {
    // An ended stream returns before it divides by a rate or a frame size, which may be zero here.
    if (pcm_convert_check(from, to) != kPcmConvertOk) ended_ = true;
    pending_.reserve(ain_);
}

// An upper bound in bytes for what convert of n more bytes and a following finish can write. For
// 16-bit stereo from 44100 to 48000, 17640 bytes are 4410 frames, counted as 4411; that gives 4802
// target frames, one more is added, and the result is 4803 * 4 = 19212 bytes.
std::uint64_t PcmStream::room_for(std::uint64_t n) const {
    if (ended_) return 0;
    // Whole frames to come, with the one held back.
    const std::uint64_t f = (pending_.size() + n) / std::max<std::uint64_t>(ain_, 1) + 1;
    __extension__ using wide = unsigned __int128;
    const wide out = (static_cast<wide>(f) * rout_ + rin_ - 1) / rin_ + 1;
    // Capped at 2^63 - 1 so that an enormous n cannot wrap round to a small size.
    return static_cast<std::uint64_t>(std::min<wide>(out * aout_, ~std::uint64_t{0} / 2));
}

std::uint64_t PcmStream::convert(const std::uint8_t* in, std::uint64_t n, std::uint8_t* out, std::uint64_t out_size) {
    if (ended_) return 0;
    std::uint64_t written = 0;
    // A frame cut by the last call is completed first, to keep the frames in order. If n is too
    // short even for that, the bytes are kept and nothing is written.
    if (!pending_.empty()) {
        const std::uint64_t take = std::min<std::uint64_t>(ain_ - pending_.size(), n);
        pending_.insert(pending_.end(), in, in + take);
        in += take;
        n -= take;
        if (pending_.size() < ain_) return 0;
        std::vector<std::uint8_t> frame;
        // Swapped out so that pending_ is empty again before the new remainder is put in it.
        frame.swap(pending_);
        pending_.reserve(ain_);
        written = frames(frame.data(), 1, false, out, out_size);
    }
    const std::uint64_t m = n / ain_;
    written += frames(in, m, false, out + written, out_size - written);
    // Fewer than ain_ bytes are left. They are copied, so the caller may reuse its input after the
    // call.
    pending_.assign(in + m * ain_, in + n);
    return written;
}

std::uint64_t PcmStream::finish(std::uint8_t* out, std::uint64_t out_size) {
    // The plain copy never holds a whole frame back, so it has nothing to add here.
    const std::uint64_t n = ended_ || copy_ ? 0 : frames(nullptr, 0, true, out, out_size);
    ended_ = true;
    return n;
}

std::uint64_t PcmStream::frames(const std::uint8_t* in, std::uint64_t m, bool at_end, std::uint8_t* out,
                                std::uint64_t out_size) {
    if (ended_) return 0;
    const std::uint64_t room = out_size / aout_;
    if (copy_) {
        const std::uint64_t k = std::min(m, room);
        if (k > 0) std::memcpy(out, in, k * ain_);
        // Input that did not fit is lost, so the stream ends rather than going on with a gap.
        if (k < m) ended_ = true;
        seen_ += m;
        return k * aout_;
    }
    return same16_ ? resample<true>(in, m, at_end, out, room) : resample<false>(in, m, at_end, out, room);
}

// Target frame j lies at source place j * rin / rout: whole frames i_ and the
// remainder frac_ of rout, kept exactly. A target frame between two source
// frames waits for the second; at the end the last frame stands for it.
template <bool kSame16>
std::uint64_t PcmStream::resample(const std::uint8_t* in, std::uint64_t m, bool at_end, std::uint8_t* out,
                                  std::uint64_t out_frames) {
    const std::uint64_t total = seen_ + m;
    // Frames before this piece are the last one kept.
    auto frame = [&](std::uint64_t g) { return g >= seen_ ? in + (g - seen_) * ain_ : last_.data(); };
    auto map = [&](const std::uint8_t* p, std::int32_t* mapped) {
        for (int c = 0; c < cin_; ++c) raw_[static_cast<std::size_t>(c)] = load(p + c * bin_, bin_);
        map_channels(raw_.data(), cin_, mapped, cout_);
    };
    // 16-bit differences times a rate fit easily in 64 bits. From 22050 to 44100, halfway between
    // 100 and 200 is 100 + 100 * 22050 / 44100 = 150.
    auto emit16 = [&](const std::uint8_t* p0, const std::uint8_t* p1, std::uint8_t* q) {
        const auto f = static_cast<std::int64_t>(frac_), r = static_cast<std::int64_t>(rout_);
        for (int c = 0; c < cin_; ++c) {
            const std::int64_t x0 = get16(p0 + 2 * c), x1 = get16(p1 + 2 * c);
            put16(q + 2 * c, x0 + (x1 - x0) * f / r);
        }
    };
    auto advance = [&] {
        i_ += whole_;
        frac_ += part_;
        // Both terms are below rout_, so one subtraction is enough. From 44100 to 48000 the places
        // run 0 + 0, 0 + 44100, then 88200 - 48000 gives 1 + 40200; no rounding error builds up.
        if (frac_ >= rout_) frac_ -= rout_, ++i_;
    };
    std::uint64_t n = 0;
    // A shortcut without the edge cases. When the first target frame still leans on last_, the
    // piece goes through the loop below, with the same values.
    if constexpr (kSame16) {
        // The run of target frames both of whose source frames lie in the piece.
        for (; i_ >= seen_ && i_ + 1 < total && n < out_frames; ++n, advance()) {
            const std::uint8_t* p0 = in + (i_ - seen_) * ain_;
            emit16(p0, p0 + ain_, out + n * aout_);
        }
    }
    // When the rate goes up, several target frames fall between the same two source frames, which
    // are then mapped only once. The starting value is an index no frame has.
    std::uint64_t in_a = ~0ull, in_b = ~0ull;  // the frames a_ and b_ hold
    while (i_ < total) {
        const bool next = i_ + 1 < total;
        // The place stays in i_ and frac_, and the next piece or finish takes it up again.
        if (!next && frac_ != 0 && !at_end) break;
        // Reached only when another frame is due, so a buffer filled exactly does not end the
        // stream.
        if (n == out_frames) {
            ended_ = true;
            break;
        }
        const std::uint8_t* p0 = frame(i_);
        const std::uint8_t* p1 = next && frac_ != 0 ? frame(i_ + 1) : p0;
        std::uint8_t* q = out + n * aout_;
        if constexpr (kSame16) {
            emit16(p0, p1, q);
        } else {
            if (in_a != i_) map(p0, a_.data()), in_a = i_;
            if (p1 != p0 && in_b != i_ + 1) map(p1, b_.data()), in_b = i_ + 1;
            const std::int32_t* b = p1 != p0 ? b_.data() : a_.data();
            for (int c = 0; c < cout_; ++c) {
                const std::int64_t x0 = a_[static_cast<std::size_t>(c)], x1 = b[c];
                // The difference of two 32-bit samples can need 33 bits, and its product with a
                // large frac_ more than 64.
                __extension__ using wide = __int128;
                const auto step = static_cast<std::int64_t>(static_cast<wide>(x1 - x0) * static_cast<wide>(frac_) /
                                                            static_cast<wide>(rout_));
                // frac_ is below rout_, so the sum lies between the two samples and fits 32 bits.
                store(q + c * bout_, bout_, static_cast<std::int32_t>(x0 + step));
            }
        }
        ++n;
        advance();
    }
    // Must come before seen_ moves on, because frame uses seen_ to tell the input from last_. With
    // m above 0 the frame lies in the input, so last_ is not copied onto itself.
    if (m > 0) last_.assign(frame(total - 1), frame(total - 1) + ain_);
    seen_ = total;
    return n * aout_;
}

const char* pcm_convert_error_text(int code) {
    switch (code) {
    case 5: return "  The specified handle is invalid.  \n";
    case 7: return "  The system is unable to allocate resources.  \n";
    case 10: return "  At least one flag is invalid.  \n";
    case 11: return "  At least one parameter is invalid.  \n";
    case 512: return " The requested operation cannot be performed. \n";
    default: return "UnKnown error\n";
    }
}
