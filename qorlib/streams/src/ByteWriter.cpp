/*
 * Writes bytes into a fixed range and calls overflow when the room runs out, so a subclass can
 * attach more memory and let the interrupted write go on. Three pointers carry the state: room_ is
 * the next byte to write, room_end_ is the limit, and high_water_ remembers the furthest extent
 * when a seek moves back. Writing stops once error_ or closed_ is set; attaching a range resets
 * both.
 */
#include "ByteWriter.h"

#include <algorithm>
#include <cstring>

ByteWriter::ByteWriter(ByteBuffer* buffer, bool owns) { attach(buffer, 0, owns); }

ByteWriter::~ByteWriter() { drop_buffer(); }

void ByteWriter::drop_buffer() {
    if (owns_) delete buffer_;
    buffer_ = nullptr;
    owns_ = false;
}

void ByteWriter::attach(ByteBuffer* buffer, int high_water, bool owns) {
    if (buffer != buffer_) drop_buffer();
    buffer_ = buffer;
    owns_ = owns && buffer != nullptr;
    if (buffer)
        attach_range(buffer->chars(), buffer->length(), high_water);
    else
        attach_range(nullptr, 0, 0);
}

void ByteWriter::attach_range(char* data, int n, int high_water) {
    if (data == nullptr || n < 0) n = 0;
    start_ = room_ = data;
    room_end_ = data + n;
    // The clamp keeps the mark inside the range: a high_water of 50 on a 20-byte buffer becomes
    // 20, and a negative one becomes 0.
    high_water_ = data + std::clamp(high_water, 0, n);
    closed_ = false;
    error_ = 0;
}

int ByteWriter::used() const {
    // Plain writes move only room_, so the mark can lag behind it, and the larger of the two is
    // the true extent.
    return static_cast<int>(std::max(room_, high_water_) - start_);
}

int ByteWriter::size() const { return used(); }

int ByteWriter::tell() {
    if (error_ != 0 || closed_) return -1;
    return static_cast<int>(room_ - start_);
}

int ByteWriter::seek(int pos) {
    if (closed_) return -1;
    if (pos >= 0 && pos <= used()) {
        // Save the extent before moving back. After 10 bytes and seek(4), used() still gives 10,
        // so seek(10) stays valid; without this line the last 6 bytes would no longer count.
        high_water_ = std::max(high_water_, room_);
        room_ = start_ + pos;
        error_ = 0;
        return 0;
    }
    error_ = STREAM_END_OF_FILE_ERROR;
    return -1;
}

void ByteWriter::close() {
    high_water_ = std::max(high_water_, room_);
    closed_ = true;
    // Nothing more is written in place.
    room_end_ = room_;
}

void ByteWriter::put(char c) {
    if (error_ != 0) return;
    while (!closed_) {
        if (room_ < room_end_) {
            *room_++ = c;
            return;
        }
        // The error stands unless overflow attaches a new range, which clears it. The loop then
        // retries the same character, also when the new range is empty.
        error_ = STREAM_END_OF_FILE_ERROR;
        overflow(1);
        if (error_ != 0) return;
    }
}

int ByteWriter::write(const char* buffer, int n) {
    // The encoders' tagged values are a few bytes each: copied here, not by a call.
    if (n > 0 && n <= 16 && error_ == 0 && !closed_ && room_end_ - room_ >= n) {
        for (int i = 0; i < n; ++i) room_[i] = buffer[i];
        room_ += n;
        return n;
    }
    int done = 0;
    while (done < n && error_ == 0 && !closed_) {
        const int k = std::min(n - done, static_cast<int>(room_end_ - room_));
        if (k > 0) {
            std::memcpy(room_, buffer + done, static_cast<size_t>(k));
            room_ += k;
            done += k;
        }
        if (done < n) {
            error_ = STREAM_END_OF_FILE_ERROR;
            // The handler is told how many bytes are still to come, not the size of the whole
            // request.
            overflow(n - done);
        }
    }
    return done;
}

int ByteWriter::copy_from(ByteSource& source, int n) {
    if (error_ != 0) return 0;
    int done = 0;
    while (done < n && error_ == 0 && !closed_) {
        const int k = std::min(n - done, static_cast<int>(room_end_ - room_));
        if (k > 0) {
            // The source reads straight into the free room. A negative result counts as zero, so
            // room_ cannot move backwards.
            const int got = std::max(source.read(room_, k), 0);
            room_ += got;
            done += got;
            // A short read means the source has no more to give for now, so stop without setting
            // an error on this writer.
            if (got < k) break;
        }
        if (done < n) {
            error_ = STREAM_END_OF_FILE_ERROR;
            overflow(n - done);
        }
    }
    return done;
}

int ByteWriter::copy_char_from(ByteSource& source) {
    if (error_ != 0) return error_;
    char c = 0;
    source.get(c);
    if (source.error() != 0) return source.error();
    put(c);
    return error_;
}
