// Reads arbitrary bytes as the cover-sheet defaults file "Default.covsht" (one
// CoverSheetDefaults) and as a scene's "CoverSheet" section. Reading must end in
// no object or a whole one, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "CoverSheet.h"
#include "CoverSheetDefaults.h"
#include "HeaderIStream.h"
#include "LZWSource.h"
#include "ProcessEnv.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_cover_sheet_defaults", nullptr};
    set_cmdline_args(1, argv);
    return 0;
}

namespace {

void limit(HeaderIStream& in) {
    if (auto* lzw = dynamic_cast<LZWSource*>(in.inner_source())) lzw->set_output_limit(4 << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    {
        ByteReader source(data, static_cast<int>(size));
        HeaderIStream in(&source, false);
        limit(in);
        std::unique_ptr<CoverSheetDefaults> d(CoverSheetDefaults::read_root(in));
        if (d) (void)d->texts[CoverSheetDefaults::kTextCount - 1].length();
    }
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    limit(in);
    if (in.error() != 0) return 0;
    std::unique_ptr<QORObject> ob(in.read_object(CoverSheet::descriptor()));
    if (auto* sheet = dynamic_cast<CoverSheet*>(ob.get()); sheet && in.error() == 0) {
        for (int i = 0; i < CoverSheet::kTextCount; ++i) (void)sheet->text(i).length();
        (void)sheet->trim_start();
    }
    return 0;
}
