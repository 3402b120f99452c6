/*
 * Encodes, decodes, halves and shifts single rows of pixels kept as packets. The top two bits of a
 * packet's first byte choose its form: 00 literal bytes, 01 short run, 10 background run, 11 long
 * run; the low six bits hold the count or its high part. Rows are built in a worst-case buffer and
 * then copied by take_packets into memory of the exact size. Reading code steps with packet_at,
 * which refuses packets cut off by the end, and the cursor uses it to find single pixels without
 * expanding the row.
 */
#include "RunLengthRow.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "QORStream.h"

namespace {
constexpr unsigned char kBackground = RUN_LENGTH_BACKGROUND;

// Room for the packets of n pixels whatever the encoder chooses: at most two
// bytes a pixel, plus the three bytes of a short last chunk of each long run.
size_t packet_bound(long long n) {
    if (n < 0) n = 0;
    // For 100 pixels, if that is below RUN_LENGTH_MAX_LONG, this gives 200 + 6 + 8 = 214 bytes.
    return static_cast<size_t>(2 * n + 3 * (n / RUN_LENGTH_MAX_LONG + 2) + 8);
}

// Fixed room sized by packet_bound: the hot loops append without checks. A
// caller's scratch that is big enough saves the allocation.
class PacketBuffer {
public:
    explicit PacketBuffer(long long pixels, unsigned char* scratch = nullptr, size_t scratch_size = 0)
        : room_(packet_bound(pixels)) {
        if (scratch != nullptr && room_ <= scratch_size) {
            // Borrowed room: data_ stays empty, so nothing is freed, and the scratch must outlive
            // this object.
            p_ = base_ = scratch;
        } else {
            data_.reset(new (std::nothrow) unsigned char[room_]);
            p_ = base_ = data_.get();
        }
    }
    // Must be checked before the first put() or write(), which would otherwise go through a null
    // pointer.
    bool ok() const { return base_ != nullptr; }
    void put(unsigned char c) { *p_++ = c; }
    void write(const unsigned char* bytes, int n) {
        std::memcpy(p_, bytes, static_cast<size_t>(n));
        p_ += n;
    }
    // Leaves room for one byte to be filled in later.
    unsigned char* hole() { return p_++; }
    int size() const { return static_cast<int>(p_ - base_); }
    const unsigned char* data() const { return base_; }

private:
    size_t room_;
    std::unique_ptr<unsigned char[]> data_;
    unsigned char* base_ = nullptr;
    unsigned char* p_ = nullptr;
};

// The public writers go to a ByteSink one byte (or block) at a time.
class SinkOut {
public:
    explicit SinkOut(ByteSink& sink) : sink_(sink) {}
    void put(unsigned char c) { sink_.put(static_cast<char>(c)); }
    void write(const unsigned char* bytes, int n) { sink_.write(reinterpret_cast<const char*>(bytes), n); }

private:
    ByteSink& sink_;
};

// Works for PacketBuffer and SinkOut alike. Background has its own form without a value byte;
// other values take two bytes for a short run and three for a long one. A count of zero or less
// writes nothing.
template <class Out>
void put_run(Out& out, int n, unsigned char v) {
    if (n <= 0) return;
    if (v == kBackground) {
        while (n > 0) {
            int k = std::min(n, RUN_LENGTH_MAX_LONG);
            // A 14-bit count is split over two bytes: 300 is 0x12C, giving 0x81 0x2C here, or 0xC1
            // 0x2C and the value for a long run.
            out.put(static_cast<unsigned char>(0x80 | (k >> 8)));
            out.put(static_cast<unsigned char>(k & 0xFF));
            n -= k;
        }
    } else if (n <= RUN_LENGTH_MAX_SHORT) {
        out.put(static_cast<unsigned char>(0x40 | n));
        out.put(v);
    } else {
        // The last chunk keeps the long form however small it is, which is the extra that
        // packet_bound allows for.
        while (n > 0) {
            int k = std::min(n, RUN_LENGTH_MAX_LONG);
            out.put(static_cast<unsigned char>(0xC0 | (k >> 8)));
            out.put(static_cast<unsigned char>(k & 0xFF));
            out.put(v);
            n -= k;
        }
    }
}

// Literals beyond RUN_LENGTH_MAX_SHORT are split, because the count has to fit below the two form
// bits, both zero for a literal.
template <class Out>
void put_literal(Out& out, int n, const unsigned char* bytes) {
    while (n > 0) {
        int k = std::min(n, RUN_LENGTH_MAX_SHORT);
        out.put(static_cast<unsigned char>(k));
        out.write(bytes, k);
        bytes += k;
        n -= k;
    }
}

// The packet at p when it lies whole inside [p, end): its pixel count and
// byte length; false for a packet cut short by the end of the code.
inline bool packet_at(const unsigned char* p, const unsigned char* end, int& count, int& bytes) {
    // The results may be used only after true. A count of 0 is accepted, so callers must step on
    // by the byte length, which is at least 1, to make progress.
    if (p >= end) return false;
    const unsigned char h = p[0];
    const ptrdiff_t avail = end - p;
    if (h & 0x80) {
        // The length is tested before p[1] is read, since the header may be the last byte there
        // is.
        if (avail < ((h & 0x40) ? 3 : 2)) return false;
        // Bytes 0x81 0x2C give (1 << 8) | 0x2C = 300 pixels.
        count = ((h & 0x3F) << 8) | p[1];
        bytes = (h & 0x40) ? 3 : 2;
    } else if (h & 0x40) {
        if (avail < 2) return false;
        count = h & 0x3F;
        bytes = 2;
    } else {
        count = h & 0x3F;
        // Header 0x05 means five pixel bytes follow, six bytes in all.
        bytes = 1 + count;
        if (avail < bytes) return false;
    }
    return true;
}

// Value of every pixel of a run packet.
inline unsigned char run_value(const unsigned char* p) {
    // Meant for run packets only; a literal header would fall into the default case and return one
    // of its pixels.
    switch (p[0] & 0xC0) {
    case 0x40: return p[1];
    case 0x80: return kBackground;
    default: return p[2];
    }
}

// Pixels i .. i + 5 (or to the end) all equal pixel i.
template <bool kUnitStep>
inline bool run_starts(const unsigned char* px, ptrdiff_t step, int i, int count) {
    // Near the end fewer than six pixels are enough, and the last pixel alone counts as a run.
    const int last = std::min(i + 6, count);
    if constexpr (kUnitStep) {
        const unsigned char v = px[i];
        for (int k = i + 1; k < last; ++k)
            if (px[k] != v) return false;
    } else {
        const unsigned char v = px[i * step];
        for (int k = i + 1; k < last; ++k)
            if (px[k * step] != v) return false;
    }
    return true;
}

// Alternates between runs and literals. The pixels 1 2 3 become a literal of 1 2 and a run of one
// 3, because the last pixel passes run_starts by itself. Both branches advance i by at least one,
// so the loop ends.
template <bool kUnitStep>
void encode_pixels(PacketBuffer& out, const unsigned char* px, ptrdiff_t step, int count) {
    std::vector<unsigned char> gathered;
    int i = 0;
    bool in_run = count > 0 && run_starts<kUnitStep>(px, step, 0, count);
    while (i < count) {
        if (in_run) {
            const unsigned char v = kUnitStep ? px[i] : px[i * step];
            int j = i + 1;
            if constexpr (kUnitStep) {
                while (j < count && px[j] == v) ++j;
            } else {
                while (j < count && px[j * step] == v) ++j;
            }
            put_run(out, j - i, v);
            i = j;
            // A run may be followed directly by another run, so the next state has to be tested.
            if (i < count) in_run = run_starts<kUnitStep>(px, step, i, count);
        } else {
            const int start = i;
            ++i;
            while (i < count && !run_starts<kUnitStep>(px, step, i, count)) ++i;
            if constexpr (kUnitStep) {
                put_literal(out, i - start, px + start);
            } else {
                // Pixels that are not adjacent in memory must be collected first, as put_literal
                // copies a contiguous block.
                gathered.resize(static_cast<size_t>(i - start));
                for (int k = start; k < i; ++k) gathered[static_cast<size_t>(k - start)] = px[k * step];
                put_literal(out, i - start, gathered.data());
            }
            // A literal stops only where run_starts succeeded or at the end, so no new test is
            // needed.
            in_run = true;
        }
    }
}

// Collects output pixels, merging equal runs and gathering literals. Literal
// bytes go straight to the output behind a header filled in when the packet
// closes.
class PixelEmitter {
public:
    explicit PixelEmitter(PacketBuffer& out) : out_(out) {}
    // At most one of the two counts is above zero at a time. Single pixels can extend an open run
    // but not start one; only run() does that, so equal pixels arriving one by one stay literal.
    void pixel(unsigned char v) {
        if (run_count_ > 0) {
            // A block straddling packet ends that continues the run joins it.
            if (v == run_value_) {
                ++run_count_;
                return;
            }
            flush_run();
        }
        literal_pixel(v);
    }
    // Pixels mean(0) .. mean(n - 1), as n calls of pixel().
    template <class Mean>
    void pixels(int n, Mean mean) {
        // First lets the open run absorb matching pixels; once one differs, no run is open and the
        // rest can go out as literals without further checks.
        int k = 0;
        if (run_count_ > 0) {
            while (k < n) {
                const unsigned char v = mean(k);
                if (v != run_value_) break;
                ++run_count_;
                ++k;
            }
            if (k == n) return;
            flush_run();
        }
        for (; k < n; ++k) literal_pixel(mean(k));
    }
    void run(int n, unsigned char v) {
        if (n <= 0) return;
        // An open literal must get its header before anything else is appended behind it.
        if (literal_count_ > 0) flush_literal();
        if (run_count_ > 0 && run_value_ != v) flush_run();
        run_value_ = v;
        run_count_ += n;
    }
    // Must be called after the last pixel, since an open run has not been written and an open
    // literal has no count yet.
    void finish() {
        flush_literal();
        flush_run();
    }

private:
    void literal_pixel(unsigned char v) {
        // The first pixel of a literal reserves the header byte that flush_literal fills in.
        if (literal_count_ == 0) header_ = out_.hole();
        out_.put(v);
        // Closing at the limit keeps the count within the header's six bits.
        if (++literal_count_ == RUN_LENGTH_MAX_SHORT) flush_literal();
    }
    void flush_literal() {
        if (literal_count_ > 0) *header_ = static_cast<unsigned char>(literal_count_);
        literal_count_ = 0;
    }
    void flush_run() {
        put_run(out_, run_count_, run_value_);
        run_count_ = 0;
    }
    PacketBuffer& out_;
    unsigned char* header_ = nullptr;
    int literal_count_ = 0;
    int run_count_ = 0;
    unsigned char run_value_ = 0;
};

// Reads a row's pixels packet by packet for the reduction; past the end of the
// code (or of malformed code) every pixel is background.
class PacketReader {
public:
    explicit PacketReader(const RunLengthRow& row) : p_(row.bytes()), end_(row.bytes() + row.length()) {}
    // Loads the next packet with pixels when the current one is used up.
    void load() {
        // A loop rather than a single test, because packets of zero pixels have to be passed over.
        // Call this before in_run(), remaining(), value() or literal(), which describe the loaded
        // packet.
        while (rem_ == 0) {
            int count = 0, bytes = 0;
            if (p_ == nullptr || !packet_at(p_, end_, count, bytes)) {
                p_ = end_;
                literal_ = nullptr;
                value_ = kBackground;
                // A very large background packet stands in for everything past the end; should it
                // run out, the next load() supplies another.
                rem_ = 1 << 30;
                return;
            }
            if ((p_[0] & 0xC0) == 0) {
                literal_ = p_ + 1;
            } else {
                literal_ = nullptr;
                value_ = run_value(p_);
            }
            rem_ = count;
            p_ += bytes;
        }
    }
    bool in_run() const { return literal_ == nullptr; }
    int remaining() const { return rem_; }
    unsigned char value() const { return value_; }
    unsigned char take() {
        load();
        --rem_;
        return literal_ != nullptr ? *literal_++ : value_;
    }
    // For runs only: it does not move the literal pointer, as advance() does.
    void skip_run(int n) { rem_ -= n; }
    // The current literal packet's next pixels (null inside a run).
    const unsigned char* literal() const { return literal_; }
    // Takes n pixels known to lie inside the current packet.
    void advance(int n) {
        rem_ -= n;
        if (literal_ != nullptr) literal_ += n;
    }

private:
    const unsigned char* p_;
    const unsigned char* end_;
    const unsigned char* literal_ = nullptr;
    unsigned char value_ = kBackground;
    int rem_ = 0;
};

// A sample equal to s counts as absent. With 10, 20, s and 40, n is 3 and the sum 70; 70 * 43691
// >> 17 is 23.
inline unsigned char block_mean(unsigned a0, unsigned a1, unsigned b0, unsigned b1, unsigned s) {
    // The mean of the samples that are not s, rounded down; s when all are.
    // Division by n through (sum * m[n]) >> 17, exact for sums up to 4 x 255.
    static constexpr unsigned kScale[5] = {0, 1u << 17, 1u << 16, 43691, 1u << 15};
    const unsigned k0 = a0 != s, k1 = a1 != s, k2 = b0 != s, k3 = b1 != s;
    const unsigned n = k0 + k1 + k2 + k3;
    // 0u - 1 is all ones and keeps a sample, 0u - 0 is zero and drops it, which avoids branches.
    const unsigned sum = (a0 & (0u - k0)) + (a1 & (0u - k1)) + (b0 & (0u - k2)) + (b1 & (0u - k3));
    return n == 0 ? static_cast<unsigned char>(s) : static_cast<unsigned char>((sum * kScale[n]) >> 17);
}

// Blocks whose four samples lie inside the current packets of both readers,
// at least one of them a literal: read straight from the packets.
inline void reduce_blocks(PacketReader& ra, PacketReader& rb, int blocks, unsigned s, PixelEmitter& emit) {
    // literal() is null inside a run, whose one value then serves for both of that row's samples
    // in a block. The last branch relies on at least one of the two being a literal.
    const unsigned char* pa = ra.literal();
    const unsigned char* pb = rb.literal();
    const unsigned va = ra.value(), vb = rb.value();
    if (pa != nullptr && pb != nullptr) {
        emit.pixels(blocks, [=](int k) { return block_mean(pa[2 * k], pa[2 * k + 1], pb[2 * k], pb[2 * k + 1], s); });
    } else if (pa != nullptr) {
        emit.pixels(blocks, [=](int k) { return block_mean(pa[2 * k], pa[2 * k + 1], vb, vb, s); });
    } else {
        emit.pixels(blocks, [=](int k) { return block_mean(va, va, pb[2 * k], pb[2 * k + 1], s); });
    }
    // Moved only now, after the blocks have been read through the pointers taken above.
    ra.advance(2 * blocks);
    rb.advance(2 * blocks);
}
}  // namespace

void emit_run(ByteSink& sink, int count, unsigned char value) {
    SinkOut out(sink);
    put_run(out, count, value);
}

void emit_literal(ByteSink& sink, int count, const unsigned char* bytes) {
    if (bytes == nullptr) return;
    SinkOut out(sink);
    put_literal(out, count, bytes);
}

// Takes the given packets without copying; they are deleted with the row only if owns is set. A
// length of 0 asks for the length to be measured from the packets.
RunLengthRow::RunLengthRow(int x, int width, unsigned char* bytes, bool owns, int length, int available)
    : x_(x), width_(width < 0 ? 0 : width), bytes_(bytes), owns_bytes_(owns), length_(length < 0 ? 0 : length) {
    if (bytes_ == nullptr) {
        length_ = 0;
        return;
    }
    if (length == 0) {
        const unsigned char* p = bytes_;
        const unsigned char* end = available >= 0 ? bytes_ + available : nullptr;
        long long covered = 0;
        // Walks until the width is covered: width 100 with the bytes 0x80 0x64 measures 2. A
        // non-negative available limits the reading and leaves out a packet cut short; without it
        // the caller must guarantee that the packets cover the width.
        while (covered < width_) {
            int count, n;
            if (end != nullptr) {
                if (!packet_at(p, end, count, n)) break;
            } else {
                count = run_length_packet_count(p);
                n = run_length_packet_bytes(p);
            }
            covered += count;
            p += n;
        }
        length_ = static_cast<int>(p - bytes_);
    }
}

RunLengthRow::RunLengthRow(int width, unsigned char value) : width_(width < 0 ? 0 : width) {
    PacketBuffer out(width_);
    if (!out.ok()) return;
    put_run(out, width_, value);
    take_packets(out.data(), out.size());
}

// step is the distance between neighbouring pixels, so a column can be encoded as well as a line.
// Null pixels give a row of width 0.
RunLengthRow::RunLengthRow(const unsigned char* pixels, int count, int step) : width_(count < 0 ? 0 : count) {
    if (pixels == nullptr || width_ == 0) {
        width_ = pixels == nullptr ? 0 : width_;
        return;
    }
    PacketBuffer out(width_);
    if (!out.ok()) {
        width_ = 0;
        return;
    }
    // Adjacent pixels get their own instance, which hands literals on directly instead of
    // gathering them.
    if (step == 1)
        encode_pixels<true>(out, pixels, 1, width_);
    else
        encode_pixels<false>(out, pixels, step, width_);
    take_packets(out.data(), out.size());
}

// Makes a half-width row out of two rows, each output pixel being the mean of a 2 x 2 block
// without the samples equal to special. The width comes from a; if b ends earlier, its missing
// samples read as background.
RunLengthRow::RunLengthRow(const RunLengthRow& a, const RunLengthRow& b, unsigned char special)
    : width_((a.width_ + 1) / 2) {
    // Most rows fit on the stack; only the exact packets are then allocated.
    unsigned char scratch[16384];
    PacketBuffer out(width_, scratch, sizeof scratch);
    if (!out.ok()) {
        width_ = 0;
        return;
    }
    PixelEmitter emit(out);
    PacketReader ra(a), rb(b);
    const unsigned s = special;
    const int in_width = a.width_;
    for (int j = 0; j < width_;) {
        const int q = 2 * j;
        ra.load();
        rb.load();
        // Input pixels that both current packets still hold. Both readers stand at input column 2j
        // whenever the loop starts a new round.
        const int m = std::min(ra.remaining(), rb.remaining());
        if (m >= 2) {
            // The row width has to limit this too, because past the end of the code a reader
            // reports a huge background packet.
            const int blocks = std::min(m, in_width - q) / 2;
            if (ra.in_run() && rb.in_run()) {
                // Whole blocks inside both runs give one value: a run, not expanded.
                if (m > 2 && blocks > 0) {
                    // With 7 left of value 40 and 9 of value 60, neither special, and enough
                    // width, m is 7: three blocks of mean 50 are emitted and both readers skip 6.
                    // An m of 2 goes through pixel() below instead, where it can join an open
                    // literal.
                    emit.run(blocks, block_mean(ra.value(), ra.value(), rb.value(), rb.value(), s));
                    ra.skip_run(2 * blocks);
                    rb.skip_run(2 * blocks);
                    j += blocks;
                    continue;
                }
            } else if (blocks > 0) {
                reduce_blocks(ra, rb, blocks, s, emit);
                j += blocks;
                continue;
            }
        }
        // This block may cross a packet end in either row, so it is taken sample by sample and
        // take() loads new packets as needed.
        const unsigned a0 = ra.take(), b0 = rb.take();
        // An odd width leaves the last block without a right column. Setting those samples to s
        // drops them from the mean: width 5 gives 3 pixels, the last from column 4 alone.
        unsigned a1 = s, b1 = s;
        if (q + 1 < in_width) {
            a1 = ra.take();
            b1 = rb.take();
        }
        emit.pixel(block_mean(a0, a1, b0, b1, s));
        ++j;
    }
    emit.finish();
    take_packets(out.data(), out.size());
}

// The copy gets packets of its own even when the other row only borrows its bytes.
RunLengthRow::RunLengthRow(const RunLengthRow& other) : x_(other.x_), width_(other.width_) {
    if (other.bytes_ != nullptr && other.length_ > 0) take_packets(other.bytes_, other.length_);
}

RunLengthRow::~RunLengthRow() {
    if (owns_bytes_) delete[] bytes_;
}

// Copies the packets, so they may lie in scratch memory, but not in this row's own bytes, which
// are freed first. The fields are cleared before allocating, so a failure leaves a row without
// packets rather than a dangling pointer.
void RunLengthRow::take_packets(const unsigned char* packets, int length) {
    if (owns_bytes_) delete[] bytes_;
    bytes_ = nullptr;
    owns_bytes_ = false;
    length_ = 0;
    if (length <= 0) return;
    bytes_ = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
    if (bytes_ == nullptr) return;
    std::memcpy(bytes_, packets, static_cast<size_t>(length));
    owns_bytes_ = true;
    length_ = length;
}

// Writes exactly width_ pixels and moves dst past them, whatever the packets contain. The result
// is true only if the packets covered the width exactly.
bool RunLengthRow::decode(unsigned char*& dst) const {
    unsigned char* out = dst;
    int left = width_;
    bool ok = true;
    const unsigned char* p = bytes_;
    const unsigned char* end = bytes_ != nullptr ? bytes_ + length_ : nullptr;
    while (p != end) {
        int count, n;
        if (!packet_at(p, end, count, n)) {
            ok = false;
            break;
        }
        if (count > left) {
            ok = false;
            // Clips a packet that would run past the row: at width 10, runs of 6 and 7 are written
            // as 6 and 4 and the result is false.
            count = left;
        }
        if (count > 0) {
            if ((p[0] & 0xC0) == 0)
                std::memcpy(out, p + 1, static_cast<size_t>(count));
            else
                std::memset(out, run_value(p), static_cast<size_t>(count));
            out += count;
        }
        left -= count;
        p += n;
        if (!ok) break;
    }
    if (left > 0) {
        ok = false;
        // Missing pixels become background, so the caller gets no uninitialised bytes.
        std::memset(out, kBackground, static_cast<size_t>(left));
        out += left;
    }
    dst = out;
    return ok;
}

// Accepts what decode() would accept, without writing pixels. A row without packets passes only
// when its width is 0, and packets of zero pixels do no harm.
bool RunLengthRow::is_well_formed() const {
    const unsigned char* p = bytes_;
    const unsigned char* end = bytes_ != nullptr ? bytes_ + length_ : nullptr;
    long long covered = 0;
    while (p != end) {
        int count, n;
        if (!packet_at(p, end, count, n)) return false;
        covered += count;
        if (covered > width_) return false;
        p += n;
    }
    return covered == width_;
}

// Works on packets without expanding them. A positive shift puts fill in front, a negative one
// drops leading pixels; x_ is not changed. Width 10 shifted by 3 into 8 gives 3 fill and old
// pixels 0 to 4; shifted by -4 it gives old pixels 4 to 9 and 2 fill.
void RunLengthRow::shift_and_resize(int shift, int new_width, unsigned char fill) {
    if (new_width < 0) new_width = 0;
    PacketBuffer out(new_width);
    if (!out.ok()) return;  // the row stays as it was
    const long long lead = shift > 0 ? std::min<long long>(shift, new_width) : 0;
    put_run(out, static_cast<int>(lead), fill);
    long long produced = lead;
    // Old pixels [skip, width) land from new pixel lead on.
    const long long skip = shift < 0 ? -static_cast<long long>(shift) : 0;
    const unsigned char* p = bytes_;
    const unsigned char* end = bytes_ != nullptr ? bytes_ + length_ : nullptr;
    long long pos = 0;
    while (p != end && produced < new_width && pos < width_) {
        int count, n;
        if (!packet_at(p, end, count, n)) break;
        // Keeps the part of the packet that lies after the skipped pixels, inside the old width
        // and within the room left. A packet wholly before skip ends with to not above from and
        // writes nothing.
        long long from = std::max(pos, skip);
        long long to = std::min<long long>(pos + count, width_);
        to = std::min(to, from + (new_width - produced));
        if (to > from) {
            const int k = static_cast<int>(to - from);
            if ((p[0] & 0xC0) == 0)
                put_literal(out, k, p + 1 + (from - pos));
            else
                put_run(out, k, run_value(p));
            produced += k;
        }
        pos += count;
        p += n;
    }
    // Fills whatever the old pixels did not reach, including the part lost when a packet was cut
    // short.
    put_run(out, static_cast<int>(new_width - produced), fill);
    width_ = new_width;
    take_packets(out.data(), out.size());
}

// Writes the bare packets; neither x nor the width goes with them.
void RunLengthRow::write_to(ByteSink& sink) const {
    if (bytes_ != nullptr && length_ > 0) sink.write(reinterpret_cast<const char*>(bytes_), length_);
}

// Points into the row, so the row must outlive the cursor and keep its packets unchanged.
// Positions count from the row's x, and position_ is that of the current packet's first pixel.
RunLengthRowCursor::RunLengthRowCursor(const RunLengthRow& row)
    : row_(&row), packet_(row.bytes()), end_(row.bytes() + row.length()), position_(row.x()) {}

bool RunLengthRowCursor::packet_fits() const {
    int count, n;
    return packet_ != nullptr && packet_at(packet_, end_, count, n);
}

// Pixels in the whole current packet, including those next_pixel() has already returned; 0 at the
// end.
int RunLengthRowCursor::count() const {
    int count = 0, n;
    if (packet_ == nullptr || !packet_at(packet_, end_, count, n)) return 0;
    return count;
}

void RunLengthRowCursor::seek(int p) {
    if (p == position_) return;
    // Packets can only be walked forwards, so going back starts again from the first one.
    // Ascending positions are therefore much cheaper.
    if (p < position_) {
        packet_ = row_->bytes();
        position_ = row_->x();
        offset_ = 0;
    }
    int count, n;
    // Stops at the packet containing p, not at p itself. The sum is 64-bit because position plus
    // count could exceed an int.
    while (packet_ != nullptr && packet_at(packet_, end_, count, n) &&
           static_cast<long long>(p) >= static_cast<long long>(position_) + count) {
        position_ += count;
        packet_ += n;
        offset_ = 0;
    }
    if (packet_ != nullptr && !packet_fits()) packet_ = end_;
}

unsigned char RunLengthRowCursor::next_pixel() {
    int count, n;
    while (packet_ != nullptr && packet_at(packet_, end_, count, n)) {
        if (offset_ < count) {
            const unsigned char v = (packet_[0] & 0xC0) == 0 ? packet_[1 + offset_] : run_value(packet_);
            // Steps to the next packet as soon as the last pixel is taken, so position_ then
            // already describes that next packet.
            if (++offset_ == count) {
                position_ += count;
                packet_ += n;
                offset_ = 0;
            }
            return v;
        }
        position_ += count;
        packet_ += n;
        offset_ = 0;
    }
    // Past the end every further call returns background.
    packet_ = end_;
    return kBackground;
}

// Row x 5 with packets of 3 and 4 pixels: position 9 lands in the second packet, which covers 8 to
// 11. Positions before or after the row give background. offset_ is not used here, since the pixel
// is found from p.
unsigned char RunLengthRowCursor::pixel_at(int p) {
    seek(p);
    int count, n;
    if (packet_ == nullptr || !packet_at(packet_, end_, count, n) || p < position_ ||
        static_cast<long long>(p) >= static_cast<long long>(position_) + count)
        return kBackground;
    return (packet_[0] & 0xC0) == 0 ? packet_[1 + (p - position_)] : run_value(packet_);
}
