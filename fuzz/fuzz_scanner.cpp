// Scans arbitrary bytes as keyword text and as binary integers, with buffers
// from one byte up, so that words, lines, numbers and blocks cross fills and
// characters are put back at a buffer's start. Whatever the bytes: no read
// outside the buffer, positions that stay inside the file, and an end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileScanner.h"
#include "fuzz_file_input.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The operations come from the first bytes, the scanned text is all of them.
void scan(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FileScanner s{QORString(path.c_str())};
    const int sizes[] = {1, 2, 3, 7, 64, 1024};
    s.set_buffer_size(size > 0 ? sizes[data[0] % 6] : 1024);
    s.set_byte_order(size > 1 ? data[1] & 1 : 1);
    const int n = static_cast<int>(size);
    std::vector<char> block(2100);
    QORString text;
    // Every operation either consumes a byte or is limited in number.
    for (int step = 0, op_at = 2; step < 8 * n + 64; ++step, ++op_at) {
        const int op = op_at < n ? data[op_at] % 13 : step % 13;
        switch (op) {
        case 0: s.read_word(text); check(text.length() <= Scanner::kMaxWord); break;
        case 1: s.read_line(text); check(text.length() <= Scanner::kMaxLine); break;
        case 2: { double v = 0; s.read_double(v); break; }
        case 3: s.read_u16(); break;
        case 4: s.read_u32(); break;
        case 5: {
            const int want = op_at + 1 < n ? data[op_at + 1] * 8 : 100;
            const int got = s.read_block(want, block.data());
            check(got >= 0 && got <= want);
            break;
        }
        case 6: s.skip_line(); break;
        case 7: s.skip_space(); break;
        case 8: {
            // The bytes read are the file's, put-backs included.
            const int at = s.tell();
            const int c = s.get_char();
            check(c == (at < n ? data[at] : -1));
            s.unget_char(c);
            check(s.get_char() == c);
            break;
        }
        case 9: s.seek(op_at < n ? data[op_at] * 3 : 0, 0); break;
        case 10: s.seek(-(step % 50), 1); break;
        case 11: s.seek(-(step % 20), 2); break;
        default: s.set_buffer_size(sizes[step % 6]); break;
        }
        check(s.tell() >= 0);  // a seek may go past the end, as with any file
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The scanner reports bad numbers on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string path = fuzz_input::put_in_file(data, size);
    if (!path.empty()) scan(path, data, size);
    return 0;
}
