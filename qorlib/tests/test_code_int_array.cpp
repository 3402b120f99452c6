/*
 * Checks how arrays of 16-bit codes are packed, stored and read back. A stored record holds the
 * method, the count and one block of bytes. Under method 0 a value takes one to three bytes, seven
 * bits in each, lowest bits first, with the top bit set on every byte but the last.
 * code_int_array_store and CodeIntArrayBuilder must produce identical records, and
 * code_int_array_read returns the values or null.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CodeIntArray.h"
#include "support/FakeTypedStreams.h"

namespace {

std::string pack(std::uint16_t v) {
    // Three bytes are enough: they carry 21 bits, and the largest value needs 16.
    unsigned char b[3];
    const int n = code_int_pack(v, b);
    return std::string(reinterpret_cast<char*>(b), static_cast<size_t>(n));
}

// The stream form the fake streams give: method (long), count (int), block (int length + bytes).
std::string stream_form(long method, int count, const std::string& block) {
    FakeOStream out;
    out << method << count;
    ByteBuffer b(const_cast<char*>(block.data()), static_cast<int>(block.size()));
    out << b;
    return out.bytes();
}

TEST(CodeIntArray, PackedSizesAndBytes) {
    // Worked example: 300 is 2 * 128 + 44. The low part 44 is 2C in hex and becomes AC with the
    // top bit set; the 2 follows as 02.
    struct Case {
        std::uint16_t value;
        std::string bytes;
    } cases[] = {
        {0, std::string(1, '\0')},  {127, "\x7F"},         {128, "\x80\x01"},
        {300, "\xAC\x02"},          {16383, "\xFF\x7F"},   {16384, std::string("\x80\x80\x01", 3)},
        {65535, "\xFF\xFF\x03"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack(c.value), c.bytes) << c.value;
        // Starts at 1, which is none of the expected values, so unpacking has to write even a
        // zero.
        std::uint16_t back = 1;
        ASSERT_TRUE(code_int_unpack(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                    static_cast<int>(c.bytes.size()), &back, 1));
        EXPECT_EQ(back, c.value);
    }
}

TEST(CodeIntArray, StoreAndReadBack) {
    const std::vector<std::uint16_t> values = {0, 1, 127, 128, 300, 16383, 16384, 40000, 65535};
    FakeOStream out;
    code_int_array_store(values.data(), static_cast<int>(values.size()), out);
    std::string expected_block;
    for (std::uint16_t v : values) expected_block += pack(v);
    EXPECT_EQ(out.bytes(), stream_form(0, static_cast<int>(values.size()), expected_block));

    FakeIStream in(out.bytes());
    int count = -1;
    long method = -1;
    auto back = code_int_array_read(in, &count, &method);
    ASSERT_TRUE(back);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(method, 0);
    ASSERT_EQ(count, static_cast<int>(values.size()));
    EXPECT_EQ(std::vector<std::uint16_t>(back.get(), back.get() + count), values);
}

TEST(CodeIntArray, EmptyArray) {
    FakeOStream out;
    // A null pointer is acceptable here because the count is 0.
    code_int_array_store(nullptr, 0, out);
    EXPECT_EQ(out.bytes(), stream_form(0, 0, ""));
    FakeIStream in(out.bytes());
    int count = -1;
    auto back = code_int_array_read(in, &count);
    EXPECT_TRUE(back) << "an empty array is an array, not a failure";
    EXPECT_EQ(count, 0);
    EXPECT_EQ(in.error(), 0);
}

TEST(CodeIntArray, UnknownMethod) {
    const std::uint16_t values[] = {1, 2, 3};
    FakeOStream out;
    testing::internal::CaptureStderr();
    // An unknown method is reported, yet a complete record still goes out: method, count and an
    // empty block. That keeps the stream in step for whatever is read after it.
    code_int_array_store(values, 3, out, 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\\qorlib\\streams\\src\\CodeIntArray(194): Unknown coding_method 5\n");
    EXPECT_EQ(out.bytes(), stream_form(5, 3, ""));

    FakeIStream in(out.bytes());
    int count = -1;
    long method = 0;
    testing::internal::CaptureStderr();
    auto back = code_int_array_read(in, &count, &method);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\\qorlib\\streams\\src\\CodeIntArray(259): Unknown coding_method 5\n");
    EXPECT_FALSE(back);
    EXPECT_EQ(method, 5);
    EXPECT_EQ(in.left(), 0) << "the whole record is consumed";
}

TEST(CodeIntArray, BadPackedDataIsAnErrorNotARead) {
    // In the first row 05 is a whole value, but 80 announces another byte that never comes. In the
    // last, FF FF 04 means 127 + 127 * 128 + 4 * 16384 = 81919, above the limit of 65535. The huge
    // count cannot be met because each value needs at least one byte.
    struct Case {
        const char* what;
        int count;
        std::string block;
    } cases[] = {
        {"block ends inside a value", 2, "\x05\x80"},
        {"fewer bytes than values", 3, "\x01\x02"},
        {"negative count", -1, "\x01"},
        {"huge count", 0x7fffffff, "\x01"},
        {"a fourth group", 1, "\xFF\xFF\xFF\x01"},
        {"three groups above 16 bits", 1, "\xFF\xFF\x04"},
    };
    for (const Case& c : cases) {
        FakeIStream in(stream_form(0, c.count, c.block));
        int count = -1;
        auto back = code_int_array_read(in, &count);
        EXPECT_FALSE(back) << c.what;
        // The count is set to 0 on failure, not left at -1, so it agrees with the missing array.
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(in.error(), 9997) << c.what;
    }
}

TEST(CodeIntArray, TruncatedStreamKeepsItsError) {
    std::string bytes = stream_form(0, 2, "\x01\x02");
    bytes.resize(bytes.size() - 3);  // the block's bytes are cut off
    FakeIStream in(bytes);
    int count = -1;
    EXPECT_FALSE(code_int_array_read(in, &count));
    // Only a nonzero error is required, because the stream fails by itself before there is a block
    // to unpack.
    EXPECT_NE(in.error(), 0);
}

TEST(CodeIntArrayBuilder, WritesWhatStoreWrites) {
    // Enough values that the packed bytes run over several chain blocks.
    std::vector<std::uint16_t> values;
    // The cast wraps at 65536: i = 1772 gives 65564, stored as 28. The values therefore cover one,
    // two and three packed bytes again and again.
    for (int i = 0; i < 30000; ++i) values.push_back(static_cast<std::uint16_t>(i * 37));
    CodeIntArrayBuilder builder;
    for (std::uint16_t v : values) builder.add(v);
    EXPECT_EQ(builder.count(), 30000);
    FakeOStream built;
    builder.store(built);

    FakeOStream stored;
    code_int_array_store(values.data(), static_cast<int>(values.size()), stored);
    EXPECT_EQ(built.bytes(), stored.bytes());

    FakeIStream in(built.bytes());
    int count = 0;
    auto back = code_int_array_read(in, &count);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<std::uint16_t>(back.get(), back.get() + count), values);
}

TEST(CodeIntArrayBuilder, UnknownMethodCountsButPacksNothing) {
    CodeIntArrayBuilder builder(5);
    builder.add(1);
    builder.add(300);
    FakeOStream out;
    builder.store(out);
    // The count says 2 while the block is empty, the same form that code_int_array_store writes
    // for an unknown method.
    EXPECT_EQ(out.bytes(), stream_form(5, 2, ""));
}

}  // namespace
