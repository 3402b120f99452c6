// Reads arbitrary bytes as an object stream holding the fill layers of a
// drawing, in the region-layer form or (by the stream's version) the older
// fill-layer forms. The read must finish; the layers it answers must have
// rows as wide as each layer, and renumbering and storing them must hold.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "DrawFillRLERunArray.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "RegionLyrContainer.h"

namespace {
class Discard : public ByteSink {
public:
    void put(char) override {}
    int write(const char*, int n) override { return n; }
};

void check(const RegionLyrContainer& c) {
    for (int k = 0; k <= c.extra_count(); ++k) {
        const DrawFillRLERunArray* f = c.layer(k);
        if (!f) continue;
        const int w = f->inq_width() == 0 ? 1 : f->inq_width();
        for (int y = 0; y < f->inq_height(); ++y) {
            long sum = 0;
            for (auto [len, region] : f->fill_row(y)->to_pairs()) sum += len;
            if (sum != w) __builtin_trap();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(RegionLyrContainer::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    auto* c = dynamic_cast<RegionLyrContainer*>(ob);
    if (!c) return 0;
    check(*c);
    c->renumber_regions();
    check(*c);
    Discard sink;
    BinaryOStream out(&sink, false);
    out << static_cast<const QORObject*>(c);
    out.close();
    return 0;
}
