// JPEG files from outside, read header only and whole through our reader, so
// that its own checks run and not only libjpeg: the frame size against the
// file's length, the limit on progressive scans, the error exit back through
// its C frame, and the CMYK conversion. A progress object takes libjpeg's
// warnings, so that their formatting runs too. Every read ends with pixels or
// an error code; one that reports no error gives grey or RGB with every row.
#include "JPegReader.h"
#include "ProgressMonitor.h"
#include "fuzz_file_input.h"

namespace {

class Warnings : public ProgressMonitor {
public:
    bool poll(int) override { return false; }
    void show_text(const QORString& text) override {
        volatile const char* sink = text.c_str();
        (void)sink;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string path = fuzz_input::put_in_file(data, size);
    if (path.empty()) return 0;
    JPegReader reader{QORString(path.c_str())};
    Warnings warnings;
    reader.set_progress(&warnings);
    for (bool header_only : {true, false}) {
        QORPixmap pixmap(1, 1, QORPixmap::GREY8);
        if (!reader.load(&pixmap, header_only, 0, false, false)) continue;
        if (pixmap.samples_per_pixel() != 1 && pixmap.samples_per_pixel() != 3) __builtin_trap();
        // The reader accepts large pictures from small files; decoding one takes
        // seconds under the sanitizers. The header pass has run its size checks,
        // so such inputs stop here and the fuzzer keeps its pace.
        if (header_only && static_cast<long long>(pixmap.width()) * pixmap.height() > (1LL << 22)) break;
        if (!header_only) fuzz_input::check_pixels(pixmap);
    }
    return 0;
}
