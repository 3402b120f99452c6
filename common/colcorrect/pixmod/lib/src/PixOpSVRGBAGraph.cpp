/*
 * Runs a pixmap through six graphs, sampled as lookup tables, and writes the outcome to a new
 * pixmap of the same size and type. The work here is checking the input, allocating the result and
 * fetching tables of the right sample size. The pixels themselves are computed by the svrgba
 * templates, instantiated by sample type and by presence of alpha.
 */
#include "PixOpSVRGBAGraph.h"

#include <new>

#include "Graph.h"
#include "PixModFrame.h"
#include "PixOpSVRGBAGraph_Generic.h"
#include "ProgramError.h"
#include "QORPixmap.h"

namespace {

constexpr const char* kSource = "common/colcorrect/pixmod/lib/src/PixOpSVRGBAGraph";

// Gives either a pixmap that has pixel storage or null, so callers need just one check. A pixmap
// object whose storage is missing is deleted here.
QORPixmap* new_result(const QORPixmap& src) {
    auto* r = new (std::nothrow) QORPixmap(src.width(), src.height(), src.type());
    if (r != nullptr && r->data() == nullptr) {
        delete r;
        r = nullptr;
    }
    if (r != nullptr) pixmod_frame::prefer_large_pages(*r);
    return r;
}

}  // namespace

// The graphs are borrowed, not owned: PixModSVRGBAGraph passes a local Graph and pointers to its
// own curves. They must outlive this object.
PixOpSVRGBAGraph::PixOpSVRGBAGraph(const Graph* saturation, const Graph* brightness, const Graph* red,
                                   const Graph* green, const Graph* blue, const Graph* opacity)
    : saturation_(saturation), brightness_(brightness), red_(red), green_(green), blue_(blue), opacity_(opacity) {}

PixOpSVRGBAGraph::~PixOpSVRGBAGraph() = default;

PixOp* PixOpSVRGBAGraph::copy() const { return new (std::nothrow) PixOpSVRGBAGraph(*this); }

// An unsupported type or missing pixel data is reported and answered with a copy of the input,
// whereas a missing graph, table or result pixmap gives null. The type is checked first, so an
// unsupported pixmap yields the copy even when graphs are missing.
QORPixmap* PixOpSVRGBAGraph::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr) return nullptr;
    const uint32_t type = pixmap->type();
    const bool eight = type == QORPixmap::RGBA8 || type == QORPixmap::RGB8;
    const bool sixteen = type == QORPixmap::RGBA16 || type == QORPixmap::RGB16;
    if ((!eight && !sixteen) || pixmap->data() == nullptr) {
        program_error_stream(kSource, 0) << "Unsupported image type.\n";
        return new (std::nothrow) QORPixmap(*pixmap);
    }
    if (saturation_ == nullptr || brightness_ == nullptr || red_ == nullptr || green_ == nullptr || blue_ == nullptr ||
        opacity_ == nullptr)
        return nullptr;
    QORPixmap* r = new_result(*pixmap);
    if (r == nullptr) return nullptr;
    const bool alpha = pixmap->has_alpha();
    if (eight) {
        const svrgba::Tables<uint8_t> t{saturation_->table_8bit(), brightness_->table_8bit(), red_->table_8bit(),
                                        green_->table_8bit(),      blue_->table_8bit(),       opacity_->table_8bit()};
        // The result already exists at this point and must be deleted before giving up, or it
        // would leak.
        if (!t.saturation || !t.brightness || !t.red || !t.green || !t.blue || !t.opacity) {
            delete r;
            return nullptr;
        }
        // Alpha is a template argument, so the choice between four and three samples per pixel is
        // made once per pixmap instead of in the pixel loop.
        if (alpha)
            svrgba::run_remembered<uint8_t, svrgba::Bytes, true>(*pixmap, *r, t);
        else
            svrgba::run_remembered<uint8_t, svrgba::Bytes, false>(*pixmap, *r, t);
    } else {
        // The order of the initialisers must follow the fields of Tables: all six have the same
        // pointer type, so a swap would compile and silently mix up the curves.
        const svrgba::Tables<uint16_t> t{saturation_->table_16bit(), brightness_->table_16bit(),
                                         red_->table_16bit(),        green_->table_16bit(),
                                         blue_->table_16bit(),       opacity_->table_16bit()};
        if (!t.saturation || !t.brightness || !t.red || !t.green || !t.blue || !t.opacity) {
            delete r;
            return nullptr;
        }
        if (alpha)
            svrgba::run_remembered<uint16_t, svrgba::Words, true>(*pixmap, *r, t);
        else
            svrgba::run_remembered<uint16_t, svrgba::Words, false>(*pixmap, *r, t);
    }
    return r;
}
