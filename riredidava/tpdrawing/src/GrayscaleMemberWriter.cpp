// The ".gra" member as the grayscale reader expects it: a text stream whose
// index table entry k + 1 is where level k starts, the width and height, then
// each level as a stream of its own. Only level 0 is written; the reader
// halves the coarser levels from it.
#include <cerrno>
#include <memory>
#include <string>

#include "Drawing.h"
#include "FileUtils.h"
#include "GrayscaleHandle.h"
#include "GrayscaleLayer.h"
#include "HeaderOStream.h"
#include "TypeEncoder.h"

namespace {
constexpr int kGreyVersion = 121;

class StringSink : public ByteSink {
public:
    int tell() override { return static_cast<int>(pos_); }
    int seek(int pos) override {
        if (pos < 0 || static_cast<std::size_t>(pos) > bytes.size()) return -1;
        pos_ = static_cast<std::size_t>(pos);
        return 0;
    }
    void put(char c) override { write(&c, 1); }
    int write(const char* buffer, int n) override {
        if (n <= 0) return 0;
        if (pos_ + static_cast<std::size_t>(n) > bytes.size()) bytes.resize(pos_ + static_cast<std::size_t>(n));
        bytes.replace(pos_, static_cast<std::size_t>(n), buffer, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return n;
    }
    void close() override {}
    void flush() override {}
    std::string bytes;

private:
    std::size_t pos_ = 0;
};
}  // namespace

int write_grayscale_member(const QORString& path, GrayscaleHandle& handle) {
    const GrayscaleLayer* level0 = handle.level(0);
    if (!level0) return EINVAL;
    StringSink level_sink;
    {
        BinaryOStream out(&level_sink, false);
        level0->storer(out);
        out.close();
        if (out.error() != 0) return EIO;
    }
    StringSink size_sink;
    {
        std::unique_ptr<TypeEncoder> enc(make_text_stream_encoder(&size_sink));
        *enc << level0->width() << level0->height();
        enc->close();
    }
    const std::string body = size_sink.bytes + "\n";
    const std::string prefix = "@QOR-ASCII:" + std::to_string(kGreyVersion) + "\n";
    // Twelve characters per table value leave room for any 32-bit offset.
    const int levels = 1;
    const int length = static_cast<int>(prefix.size()) + 12 * (levels + 2);
    std::string out = prefix + std::to_string(length) + " " + std::to_string(levels) + " " +
                      std::to_string(length + static_cast<long>(body.size())) + " ";
    out.append(static_cast<std::size_t>(length) - out.size(), '*');
    out += body;
    out += level_sink.bytes;
    return save_file_atomically(path, out.data(), out.size());
}
