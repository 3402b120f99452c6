// The exact text of program-error reports: the source path with "/", the line
// in brackets, then the message.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PixOpDim.h"
#include "PixelRows.h"
#include "pixmap_test_support.h"
#include "pixop_test_support.h"

namespace {

// True when text is exactly "<path>(<decimal line>): <message>".
bool is_report(const std::string& text, const std::string& path, const std::string& message) {
    // The compared length takes in the "(", so a name with an extension before the bracket fails;
    // a text shorter than that compares unequal.
    if (text.compare(0, path.size() + 1, path + "(") != 0) return false;
    // For "image/pixmap/src/PixOpDim", 25 characters long, the line number starts at index 26.
    size_t i = path.size() + 1;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // An empty "()" is refused; the number's value is not checked, so edits that move the
    // reporting line keep the test passing.
    if (i == digits) return false;
    // Comparing through npos makes anything after the message, such as a second report, a
    // mismatch.
    return text.compare(i, std::string::npos, "): " + message) == 0;
}

TEST(ProgramErrors, ReportsNameTheirSourcePathWithSlashes) {
    // Four pixels of one and of four 8-bit samples; declared before the rows so that the buffers
    // outlive them.
    std::vector<uint8_t> grey(4, 0), rgba(16, 0);
    std::unique_ptr<QORPixelRow> g(new_pixelrow(1, 1, 4, grey.data()));
    std::unique_ptr<QORPixelRow> r(new_pixelrow(1, 4, 4, rgba.data()));
    // The calls below dereference both rows, so a null one must end the test here.
    ASSERT_TRUE(g && r);
    auto packed = make_pixmap(2, 2, QORPixmap::RGBA4, {});
    const struct {
        const char* path;
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"image/pixmap/src/QORPixmap", "Program error, tried to make unsupported pixmap type.\n",
         [] { QORPixmap p(4, 2, 2u, 4, nullptr, false); }},
        {"image/pixmap/src/QORPixelRow", "Program error.\n", [&] { g->premultiply(); }},
        {"image/pixmap/src/RGBAPixelRow8", "Program error.\n", [&] { r->composite(0, 4, *g); }},
        {"image/pixmap/src/new_pixelrow", "Program error.\n", [] { delete new_pixelrow(1, 5, 4, nullptr); }},
        {"image/pixmap/src/PixOpDim", "Unsupported image type.\n", [&] { PixOpDim().apply_in_place(packed.get()); }},
    };
    for (const auto& c : cases) {
        const std::string err = stderr_of(c.call);
        EXPECT_TRUE(is_report(err, c.path, c.message)) << c.path << ": " << err;
    }
}

}  // namespace
