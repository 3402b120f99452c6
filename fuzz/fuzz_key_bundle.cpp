// Reads arbitrary bytes as an object stream (binary or text) holding a key
// bundle of the exposure sheet's clipboard; the first byte picks the class
// asked for. What reads without error must be a bundle whose counts and
// frame ranges agree with its cells and children at every level, and must
// write back and read again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "KeyBundle.h"
#include "KeyCell.h"

namespace {

// The bytes written, at a place the writer may seek back to.
class Sink : public ByteSink {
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
    std::string bytes;

private:
    std::size_t pos_ = 0;
};

// The cells of the node and every child counted, all inside the node's range.
long checked_count(const SubColKeyBundle& b) {
    long n = b.cells().count();
    for (QORLinkOb* l = b.cells().head(); l != nullptr; l = l->next()) {
        const int f = static_cast<KeyCell*>(l->object())->frame();
        if (f < b.first_frame() || f > b.last_frame()) __builtin_trap();
    }
    if (const auto* c = dynamic_cast<const ColumnKeyBundle*>(&b)) {
        for (QORLinkOb* l = c->children().head(); l != nullptr; l = l->next()) {
            const auto* child = static_cast<const SubColKeyBundle*>(l->object());
            if (child->first_frame() < b.first_frame() || child->last_frame() > b.last_frame()) __builtin_trap();
            n += checked_count(*child);
        }
    }
    if (n != b.count()) __builtin_trap();
    return n;
}

std::string written(const QORObject* ob, bool binary) {
    Sink sink;
    {
        std::unique_ptr<HeaderOStream> out;
        if (binary) out = std::make_unique<BinaryOStream>(&sink, false, 1, -1);
        else out = std::make_unique<QOROFileStream>(&sink, false, 1, -1);
        *out << ob;
        out->close();
    }
    return sink.bytes;
}

std::unique_ptr<QORObject> read(const std::string& bytes, ClassDescriptor* d, int& error) {
    ByteReader reader(bytes.data(), static_cast<int>(bytes.size()));
    HeaderIStream in(&reader, false);
    std::unique_ptr<QORObject> ob(in.read_object(d));
    error = in.error();
    return ob;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    ClassDescriptor* const classes[] = {XSheetKeyBundle::descriptor(), ColumnKeyBundle::descriptor(),
                                        SubColKeyBundle::descriptor()};
    ClassDescriptor* d = classes[data[0] % 3];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    int error = 0;
    std::unique_ptr<QORObject> ob = read(bytes, d, error);
    auto* bundle = dynamic_cast<SubColKeyBundle*>(ob.get());
    if (error != 0 || bundle == nullptr) return 0;
    checked_count(*bundle);
    const bool binary = bytes.rfind("@QOR-BIN:", 0) == 0;
    const std::string once = written(bundle, binary);
    int again_error = 0;
    std::unique_ptr<QORObject> again = read(once, d, again_error);
    if (again_error != 0 || again == nullptr || written(again.get(), binary) != once) __builtin_trap();
    return 0;
}
