#include "PlainOStream.h"

#include <cerrno>

#include "TypeEncTextNoSpc.h"

namespace {
// A sink over a standard stream of the process; the C library buffers it and
// flushes it at exit.
class StdioSink : public ByteSink {
public:
    StdioSink(const char* name, std::FILE* stream) : ByteSink(name), stream_(stream) {}

    void put(char c) override {
        if (error_ == 0 && std::fputc(static_cast<unsigned char>(c), stream_) == EOF) set_error_if_none(errno ? errno : EIO);
    }
    int write(const char* buffer, int n) override {
        if (error_ != 0 || buffer == nullptr || n <= 0) return 0;
        size_t done = std::fwrite(buffer, 1, static_cast<size_t>(n), stream_);
        if (done < static_cast<size_t>(n)) set_error_if_none(errno ? errno : EIO);
        return static_cast<int>(done);
    }
    void flush() override { std::fflush(stream_); }
    void close() override { std::fflush(stream_); }

private:
    std::FILE* stream_;
};
}  // namespace

PlainOStream::PlainOStream(const char* name, std::FILE* open_stream)
    : sink_(std::make_unique<StdioSink>(name, open_stream)) {
    encoder_ = std::make_unique<TypeEncTextNoSpc>(sink_.get());
}

PlainOStream::~PlainOStream() {
    encoder_.reset();
    sink_->flush();
}

void PlainOStream::close() { sink_->close(); }
void PlainOStream::flush() { sink_->flush(); }
PlainOStream& qor_cout() {
    // Never destroyed: the standard streams outlive every static object.
    static PlainOStream* out = new PlainOStream("cout", stdout);
    return *out;
}

PlainOStream& qor_cerr() {
    static PlainOStream* err = new PlainOStream("cerr", stderr);
    return *err;
}

namespace {
// The three standard streams exist from start-up.
[[maybe_unused]] const bool standard_streams_made = (qor_cout(), qor_cerr(), true);
}  // namespace
