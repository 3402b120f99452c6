/*
 * Supplies the byte streams the interpreter reads and writes: files, strings, the console and the
 * two filters of eexec. PSStream keeps the common part, a buffer with pos and count, one
 * pushed-back byte and state flags, and calls on the derived class to refill, write out, seek or
 * close. A filter draws its bytes from another stream, so ps_eexec_filter builds a chain from the
 * source through hex decoding, if needed, to decryption. ps_open_file, ps_string_stream and that
 * function register their streams with ps_vm().track and give null on failure.
 */
#include "PSStream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "PSExec.h"
#include "PSInterpreter.h"
#include "PSScanner.h"

PSStream::~PSStream() {
    // String and filter streams point buffer at memory held elsewhere, so only what make_buffer
    // allocated is deleted.
    if (flags & OWNS_BUFFER) delete[] buffer;
}

void PSStream::make_buffer() {
    buffer = new uint8_t[size_t(buffer_size)];
    flags |= OWNS_BUFFER;
    pos = buffer;
    count = 0;
}

int PSStream::getc_slow() {
    if (flags & PUSHED) {
        flags &= ~PUSHED;
        return pushed;
    }
    if (count > 0) {
        --count;
        return *pos++;
    }
    if (!(flags & READABLE) || (flags & AT_END)) return -1;
    if (refill() != 0 || count <= 0) {
        flags |= AT_END;
        return -1;
    }
    --count;
    return *pos++;
}

int PSStream::ungetc(int c) {
    if (c < 0 || (flags & (AT_END | UNFLUSHED | PUSHED))) return -1;
    // Stepping back needs the byte before pos to be the same one, so nothing is ever written into
    // the buffer, which may be a string's own bytes. Otherwise the single pushed slot takes it,
    // and while that is full a further ungetc fails.
    if (buffer && pos > buffer && pos[-1] == c) {
        --pos;
        ++count;
        return c;
    }
    pushed = c;
    flags |= PUSHED;
    return c;
}

int PSStream::putc(int c) {
    if (!(flags & WRITABLE)) return -1;
    if (!buffer) make_buffer();
    if (pos - buffer >= buffer_size) {
        if (write_out() != 0) {
            flags |= AT_END;
            return -1;
        }
        pos = buffer;
    }
    *pos++ = static_cast<uint8_t>(c);
    flags |= UNFLUSHED;
    return c & 0xFF;
}

int PSStream::flush() {
    if (!(flags & UNFLUSHED)) return 0;
    const int r = write_out();
    // pos goes back even when the write failed, so those bytes are dropped and not tried again.
    pos = buffer;
    flags &= ~UNFLUSHED;
    do_flush();
    return r;
}

int PSStream::close() {
    flush();
    flags |= AT_END;
    // Bytes read ahead are gone with the file: nothing more comes out of it.
    count = 0;
    flags &= ~PUSHED;
    return do_close();
}

long PSStream::seek(long offset, int origin) {
    if (flags & FAILED) return -1;
    // Pending bytes belong at the old position and must be written before the move.
    flush();
    const long r = do_seek(offset, origin);
    if (r == 0) flags &= ~(AT_END | PUSHED);
    return r;
}

long PSStream::tell() {
    if (flags & FAILED) return -1;
    return do_tell();
}

// Files.

namespace {

// Accepts r, w or a, then any number of b and at most one +, and builds an fopen mode that always
// has the b: "w+" becomes "w+b", which with its terminator fills the four characters.
bool parse_access(const char* access, int& flags, char mode[4]) {
    int n = 0;
    bool plus = false;
    const char first = access[0];
    if (first != 'r' && first != 'w' && first != 'a') return false;
    flags = first == 'r' ? PSStream::READABLE : PSStream::WRITABLE;
    for (const char* p = access + 1; *p; ++p) {
        if (*p == 'b') flags |= PSStream::BINARY;
        else if (*p == '+' && !plus) plus = true;
        else return false;
    }
    if (plus) flags |= PSStream::READABLE | PSStream::WRITABLE;
    mode[n++] = first;
    if (plus) mode[n++] = '+';
    mode[n++] = 'b';
    mode[n] = 0;
    return true;
}

std::string canonical(const char* path) {
    char* real = ::realpath(path, nullptr);
    if (!real) return std::string();
    std::string s(real);
    std::free(real);
    return s;
}

}  // namespace

PSFileEvents& ps_file_events() {
    static PSFileEvents events;
    return events;
}

PSFilePolicy& ps_file_policy() {
    static PSFilePolicy policy;
    return policy;
}

bool ps_file_allowed(const char* path, const char* access) {
    const PSFilePolicy& policy = ps_file_policy();
    if (policy.trusted) return true;
    const bool read_only = access[0] == 'r' && !std::strchr(access, '+');
    if (!std::strcmp(path, "%stdout") || !std::strcmp(path, "%stderr")) return !read_only;
    if (!read_only || !std::strcmp(path, "%stdin")) return false;
    const std::string real = canonical(path);
    // An empty result means the path did not resolve. Leaving here also keeps it from matching a
    // list entry that does not resolve either.
    if (real.empty()) return false;
    for (const std::string& allowed : policy.readable)
        if (canonical(allowed.c_str()) == real) return true;
    return false;
}

PSFileStream::PSFileStream(const char* p, const char* access) : path(p) {
    buffer_size = 4096;
    char mode[4];
    int f = 0;
    if (!parse_access(access, f, mode)) {
        flags = FAILED;
        return;
    }
    if (path == "%stdin" || path == "%stdout" || path == "%stderr") {
        standard_ = true;
        // The access asked for is replaced for the standard streams: each gets its one direction,
        // and log_ routes %stdout through ps_log_bytes.
        if (path == "%stdin") file_ = stdin, f = READABLE;
        else if (path == "%stdout") file_ = stdout, log_ = true, f = WRITABLE;
        else file_ = stderr, f = WRITABLE;
        flags = f;
        return;
    }
    file_ = std::fopen(path.c_str(), mode);
    if (!file_) {
        flags = FAILED;
        return;
    }
    flags = f;
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        file_size = std::ftell(file_);
        std::fseek(file_, 0, SEEK_SET);
    }
    if (ps_file_events().file_opened) ps_file_events().file_opened(path.c_str());
}

PSFileStream::~PSFileStream() {
    // Done here and not left to ~PSStream, where virtual calls no longer reach this class's
    // write_out and do_close. After close() both steps do nothing.
    flush();
    do_close();
}

int PSFileStream::refill() {
    if (!file_) return -1;
    if (!buffer) make_buffer();
    // consumed_ is the file position of the buffer's start, to which do_tell adds how far pos has
    // gone. It must move on before pos is reset: once a first full buffer of 4096 bytes is used
    // up, it goes from 0 to 4096.
    consumed_ += pos - buffer;
    const size_t n = std::fread(buffer, 1, size_t(buffer_size), file_);
    pos = buffer;
    count = static_cast<int>(n);
    if (n > 0 && file_size > 0 && !standard_ && ps_file_events().file_progress) {
        // 64 bits: position x 100 overflows 32 past 21 MB.
        const int64_t at = int64_t(consumed_) + int64_t(n);
        ps_file_events().file_progress(path.c_str(), static_cast<int>(at * 100 / int64_t(file_size)));
    }
    return n > 0 ? 0 : -1;
}

int PSFileStream::write_out() {
    if (!file_ || !buffer) return -1;
    const size_t n = size_t(pos - buffer);
    if (log_) return ps_log_bytes(reinterpret_cast<const char*>(buffer), n) == int(n) ? 0 : -1;
    return std::fwrite(buffer, 1, n, file_) == n ? 0 : -1;
}

long PSFileStream::do_seek(long offset, int origin) {
    if (!file_ || standard_) return -1;
    if (std::fseek(file_, offset, origin) != 0) return -1;
    consumed_ = std::ftell(file_);
    count = 0;
    if (buffer) pos = buffer;
    return 0;
}

long PSFileStream::do_tell() {
    if (!file_) return -1;
    return consumed_ + (buffer ? pos - buffer : 0);
}

int PSFileStream::do_close() {
    // The process's own standard streams stay open.
    if (file_ && !standard_) {
        std::fclose(file_);
        file_ = nullptr;
        if (ps_file_events().file_closed) ps_file_events().file_closed(path.c_str());
    }
    return 0;
}

int PSFileStream::do_flush() {
    if (file_ && !log_) std::fflush(file_);
    return 0;
}

PSFileStream* ps_open_file(const char* path, const char* access) {
    if (!ps_file_allowed(path, access)) return nullptr;
    auto* s = new PSFileStream(path, access);
    if (s->flags & PSStream::FAILED) {
        delete s;
        return nullptr;
    }
    if (!ps_vm().track(s)) return nullptr;
    return s;
}

// Strings.

PSStringStream::PSStringStream(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {
    // The bytes are used in place, so they must outlive the stream; with READABLE as the only
    // flag, putc refuses to write to them.
    buffer = const_cast<uint8_t*>(bytes);
    pos = buffer;
    count = static_cast<int>(length > INT_MAX ? INT_MAX : length);
    buffer_size = count;
    flags = READABLE;
}

long PSStringStream::do_seek(long offset, int origin) {
    // The end itself is a valid place: with a length of 10, offset -3 from SEEK_END gives 7 with 3
    // bytes left, and position 10 leaves none.
    long at = origin == SEEK_SET ? offset : origin == SEEK_CUR ? (pos - buffer) + offset : long(length_) + offset;
    if (at < 0 || at > long(length_)) return -1;
    pos = buffer + at;
    count = static_cast<int>(long(length_) - at);
    return 0;
}

// A byte waiting in the pushed slot was already counted as read, so one is taken off.
long PSStringStream::do_tell() { return (pos - buffer) - ((flags & PUSHED) ? 1 : 0); }

PSStringStream* ps_string_stream(const uint8_t* bytes, size_t length) {
    auto* s = new PSStringStream(bytes, length);
    return ps_vm().track(s) ? s : nullptr;
}

// Console.

PSConsoleStream::PSConsoleStream() { flags = READABLE; }

// Delivers one line at a time, line feed included, or the first 4096 bytes of a longer one. A last
// line without a line feed is still delivered, and the end is reported by the next call that reads
// nothing.
int PSConsoleStream::refill() {
    std::fputs("PS>", stdout);
    std::fflush(stdout);
    line_.clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF) {
        line_.push_back(static_cast<uint8_t>(c));
        if (c == '\n' || line_.size() >= 4096) break;
    }
    if (line_.empty()) return -1;
    pos = line_.data();
    count = static_cast<int>(line_.size());
    return 0;
}

// Filters.

PSEexecFilter::PSEexecFilter(PSStream* src) : source(src) {
    flags = READABLE;
    buffer = data_;
    // One byte at a time: what follows the encrypted part (a font's zeros and
    // cleartomark) stays in the source for the file that ran eexec.
    buffer_size = 1;
    raw_source = src;
    pos = buffer;
}

int PSEexecFilter::do_close() {
    // Encrypted bytes after "closefile" are not program text; font files end
    // the encrypted part with 512 zeros (64 taken as enough), then cleartomark.
    if (!raw_source || raw_source->at_end()) return 0;
    // The zeros are plain text, so they are read from raw_source, before any hex decoding. White
    // space does not break the run, and any other byte restarts it.
    int zeros = 0;
    for (int c; zeros < 64 && (c = raw_source->getc()) >= 0;) {
        if (c == '0') ++zeros;
        else if (!ps_is_white_space(c)) zeros = 0;
    }
    raw_source = nullptr;
    return 0;
}

int PSEexecFilter::refill() {
    int n = 0;
    int c;
    while (n < buffer_size && (c = source->getc()) >= 0) data_[n++] = static_cast<uint8_t>(decrypt(c));
    pos = data_;
    count = n;
    return n > 0 ? 0 : -1;
}

PSHexDecodeStream::PSHexDecodeStream(PSStream* src) : source(src) {
    flags = READABLE;
    buffer = data_;
    buffer_size = sizeof data_;
    pos = buffer;
}

int PSHexDecodeStream::refill() {
    int n = 0;
    int high = -1;
    int c;
    // A full buffer stops the loop only after a complete pair, so no half byte is lost between
    // refills; a single digit at the very end is dropped.
    while (n < buffer_size && (c = source->getc()) >= 0) {
        if (ps_is_white_space(c)) continue;
        const int v = ps_hex_digit(c);
        if (v < 0) {
            ps_error(PS_E_SYNTAXERROR);
            break;
        }
        if (high < 0) {
            high = v;
        } else {
            data_[n++] = static_cast<uint8_t>(high << 4 | v);
            high = -1;
        }
    }
    pos = data_;
    count = n;
    return n > 0 ? 0 : -1;
}

PSEexecFilter* ps_eexec_filter(PSStream* source) {
    int c;
    while ((c = source->getc()) >= 0 && ps_is_white_space(c)) {
    }
    uint8_t lead[4];
    int got = 0;
    if (c >= 0) lead[got++] = static_cast<uint8_t>(c);
    while (got < 4 && (c = source->getc()) >= 0) lead[got++] = static_cast<uint8_t>(c);
    const bool hex = got == 4 && ps_hex_digit(lead[1]) >= 0 && ps_hex_digit(lead[2]) >= 0 && ps_hex_digit(lead[3]) >= 0;
    PSStream* from = source;
    if (hex) {
        auto* h = new PSHexDecodeStream(source);
        if (!ps_vm().track(h)) return nullptr;
        // One byte per refill, so that hex decoding takes no more characters than it was asked for
        // and the rest stay in the source.
        h->buffer_size = 1;
        from = h;
    }
    auto* f = new PSEexecFilter(from);
    if (!ps_vm().track(f)) return nullptr;
    // The constructor was given the hex stream, if there is one, but do_close must read the
    // closing zeros undecoded.
    f->raw_source = source;
    // The eexec key depends on the ciphertext before it, so the four leading bytes must go through
    // decrypt in order; their output is filler and is dropped.
    if (hex) {
        // The four characters read spell two of the four leading bytes.
        auto* h = static_cast<PSHexDecodeStream*>(from);
        const int b0 = ps_hex_digit(lead[0]) << 4 | ps_hex_digit(lead[1]);
        const int b1 = ps_hex_digit(lead[2]) << 4 | ps_hex_digit(lead[3]);
        if (ps_hex_digit(lead[0]) >= 0) {
            f->decrypt(b0);
            f->decrypt(b1);
        }
        for (int i = 0; i < 2; ++i) {
            const int b = h->getc();
            if (b >= 0) f->decrypt(b);
        }
    } else {
        for (int i = 0; i < got; ++i) f->decrypt(lead[i]);
    }
    return f;
}

PSObject ps_file_object(PSStream* stream, bool executable) {
    PSObject o = ps_make(PS_FILE, !executable);
    o.level = static_cast<uint8_t>(ps_vm().level());
    o.v.f = stream;
    return o;
}
