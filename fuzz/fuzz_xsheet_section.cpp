// Reads arbitrary bytes as the "XSheet" section of a scene: one exposure sheet
// with its columns, tracks, cells and timing curves. Reading must end in an
// error code or a whole sheet, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "LZWSource.h"
#include "ProcessEnv.h"
#include "VectorPluginLibrary.h"
#include "XSheet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_xsheet_section", nullptr};
    set_cmdline_args(1, argv);
    // Vector columns and their tracks read with their plug-in registered.
    vector_plugin_start_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (auto* lzw = dynamic_cast<LZWSource*>(in.inner_source())) lzw->set_output_limit(4 << 20);
    if (in.error() != 0) return 0;
    std::unique_ptr<QORObject> ob(in.read_object(XSheet::descriptor()));
    if (auto* sheet = dynamic_cast<XSheet*>(ob.get()); sheet && in.error() == 0) {
        // A sheet read whole answers every frame.
        for (SubColumn* s : sheet->all_sub_columns())
            for (int f = 0; f <= sheet->frame_count() && f < 200; ++f) s->cell_state_at(f), s->cell_at(f);
    }
    return 0;
}
