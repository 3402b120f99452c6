// Reads arbitrary bytes as an object stream holding a fill run layer, with its
// colour map in place (before version 72) or as an object. The read must
// finish; a layer it answers must have rows exactly as wide as the layer, and
// its region queries, masks, compaction and storing must stay inside it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "RegionNumberSet.h"

namespace {
class Discard : public ByteSink {
public:
    void put(char) override {}
    int write(const char*, int n) override { return n; }
};

void check(const DrawFillRLERunArray& l) {
    const std::uint32_t w = l.inq_width() == 0 ? 1 : static_cast<std::uint32_t>(l.inq_width());
    for (int y = 0; y < l.inq_height(); ++y) {
        const DrawFillRLERunRow* r = l.fill_row(y);
        if (!r || r->length() != w) __builtin_trap();
    }
}

void check_mask(const DrawOneBitRLERunArray& m, int w, int h) {
    if (m.inq_width() != w || m.inq_height() != h) __builtin_trap();
    for (int y = 0; y < h; ++y)
        if (m.line_row(y)->length() != static_cast<std::uint32_t>(w == 0 ? 1 : w)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(DrawFillRLERunArray::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    auto* l = dynamic_cast<DrawFillRLERunArray*>(ob);
    if (!l) return 0;
    check(*l);
    const int w = l->inq_width(), h = l->inq_height();
    if (static_cast<long>(w) * h > (1 << 18)) return 0;
    const IntRect all(h, 0, 0, w);
    l->neighbour_map();
    check_mask(*l->region_edge_mask(), w, h);
    check_mask(*l->colour_edge_mask(IntRect(h + 1, 1, -1, w / 2 + 1), false), w, h);
    RegionNumberSet some;
    for (int n : l->colour_map().numbers()) {
        some.add(n);
        l->suggest_colour(n);
        if (some.count() > 8) break;
    }
    check_mask(*l->region_mask(some, all, false), w, h);
    l->nearest_region(IntVector2(w / 2, h / 2), 5);
    DrawOneBitRLERunArray probe(5, 3, 1);
    l->regions_under_mask(IntVector2(w - 2, -1), probe);
    l->compact();
    check(*l);
    Discard sink_bytes;
    BinaryOStream out(&sink_bytes, false, 1, -1);
    out << static_cast<const QORObject*>(l);
    out.close();
    return 0;
}
