#include "LZWSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr int kTableSize = 65536;
constexpr int kFullTable = 65535;  // entries at which a resetting table starts again
constexpr int kDummyFirstCode = 10;

// No string is longer than the table has entries.
constexpr int kMaxString = 65536;
// Decoded bytes held for copying strings again; sliding keeps the newest
// kHistoryKeep of them, and always the whole previous string. A full table's
// strings span about a megabyte of text output: held, they are copied rather
// than rebuilt link by link.
constexpr long long kHistorySize = 1 << 21;
constexpr long long kHistoryKeep = 1 << 20;
// Decoded bytes a read gathers before copying them out; with the longest
// string after them they fit in what sliding keeps.
constexpr long long kReadBatch = 1 << 16;
// Strings are copied in 16-byte pieces, which may run this far past their end.
constexpr int kCopySlack = 16;

}  // namespace

LZWSource::LZWSource(ByteSource& compressed, int version)
    : source_(compressed),
      error_cell_(compressed.error_ref()),
      reset_when_full_(version >= 58),
      prefix_(new (std::nothrow) std::uint16_t[kTableSize]),
      length_(new (std::nothrow) std::uint16_t[kTableSize]),
      char_(new (std::nothrow) std::uint8_t[kTableSize]),
      first_(new (std::nothrow) std::uint8_t[kTableSize]),
      where_(new (std::nothrow) long long[kTableSize]),
      history_(new (std::nothrow) char[kHistorySize + kCopySlack]) {
    if (!prefix_ || !length_ || !char_ || !first_ || !where_ || !history_) {
        history_.reset();
        source_.set_error_if_none(ENOMEM);
        return;
    }
    for (int c = 0; c < 256; ++c) {
        prefix_[c] = 0;
        length_[c] = 1;
        char_[c] = static_cast<std::uint8_t>(c);
        first_[c] = static_cast<std::uint8_t>(c);
        where_[c] = -1;
    }
    const int first = read_code(9);
    if (first < 0) return;  // the compressed source holds its error
    if (first != kDummyFirstCode) {
        fail();
        return;
    }
    previous_ = first;  // never delivered: no string of the output starts with it
}

LZWSource::~LZWSource() = default;

int LZWSource::read_code(int n) {
    while (bit_count_ < n) {
        char byte = 0;
        // Straight from the source's memory while it has no error.
        if (*error_cell_ != 0 || !source_.take_ready(byte)) {
            source_.get(byte);
            if (source_.error() != 0) return -1;
        }
        bits_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(byte)) << bit_count_;
        bit_count_ += 8;
    }
    const int code = static_cast<int>(bits_ & ((1u << n) - 1));
    bits_ >>= n;
    bit_count_ -= n;
    return code;
}

int LZWSource::string_length(int code) const {
    return code < next_ ? length_[code] : length_[previous_] + 1;
}

void LZWSource::walk_chain(int code, char* out, int length) const {
    // Entry strings are written from their last character back to their first.
    char* p = out + length - 1;
    int c = code;
    while (c > 255) {
        *p-- = static_cast<char>(char_[c]);
        c = prefix_[c];
    }
    *p = static_cast<char>(c);
}

void LZWSource::make_room() {
    if (head_ - base_ + kMaxString <= kHistorySize) return;
    // What waits for the reader (at most a read batch and one string) is kept.
    const long long keep_from = std::max(base_, std::min(out_, head_ - kHistoryKeep));
    std::memmove(history_.get(), history_.get() + (keep_from - base_), static_cast<size_t>(head_ - keep_from));
    base_ = keep_from;
}

void LZWSource::put_string(int code, int length) {
    char* out = history_.get() + (head_ - base_);
    if (code < 256) {
        *out = static_cast<char>(code);
        return;
    }
    // A code not yet in the table is the previous string and its own first character.
    const bool in_table = code < next_;
    const int from = in_table ? code : previous_;
    const int copy_length = in_table ? length : length - 1;
    const long long at = in_table ? where_[code] : previous_at_;
    if (from < 256) {
        *out = static_cast<char>(from);
    } else if (at >= base_ && at + copy_length <= head_) {
        // The string was decoded before and is still held: copy it.
        const char* src = history_.get() + (at - base_);
        if (out - src >= kCopySlack) {
            for (int i = 0; i < copy_length; i += kCopySlack) std::memcpy(out + i, src + i, kCopySlack);
        } else {
            std::memcpy(out, src, static_cast<size_t>(copy_length));
        }
    } else {
        walk_chain(from, out, copy_length);
    }
    if (!in_table) out[length - 1] = static_cast<char>(first_[previous_]);
}

bool LZWSource::decode_one() {
    make_room();
    if (restart_) {
        // After a reset the first code is a character of its own, delivered
        // after the string that filled the table. It is read only now, so
        // that string is delivered even when the data ends after it.
        const int c = read_code(9);
        if (c < 0) return false;
        if (c > 255 || head_ >= output_limit_) {
            fail();
            return false;
        }
        restart_ = false;
        previous_ = c;
        previous_at_ = head_;
        history_[head_ - base_] = static_cast<char>(c);
        ++head_;
        return true;
    }
    const int code = read_code(width_);
    if (code < 0) return false;
    if (code > next_) {
        fail();  // a code the encoder could not have made yet
        return false;
    }
    const int length = string_length(code);
    if (head_ + length > output_limit_) {
        fail();
        return false;
    }
    const long long start = head_;
    put_string(code, length);
    if (next_ < kFullTable || (next_ == kFullTable && !reset_when_full_)) {
        // The previous string followed by this one's first character, which is
        // where the previous string was decoded.
        prefix_[next_] = static_cast<std::uint16_t>(previous_);
        char_[next_] = static_cast<std::uint8_t>(history_[start - base_]);
        first_[next_] = first_[previous_];
        length_[next_] = static_cast<std::uint16_t>(length_[previous_] + 1);
        where_[next_] = previous_at_;
        ++next_;
        if (next_ >= (1 << width_) && width_ < 16) ++width_;
        previous_ = code;
        previous_at_ = start;
    }
    if (code > 255) where_[code] = start;  // the newest copy stays in the history longest
    head_ += length;
    if (reset_when_full_ && next_ == kFullTable) {
        next_ = 256;
        width_ = 9;
        restart_ = true;
    }
    return true;
}

int LZWSource::read(char* buffer, int n) {
    if (n <= 0 || !history_) return 0;
    int done = 0;
    while (done < n && source_.error() == 0) {
        if (head_ == out_) {
            // Decodes what the call asks for (up to a batch the history always
            // holds), then copies it at once. A failing code delivers what came
            // before it, as decoding one string at a time would.
            const long long wanted = std::min<long long>(n - done, kReadBatch);
            bool failed = false;
            while (head_ - out_ < wanted) {
                if (!decode_one()) {
                    failed = true;
                    break;
                }
            }
            const int k = static_cast<int>(std::min<long long>(n - done, head_ - out_));
            std::memcpy(buffer + done, history_.get() + (out_ - base_), static_cast<size_t>(k));
            out_ += k;
            done += k;
            if (failed) break;
            continue;
        }
        const int k = static_cast<int>(std::min<long long>(n - done, head_ - out_));
        std::memcpy(buffer + done, history_.get() + (out_ - base_), static_cast<size_t>(k));
        out_ += k;
        done += k;
    }
    return done;
}

void LZWSource::get(char& c) {
    if (out_ < head_ && source_.error() == 0) {
        c = history_[out_++ - base_];
        return;
    }
    if (read(&c, 1) != 1) c = 0;
}
