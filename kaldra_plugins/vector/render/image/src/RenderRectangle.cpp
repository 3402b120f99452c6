/*
 * Holds the area to render, the output size, some settings and the image file format, and carries
 * them to and from a stream. Both constructors start from the defaults, so a read that stops early
 * still leaves a usable object. Aspect and resolution are derived, not stored, and compute() must
 * run again whenever the area or output width changes.
 */
#include "RenderRectangle.h"

#include "ProgramError.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "TiffFileFormat.h"

QOR_DEFINE_CLASS(RenderRectangle, "QORObject", RenderRectangle::kVersion)

namespace {
const char* const kSource = "kaldra_plugins/vector/render/image/src/RenderRectangle";
}  // namespace

RenderRectangle::RenderRectangle() { set_defaults(); }

RenderRectangle::~RenderRectangle() = default;

// The area is 576 by 432 around the origin, the same as the output size, so compute() gives an
// aspect of 4/3 and a resolution of 576 * 72 / 576 = 72.
void RenderRectangle::set_defaults() {
    area = QORRectangle(Vector2(-288, -216), Vector2(288, 216));
    factor = 1.0;
    output_width = 576.0;
    output_height = 432.0;
    first_flag = true;
    second_flag = false;
    first_setting = 5;
    second_setting = 8;
    format_ = std::make_unique<TiffFileFormat>(1);
    compute();
}

void RenderRectangle::compute() {
    // A degenerate area keeps finite figures.
    aspect_ = area.height() != 0 ? area.width() / area.height() : 0;
    resolution_ = area.width() != 0 ? output_width * 72 / area.width() : 0;
}

RenderRectangle::RenderRectangle(QORIStream& in) : QORObject(in) {
    set_defaults();
    const int v = in.version();
    // Streams of version 0 or less carry a marker ahead of the data. Any value but 0 is reported
    // and leaves the defaults in place.
    if (v <= 0) {
        int marker = 0;
        in >> marker;
        if (in.error() != 0) return;
        if (marker != 0) {
            program_error_stream(kSource, __LINE__) << "Unknown version number for RenderRectangle.\n";
            return;
        }
    }
    area = QORRectangle(in);
    int f1 = 1, f2 = 0;
    in >> factor >> output_width >> output_height >> f1 >> f2 >> first_setting >> second_setting;
    first_flag = f1 != 0;
    second_flag = f2 != 0;
    if (v >= kVersion) {
        QORObject* ob = in.read_object(ImageFileFormat::descriptor());
        // A format object passes into this object's ownership. With anything else the default
        // format stays, and the stray object is deleted unless it is a back reference, which
        // belongs to an earlier read.
        if (auto* f = dynamic_cast<ImageFileFormat*>(ob)) {
            format_.reset(f);
        } else if (ob != nullptr && !in.last_read_was_back_reference()) {
            delete ob;
        }
    } else if (v >= 8) {
        // Versions from 8 up to the current one hold two numbers in place of a format object.
        int kind = 0, parameter = 0;
        in >> kind >> parameter;
        if (in.error() == 0) set_file_format(kind, parameter);
    }
    compute();
}

// The fields must be written in the order the constructor reads them, with the flags as 1 or 0.
void RenderRectangle::storer(QOROStream& out) const {
    out.note_version(kVersion);
    QORObject::storer(out);
    out.store(area);
    out << factor << output_width << output_height << (first_flag ? 1 : 0) << (second_flag ? 1 : 0) << first_setting
        << second_setting;
    out << static_cast<const QORObject*>(format_.get());
}

// When no format fits the two numbers, the present one is kept.
void RenderRectangle::set_file_format(int kind, int parameter) {
    if (ImageFileFormat* f = choose_image_file_format(kind, parameter)) format_.reset(f);
}
