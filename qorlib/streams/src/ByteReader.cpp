/*
 * Serves bytes from a window between ready_ and ready_end_, which attach lays over the memory of a
 * span. Reads take what the window holds and call next_block when it runs dry, so a subclass can
 * go on with another range. The shared error_ steers the loops: attach_range clears it, and one
 * that stays set ends the read with the count reached so far.
 */
#include "ByteReader.h"

#include <algorithm>
#include <cstring>
#include <new>

ByteReader::ByteReader(ByteSpan* span, bool owns) { attach(span, owns); }

ByteReader::ByteReader(const void* data, int n) {
    // The reader owns the span object made here. If the allocation gives null, attach sets up an
    // empty range, so the first get or read meets the end of the data.
    attach(new (std::nothrow) ByteSpan(const_cast<void*>(data), data ? n : 0), true);
}

ByteReader::~ByteReader() { drop_span(); }

void ByteReader::drop_span() {
    if (owns_) delete span_;
    span_ = nullptr;
    owns_ = false;
}

void ByteReader::attach(ByteSpan* span, bool owns) {
    // Attaching the span already held must not delete it, so only a different one releases the
    // old.
    if (span != span_) drop_span();
    span_ = span;
    owns_ = owns && span != nullptr;
    if (span)
        attach_range(span->chars(), span->length());
    else
        attach_range(nullptr, 0);
}

void ByteReader::attach_range(const char* data, int n) {
    if (data == nullptr || n < 0) n = 0;
    start_ = ready_ = data;
    ready_end_ = data + n;
    error_ = 0;
}

int ByteReader::tell() {
    if (error_ != 0) return -1;
    return static_cast<int>(ready_ - start_);
}

int ByteReader::seek(int pos) {
    // Positions count from the start of the current range, and its end is a valid target. Success
    // also clears an earlier end-of-file error.
    if (pos >= 0 && pos <= ready_end_ - start_) {
        ready_ = start_ + pos;
        error_ = 0;
        return 0;
    }
    error_ = STREAM_END_OF_FILE_ERROR;
    return -1;
}

void ByteReader::get(char& c) {
    c = 0;
    if (error_ != 0) return;
    // A chain may hold empty blocks: keep moving until one has a byte.
    while (ready_ == ready_end_) {
        // Set before the call, so that a next_block which attaches nothing ends the loop, while
        // attach_range clears the error and lets it go on.
        error_ = STREAM_END_OF_FILE_ERROR;
        next_block();
        if (error_ != 0) return;
    }
    c = *ready_++;
}

int ByteReader::read(char* buffer, int n) {
    int done = 0;
    while (done < n && error_ == 0) {
        const int k = std::min(n - done, available());
        if (k > 0) {
            std::memcpy(buffer + done, ready_, static_cast<size_t>(k));
            ready_ += k;
            done += k;
        }
        if (done < n) {
            error_ = STREAM_END_OF_FILE_ERROR;
            next_block();
        }
    }
    return done;
}

int ByteReader::copy_to(ByteSink& sink, int n) {
    if (sink.error() != 0) return 0;
    int done = 0;
    // The sink's error is tested on each pass as well, so no further blocks are fetched for a sink
    // that has failed. The result counts bytes taken from this reader.
    while (done < n && error_ == 0 && sink.error() == 0) {
        const int k = std::min(n - done, available());
        if (k > 0) {
            sink.write(ready_, k);
            ready_ += k;
            done += k;
        }
        if (done < n) {
            error_ = STREAM_END_OF_FILE_ERROR;
            next_block();
        }
    }
    return done;
}

int ByteReader::copy_char_to(ByteSink& sink) {
    if (sink.error() != 0) return sink.error();
    char c = 0;
    get(c);
    if (error_ != 0) return error_;
    sink.put(c);
    return sink.error();
}
