// Run-length packet code from outside: the first byte chooses the path. Even:
// the rest is one row's packets (width from the next two bytes), decoded,
// walked by a cursor, shifted and reduced. Odd: the rest is an object stream
// holding a run-length image, read and decoded row by row. Every path must
// stay inside its buffers and leave no pixel unwritten.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "RunLengthImage.h"
#include "RunLengthRow.h"

namespace {
void check_row(const RunLengthRow& row) {
    std::vector<unsigned char> out(static_cast<size_t>(row.width()));
    unsigned char* p = out.data();
    const bool ok = row.decode(p);
    if (p != out.data() + row.width()) __builtin_trap();
    if (ok != row.is_well_formed()) __builtin_trap();

    RunLengthRowCursor cursor(row);
    for (int i = 0; i < row.width() && i < 4096; ++i) {
        unsigned char v = cursor.next_pixel();
        if (ok && v != out[static_cast<size_t>(i)]) __builtin_trap();
    }
    RunLengthRowCursor seeker(row);
    for (int i = row.width(); i >= 0; i -= 1 + row.width() / 16) {
        unsigned char v = seeker.pixel_at(row.x() + i);  // cursor positions count from x
        if (ok && i < row.width() && v != out[static_cast<size_t>(i)]) __builtin_trap();
    }

    RunLengthRow half(row, row, 255);
    std::vector<unsigned char> h(static_cast<size_t>(half.width()));
    p = h.data();
    if (!half.decode(p)) __builtin_trap();  // what the reduction writes is well formed

    RunLengthRow shifted(row);
    shifted.shift_and_resize(3 - row.width() / 2, row.width() + 5, 9);
    std::vector<unsigned char> s(static_cast<size_t>(shifted.width()));
    p = s.data();
    if (!shifted.decode(p)) __builtin_trap();
    if (ok)
        for (int j = 0; j < shifted.width(); ++j) {
            long long k = static_cast<long long>(j) - (3 - row.width() / 2);
            unsigned char want = (k >= 0 && k < row.width()) ? out[static_cast<size_t>(k)] : 9;
            if (s[static_cast<size_t>(j)] != want) __builtin_trap();
        }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    if ((data[0] & 1) == 0) {
        if (size < 3) return 0;
        const int width = (data[1] << 8 | data[2]) & 0x7FFF;
        std::vector<unsigned char> code(data + 3, data + size);
        RunLengthRow row(0, width, code.data(), false, static_cast<int>(code.size()));
        check_row(row);
        // The length found by walking must stay inside the bytes given.
        RunLengthRow walked(0, width, code.data(), false, 0, static_cast<int>(code.size()));
        if (walked.length() > static_cast<int>(code.size())) __builtin_trap();
        return 0;
    }
    ByteReader reader(data + 1, static_cast<int>(size - 1));
    HeaderIStream in(&reader, false);
    if (in.error() != 0) return 0;
    std::unique_ptr<RunLengthImage> image(RunLengthImage::read_from(in));
    if (!image) return 0;
    // The harness's own row buffer is as wide as the image: keep it small.
    if (image->width() > (1 << 24) || static_cast<long long>(image->width()) * image->height() > (1 << 24)) return 0;
    std::vector<unsigned char> row(static_cast<size_t>(image->width()));
    for (int i = 0; i < image->height(); ++i) {
        if (!image->decode_row(i, row.data())) __builtin_trap();  // rows read are well formed
        if (const RunLengthRow* r = image->row(i)) check_row(*r);
    }
    return 0;
}
