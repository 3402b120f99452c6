// Arbitrary bytes read as the application's preference files: the colour
// preferences (any stream version, so every older shape), the render
// preferences, the window frames and a layout shotbox on its own. Reading must
// end in an error or a whole object, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "KaldraColourPrefs.h"
#include "KaldraRenderPrefs.h"
#include "WindowFrames.h"

namespace {

void read_one(const std::uint8_t* data, std::size_t size, ClassDescriptor* requested) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return;
    QORObject* ob = in.read_object(requested);
    if (ob && in.error() != 0) __builtin_trap();
    if (auto* c = dynamic_cast<KaldraColourPrefs*>(ob))
        for (int n = 0; n < KaldraColourPrefs::kColours; ++n) (void)c->colour_at(n, true);
    if (ob && !in.last_read_was_back_reference()) delete ob;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_one(data, size, KaldraColourPrefs::descriptor());
    read_one(data, size, KaldraRenderPrefs::descriptor());
    read_one(data, size, WindowFrames::descriptor());
    read_one(data, size, WindowLayoutShotbox::descriptor());
    return 0;
}
