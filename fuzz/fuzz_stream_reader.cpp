// Reads arbitrary bytes as an object stream from memory: through the header
// reader (every tag, compressed kinds included), and as bare binary and text
// bodies. Whatever the bytes, reading must end in an error code or in objects,
// never a crash, a hang or an allocation the bytes do not justify.
#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "ByteReader.h"
#include "ClassManager.h"
#include "HeaderIStream.h"
#include "LZWSource.h"
#include "ProcessEnv.h"
#include "QORObject.h"
#include "TypeDecBinary.h"
#include "TypeDecTextNoSpc.h"

namespace {

void read_all(QORIStream& in) {
    for (int i = 0; i < 64 && in.error() == 0; ++i) {
        delete in.read_object(QORObject::descriptor());
        if (in.error() != 0) break;
        // Values between records, as storers mix them.
        switch (i % 4) {
        case 0: {
            int v;
            in >> v;
            break;
        }
        case 1: {
            double d;
            in >> d;
            break;
        }
        case 2: {
            ByteBuffer b;
            in >> b;
            break;
        }
        default: {
            char text[32];
            in >> text;
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_stream_reader", nullptr};
    set_cmdline_args(1, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const int n = static_cast<int>(size);
    {
        ByteReader source(data, n);
        HeaderIStream in(&source, false);
        if (auto* lzw = dynamic_cast<LZWSource*>(in.inner_source())) lzw->set_output_limit(4 << 20);
        read_all(in);
    }
    {
        ByteReader source(data, n);
        TypeDecBinary in(&source, ClassManager::instance()->count());
        in.set_version(HeaderIStream::kApplicationVersion);
        read_all(in);
    }
    {
        ByteReader source(data, n);
        TypeDecTextSpaced in(&source);
        in.set_version(HeaderIStream::kApplicationVersion);
        read_all(in);
    }
    return 0;
}
