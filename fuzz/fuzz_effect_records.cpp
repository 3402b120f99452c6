// Reads arbitrary bytes as a stored colour-correction record: the first byte
// picks the class (graph curves, each modifier, a chain, the colour
// corrector's cell data), the rest is an object stream of any version. The
// read must finish; a curve read has at least two points; and what was read
// is then applied to small pixmaps of every kind and to a colour, which must
// give pixmaps of the same size and type (or none, for depths no modifier
// handles) without a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ByteReader.h"
#include "CCorrectorCellData.h"
#include "ColourGraph.h"
#include "Graph.h"
#include "GraphCP.h"
#include "HeaderIStream.h"
#include "PixModHSVBlackWhite.h"
#include "PixModList.h"
#include "PixModRGBBlackWhite.h"
#include "PixModSVRGBAGraph.h"
#include "PixModTint.h"
#include "ProcessEnv.h"
#include "QORPixmap.h"

namespace {

// Gives an object only if the stream is sound both after its header and after the read. A null
// result therefore covers a refused header, a failed read, an empty record and a back reference,
// and the caller treats them all alike. An object read before a late error is freed by the local
// owner on the way out.
std::unique_ptr<QORObject> read(ClassDescriptor* d, const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(d);
    // A back reference names an object this read did not create, so it is not taken into
    // ownership; deleting it here could free it twice.
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    if (in.error() != 0) return nullptr;
    return owned;
}

// The samples include -0.5 and 2.0, so lookups on both sides of the 0 to 1 range must end as well
// as those inside it.
void check_curve(const Graph& g) {
    if (g.count() < 2) __builtin_trap();
    for (double x : {-0.5, 0.0, 0.25, 0.5, 1.0, 2.0}) (void)g.value(x);
    if (g.table_8bit() == nullptr || g.table_16bit() == nullptr) __builtin_trap();
}

void apply(PixMod& m) {
    static const uint32_t types[] = {QORPixmap::RGBA8, QORPixmap::RGB8, QORPixmap::RGBA16,
                                     QORPixmap::RGB16, QORPixmap::GREY8, QORPixmap::GREY_ALPHA16};
    for (uint32_t type : types) {
        QORPixmap p(3, 2, type);
        auto* bytes = p.data();
        // The cast keeps the low byte, giving 11, 48, 85 and so on; at i = 7 the value 270 wraps
        // to 14. The fixed pattern makes a failing input repeatable.
        for (std::size_t i = 0; i < p.data_size(); ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
        // Premultiplied pixmaps keep colour at or below alpha.
        if (type == QORPixmap::RGBA8)
            for (std::size_t i = 0; i + 3 < p.data_size(); i += 4) bytes[i + 3] = 255;
        std::unique_ptr<QORPixmap> r(m.modify(&p));
        // A modifier may answer the pixmap it was given. That one lives on the stack, so it is
        // released before the unique_ptr would delete it.
        if (r.get() == &p) r.release();
        else if (r != nullptr && (r->width() != 3 || r->height() != 2 || r->type() != type)) __builtin_trap();
    }
    (void)m.modify_colour(QORColour(0.2, 0.5, 0.9, 0.75, true));
    (void)m.modify_colour(QORColour(1.0, 0.0, 0.0, 1.0, false));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Static, so the array remains valid after this function returns.
    static const char* argv[] = {"fuzz_effect_records", nullptr};
    set_cmdline_args(1, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    ClassDescriptor* const classes[] = {Graph::descriptor(),
                                        GraphCP::descriptor(),
                                        ColourGraph::descriptor(),
                                        PixModRGBBlackWhite::descriptor(),
                                        PixModHSVBlackWhite::descriptor(),
                                        PixModTint::descriptor(),
                                        PixModSVRGBAGraph::descriptor(),
                                        PixModList::descriptor(),
                                        CCorrectorCellData::descriptor()};
    // The modulo lets every byte value pick a class: 3 and 12 both give PixModRGBBlackWhite.
    // Reordering or extending the table changes what stored inputs exercise.
    ClassDescriptor* d = classes[data[0] % (sizeof classes / sizeof classes[0])];
    std::unique_ptr<QORObject> ob = read(d, data + 1, size - 1);
    if (ob == nullptr) return 0;
    if (auto* g = dynamic_cast<Graph*>(ob.get())) {
        check_curve(*g);
        Graph other;
        // A curve blended from a default graph and the one read must keep the same guarantees as
        // the one read.
        other.interpolate(*g, 0.5);
        check_curve(other);
    }
    if (auto* cp = dynamic_cast<GraphCP*>(ob.get())) (void)cp->inq_tang(cp->flags);
    if (auto* m = dynamic_cast<PixMod*>(ob.get())) {
        apply(*m);
        // The copy is applied while the original is still alive, and each is then destroyed
        // separately, so state wrongly owned by both would show up.
        std::unique_ptr<PixMod> copy(m->copy());
        if (copy != nullptr) apply(*copy);
    }
    if (auto* cell = dynamic_cast<CCorrectorCellData*>(ob.get())) {
        PixModSVRGBAGraph graph;
        graph.set_saturation_change(cell->saturation_change);
        // Every curve is checked before the setters below take them by name; each index below
        // kCurves must give a non-null curve.
        for (int i = 0; i < CCorrectorCellData::kCurves; ++i) check_curve(*cell->curve(i));
        graph.set_brightness_curve(*cell->curve(CCorrectorCellData::kBrightness));
        graph.set_opacity_curve(*cell->curve(CCorrectorCellData::kOpacity));
        graph.set_red_curve(*cell->curve(CCorrectorCellData::kRed));
        graph.set_green_curve(*cell->curve(CCorrectorCellData::kGreen));
        graph.set_blue_curve(*cell->curve(CCorrectorCellData::kBlue));
        apply(graph);
        PixModTint tint;
        tint.set_tint(cell->tint_colour);
        tint.set_preserve_contrast(cell->preserve_contrast);
        tint.set_parameter(static_cast<float>(cell->factor));
        apply(tint);
        PixModRGBBlackWhite rgb;
        // The mask makes the operand non-negative, so the remainder is 0, 1 or 2: a selector of -1
        // becomes 255 and gives 0, where a plain signed remainder would give -1.
        rgb.set_point_flag((cell->rgb_selector & 0xff) % 3, cell->rgb_contrast & 1, true);
        rgb.set_parameter(static_cast<float>(cell->factor));
        apply(rgb);
        PixModHSVBlackWhite hsv;
        hsv.set_point_flag(cell->hsv_selector & 1, cell->hsv_contrast & 1, true);
        hsv.set_parameter(static_cast<float>(cell->factor));
        apply(hsv);
    }
    return 0;
}
