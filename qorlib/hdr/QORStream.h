// Base of every stream, and the byte-level input and output interfaces on which
// type codecs and object streams stand. Errors are an int code in an error cell;
// stacked streams share the cell of the byte source or sink at the bottom.
#pragma once
#include "QORString.h"

class ByteSink;
class MessageText;

// Stream error codes. 0 is no error; codes from 0 up are also the C library's
// error numbers of failed file operations.
enum StreamErrorCode : int {
    STREAM_END_OF_FILE_ERROR = -1,
    STREAM_FILE_TOO_NEW_ERROR = 1234,
    STREAM_FILE_TOO_OLD_ERROR = 1235,
    STREAM_OLD_END_OF_FILE_ERROR = 9990,
    STREAM_INCOMPLETE_ELEMENT_ERROR = 9991,
    STREAM_REPLICATED_PATH_ERROR = 9992,
    STREAM_REPLICATED_NAME_ERROR = 9993,
    STREAM_COULD_NOT_LOCK_ERROR = 9994,
    STREAM_BAD_OPERATION_ERROR = 9995,
    STREAM_DIRECTORY_EXISTS_ERROR = 9996,
    STREAM_BAD_READ_BASIC_TYPE_ERROR = 9997,
    STREAM_BAD_READ_QOROBJECT_ERROR = 9998,
    STREAM_BAD_READ_BASIC_OBJECT_ERROR = 9999,
    STREAM_BAD_READ_LZW_DUMMY_CHAR_ERROR = 10000,
    STREAM_COULDNT_BACKUP_ERROR = 10001,
    STREAM_ATOMIC_UPDATE_ERROR = 10002,
    STREAM_SHARED_MEMORY_OPERATION_ERROR = 10003,
    STREAM_UNKNOWN_CLASS_ERROR = 10004,
    STREAM_DLL_LOAD_ERROR = 10005,
};

// The catalogue key of a code of the table above, or null for any other code.
const char* stream_error_key(int code);

class QORStream {
public:
    virtual ~QORStream();
    virtual const char* name() const = 0;
    // Reports the error (report_error) when there is one; true then.
    virtual bool check_error();
    // Alerts "stream/ReadingError" or "stream/WritingError" with the stream's
    // name, followed by the text of the code. The code stays.
    virtual void report_error();
    virtual bool is_output() const = 0;
    virtual void set_error(int code) = 0;
    virtual int error() const = 0;
    virtual int* error_ref() = 0;
    virtual int tell() { return -1; }
    virtual int seek(int) { return -1; }
    virtual bool accepts_newer_version() const { return false; }
    virtual int reserved_int() const { return -1; }

    // Keeps the first error of a stack of streams: sets code only when there is
    // none yet; returns the error now held.
    int set_error_if_none(int code);

    // Appends the user text of an error code to text.
    static void stream_error_text(int code, MessageText& text);
};

class ByteSource : public QORStream {
public:
    bool is_output() const override { return false; }
    virtual void drop_lookahead() {}
    virtual int lookahead_count() const { return 0; }
    // Reads up to n bytes and writes them to sink; returns the number read.
    virtual int copy_to(ByteSink& sink, int n);
    // Copies one character; returns the sink's or this source's error, else 0.
    virtual int copy_char_to(ByteSink& sink);
    // One character; 0 once the source is in error.
    virtual void get(char& c);
    virtual int read(char* buffer, int n) = 0;

    // Takes the next byte straight from the memory the source holds ready, when
    // there is one, sparing a call per byte. Only while the stream's error is
    // 0 (then it is the byte get would give); false sends the caller to get.
    bool take_ready(char& c) {
        if (ready_ == ready_end_) return false;
        c = *ready_++;
        return true;
    }

    // n bytes straight from memory the same way, when as many are ready.
    bool take_ready(char* out, int n) {
        if (ready_end_ - ready_ < n) return false;
        for (int i = 0; i < n; ++i) out[i] = ready_[i];
        ready_ += n;
        return true;
    }

    // The bytes held ready, for a decoder that parses a whole value in place
    // and then passes it with skip_ready (to a point within them). Only while
    // the stream's error is 0, as take_ready.
    const unsigned char* ready_bytes() const { return reinterpret_cast<const unsigned char*>(ready_); }
    const unsigned char* ready_bytes_end() const { return reinterpret_cast<const unsigned char*>(ready_end_); }
    void skip_ready(const unsigned char* to) { ready_ = reinterpret_cast<const char*>(to); }

protected:
    // [ready_, ready_end_): the bytes in memory that reads give next, for the
    // sources that keep them there; empty for the others.
    const char* ready_ = nullptr;
    const char* ready_end_ = nullptr;
};

class ByteSink : public QORStream {
public:
    ByteSink() = default;
    explicit ByteSink(const char* name) : sink_name_(name) {}
    const char* name() const override { return sink_name_.text(); }
    bool is_output() const override { return true; }
    void set_error(int code) override { error_ = code; }
    int error() const override { return error_; }
    int* error_ref() override { return &error_; }
    virtual void close() {}
    virtual void flush() {}
    // Reads up to n bytes from source and writes them; returns what write returned.
    virtual int copy_from(ByteSource& source, int n);
    // Copies one character; returns this sink's or the source's error, else 0.
    virtual int copy_char_from(ByteSource& source);
    virtual void put(char) {}
    virtual int write(const char*, int) { return 0; }
    virtual int needed_version() const { return 0; }

    // The memory the next bytes written go to, for an encoder that forms a
    // whole value there and then passes it with fill_room (to a point within
    // it), sparing a call per value. Only while the stream's error is 0 (the
    // bytes are then what write would put there).
    char* room_bytes() const { return room_; }
    char* room_bytes_end() const { return room_end_; }
    void fill_room(char* to) { room_ = to; }

protected:
    int error_ = 0;
    QORString sink_name_;
    // [room_, room_end_): memory the next bytes written go to, for the sinks
    // that write into memory; empty for the others and once a sink is closed.
    char* room_ = nullptr;
    char* room_end_ = nullptr;
};
