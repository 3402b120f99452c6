// Buffered byte streams behind file objects: disk files and the standard
// streams, strings, the console, and the eexec and hexadecimal decoding filters.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "PSVM.h"

class PSStream : public PSVMTracked {
public:
    enum Flags {
        READABLE = 1, WRITABLE = 2, BINARY = 4, AT_END = 8, FAILED = 16, PUSHED = 32, UNFLUSHED = 64,
        OWNS_BUFFER = 128,
    };
    PSStream() = default;
    ~PSStream() override;
    PSStream(const PSStream&) = delete;
    PSStream& operator=(const PSStream&) = delete;

    int getc() {
        if (count > 0 && !(flags & PUSHED)) {
            --count;
            return *pos++;
        }
        return getc_slow();
    }
    // Gives the byte just read back.
    int ungetc(int c);
    int putc(int c);
    int flush();
    int close();
    long seek(long offset, int origin);
    long tell();
    bool at_end() const { return flags & AT_END; }

    int pushed = 0;
    int count = 0;
    uint8_t* pos = nullptr;
    uint8_t* buffer = nullptr;
    int buffer_size = 256;
    int flags = 0;

protected:
    // 0 when bytes came into the buffer.
    virtual int refill() { return -1; }
    virtual int write_out() { return -1; }
    virtual long do_seek(long, int) { return -1; }
    virtual long do_tell() { return -1; }
    virtual int do_close() { return 0; }
    virtual int do_flush() { return 0; }
    void make_buffer();
    long consumed_ = 0;  // bytes before the buffer's start, for tell

private:
    int getc_slow();
};

// A disk file or one of "%stdin", "%stdout", "%stderr" (left open on close).
class PSFileStream : public PSStream {
public:
    PSFileStream(const char* path, const char* access);
    ~PSFileStream() override;
    size_t size() const override { return sizeof(*this) + size_t(buffer_size); }
    std::string path;
    long file_size = 0;

protected:
    int refill() override;
    int write_out() override;
    long do_seek(long offset, int origin) override;
    long do_tell() override;
    int do_close() override;
    int do_flush() override;

private:
    std::FILE* file_ = nullptr;
    bool standard_ = false;
    bool log_ = false;  // %stdout writes through ps_log
};

// Reads a byte range it does not own.
class PSStringStream : public PSStream {
public:
    PSStringStream(const uint8_t* bytes, size_t length);
    size_t size() const override { return sizeof(*this); }

protected:
    long do_seek(long offset, int origin) override;
    long do_tell() override;

private:
    const uint8_t* bytes_;
    size_t length_;
};

// Lines of standard input, after a "PS>" prompt.
class PSConsoleStream : public PSStream {
public:
    PSConsoleStream();
    size_t size() const override { return sizeof(*this); }

protected:
    int refill() override;

private:
    std::vector<uint8_t> line_;
};

// Decrypts a source stream with the eexec cipher.
class PSEexecFilter : public PSStream {
public:
    static constexpr unsigned kKey = 55665, kC1 = 52845, kC2 = 22719;
    explicit PSEexecFilter(PSStream* source);
    size_t size() const override { return sizeof(*this) + 256; }
    int decrypt(int c) {
        const int plain = c ^ (key_ >> 8);
        key_ = static_cast<uint16_t>((c + key_) * kC1 + kC2);
        return plain;
    }
    PSStream* source;
    // The file the encrypted bytes come from (below the hexadecimal decoder).
    PSStream* raw_source = nullptr;

protected:
    int refill() override;
    // Skips the rest of the encrypted part in the raw source, up to and
    // through the run of zeros that ends it in a font file.
    int do_close() override;

private:
    uint16_t key_ = kKey;
    uint8_t data_[256];
};

// Pairs of hexadecimal digits of a source stream as bytes; white space skipped.
class PSHexDecodeStream : public PSStream {
public:
    explicit PSHexDecodeStream(PSStream* source);
    size_t size() const override { return sizeof(*this) + 256; }
    PSStream* source;

protected:
    int refill() override;

private:
    uint8_t data_[256];
};

// The value of a hexadecimal digit, or -1.
inline int ps_hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What the current client is told of disk files (each may be null): the
// client owning the run connects these.
struct PSFileEvents {
    void (*file_opened)(const char* path) = nullptr;
    void (*file_closed)(const char* path) = nullptr;
    // After each refill of a read buffer: position x 100 / size.
    void (*file_progress)(const char* path, int percent) = nullptr;
};
PSFileEvents& ps_file_events();

// What file operators may open: a trusted run opens anything; otherwise
// reading is allowed only for the listed files, writing only to %stdout and
// %stderr, and never %stdin or the console.
struct PSFilePolicy {
    bool trusted = false;
    std::vector<std::string> readable;
};
PSFilePolicy& ps_file_policy();
bool ps_file_allowed(const char* path, const char* access);

// A stream registered in the current VM level, or null (the file could not be
// opened or is not allowed, or the VM is full).
PSFileStream* ps_open_file(const char* path, const char* access);
// Skips white space and the four leading bytes; null when the VM is full.
PSEexecFilter* ps_eexec_filter(PSStream* source);
// An object for a tracked stream.
PSObject ps_file_object(PSStream* stream, bool executable);
// A string stream registered in the current level.
PSStringStream* ps_string_stream(const uint8_t* bytes, size_t length);
