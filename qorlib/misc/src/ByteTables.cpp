#include "ByteTables.h"

#include <array>
#include <cstddef>

namespace {

using ByteTable = std::array<unsigned char, 65536>;

ByteTable make_product_table() {
    ByteTable t{};
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(a * 256 + b)] = static_cast<unsigned char>(a * b / 255);
    return t;
}

ByteTable make_quotient_table() {
    ByteTable t{};
    for (int a = 0; a < 256; ++a)
        for (int b = 1; b < 256; ++b) {
            const int q = a * 255 / b;
            t[static_cast<std::size_t>(a * 256 + b)] = static_cast<unsigned char>(q < 255 ? q : 255);
        }
    return t;
}

}  // namespace

// Function-local statics: built once even when two threads ask first.
const unsigned char* byte_product_table() {
    static const ByteTable table = make_product_table();
    return table.data();
}

const unsigned char* byte_quotient_table() {
    static const ByteTable table = make_quotient_table();
    return table.data();
}
