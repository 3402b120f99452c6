/*
 * Combines images through a matte, lays one image over another with a matte deciding which is in
 * front, and fades an image by an animated opacity. Each op works in two passes: init_data settles
 * the output's region and opaque flag from the input descriptions, then generate_data takes the
 * input pixmaps and hands one result to the output. Settings read in reset steer both passes, so
 * it has to come first. Pixmaps taken from an input belong to the op until set_image or a delete.
 */
#include "MatteOps.h"

#include <memory>

#include "CDataImage.h"
#include "FilterSettingNodes.h"
#include "FilterTracks.h"
#include "PixOpAlphaThreshold.h"
#include "PixOpApplyAlphaFactor.h"
#include "PixOpConvertType.h"
#include "PixOpExtractAlpha.h"
#include "PixOpImageOps.h"
#include "PixOpMonoConvertor.h"
#include "QORPixmap.h"

namespace {

// Below this an opacity shows in 16 bits.
constexpr double kFullOpacity = 65535.0 / 65536.0;

// Where a's pixels start inside b's (areas y up, rows down).
IntVector2 offset_in(const BoundIntRect& a, const BoundIntRect& b) {
    // With a starting at x 30 and topping out at y 80, inside b starting at x 10 and topping out
    // at y 100, the offset is (20, 20): 20 columns in and 20 rows down.
    return IntVector2(a.rect().min_x() - b.rect().min_x(), b.rect().max_y() - a.rect().max_y());
}

// The pixmap replaced by what op.apply made of it; kept when that failed.
QORPixmap* replaced(QORPixmap* p, QORPixmap* made) {
    // Takes over p: unless p itself is returned, it is deleted here, so callers must go on with
    // the returned pointer only.
    if (made == nullptr || made == p) return p;
    delete p;
    return made;
}

// A one-sample matte at the given sample width.
QORPixmap* at_width(QORPixmap* matte, int bits) {
    if (matte == nullptr || matte->bits_per_sample() == bits) return matte;
    PixOpConvertType(1, bits, false, true).apply_in_place(matte);
    return matte;
}

void add_alpha(QORPixmap* p) {
    // Grey goes from 1 to 2 samples and RGB from 3 to 4; pixmaps with 2 or 4 samples are left as
    // they are.
    if (p->samples_per_pixel() == 1 || p->samples_per_pixel() == 3)
        PixOpConvertType(static_cast<int>(p->samples_per_pixel()) + 1, p->bits_per_sample(), false, true)
            .apply_in_place(p);
}

}  // namespace

// ---- matte ----

void CNodeMatteOp::reset(CNode& node) {
    if (auto* m = dynamic_cast<CNodeMatte*>(&node)) {
        invert_ = m->invert;
        use_alpha_ = m->use_alpha;
    }
}

void CNodeMatteOp::init_data(ProgressMonitor* progress) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (out == nullptr) return;
    CDataImage* image = image_of(input(0));
    CDataImage* matte = image_of(input(1));
    if (image == nullptr) {
        // Without an image the output is empty, and input 1 is asked again with that empty
        // request.
        out->set_region(BoundIntRect());
        if (matte != nullptr) {
            matte->copy_request_from(*out);
            request_input_again(1, progress);
        }
        return;
    }
    image->copy_description_to(*out);
    if (matte == nullptr) {
        // An inverted matte that is absent removes nothing, so the image's description stands as
        // copied.
        if (invert_) return;
        // Nothing would be kept: ask for nothing.
        out->set_region(BoundIntRect());
        image->copy_request_from(*out);
        request_input_again(0, progress);
        return;
    }
    out->set_opaque(false);
    const BoundIntRect both = image->region().intersection(matte->region());
    // Here out still has the description copied from the image, so equality means the matte does
    // not narrow it.
    if (out->region() == both) return;
    bool image_changed = false;
    // With an image over x 0 to 100 and a matte over 50 to 150, both spans 50 to 100. A plain
    // matte shrinks the output to that; an inverted one keeps 0 to 100, since the image survives
    // outside the matte.
    if (!invert_) {
        image_changed = image->region() != both;
        out->set_region(both);
    }
    const bool matte_changed = matte->region() != both;
    if (image_changed) {
        image->copy_request_from(*out);
        request_input_again(0, progress);
    }
    if (matte_changed) {
        matte->copy_request_from(*out);
        // Set after the request is copied, so the matte's region ends as both even when inverted,
        // where out still spans the whole image.
        matte->set_region(both);
        request_input_again(1, progress);
    }
}

void CNodeMatteOp::generate_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    CDataImage* in = image_of(input(0));
    if (out == nullptr || in == nullptr || in->region().is_empty()) return;
    QORPixmap* image = in->take_image();
    if (image == nullptr) return;
    CDataImage* matte_data = image_of(input(1));
    if (matte_data == nullptr) {
        if (!invert_) {
            delete image;
            image = nullptr;
        }
        out->set_image(image);
        return;
    }
    // Must precede apply_matte, so that grey and RGB images have an alpha channel to carry the
    // removal.
    add_alpha(image);
    if (QORPixmap* matte = matte_data->take_image()) {
        if (use_alpha_) {
            matte = replaced(matte, PixOpExtractAlpha().apply(matte));
        } else if (matte->samples_per_pixel() > 1) {
            matte = replaced(matte, PixOpMonoConvertor(1.0).apply(matte));
        }
        // Only after the reduction to one sample, because at_width converts to a one-sample
        // layout.
        matte = at_width(matte, image->bits_per_sample());
        // Grey: white removes the image, so the sense of the grey modes is reversed.
        PixOpImageOps::apply_matte(image, matte, offset_in(matte_data->region(), in->region()),
                                   use_alpha_ ? invert_ : !invert_);
        delete matte;
    }
    out->set_image(image);
}

// ---- matte over ----

void CNodeMatteOverOp::init_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (out == nullptr) return;
    CDataImage* upper = image_of(input(0));
    CDataImage* lower = image_of(input(2));
    BoundIntRect area;
    if (upper != nullptr) area.unite(upper->region());
    if (lower != nullptr) area.unite(lower->region());
    // Opaque only where one opaque image covers all of it.
    const bool opaque = (upper != nullptr && upper->opaque() && upper->region() == area) ||
                        (lower != nullptr && lower->opaque() && lower->region() == area);
    // The matte has no say in the area. Images over x 0 to 100 and 50 to 150 give 0 to 150, which
    // neither covers alone, so the result is not opaque even if both are.
    out->set_region_and_opacity(area, opaque);
}

void CNodeMatteOverOp::generate_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (out == nullptr) return;
    CDataImage* upper_data = image_of(input(0));
    CDataImage* matte_data = image_of(input(1));
    CDataImage* lower_data = image_of(input(2));
    std::unique_ptr<QORPixmap> lower(lower_data != nullptr ? lower_data->take_image() : nullptr);
    std::unique_ptr<QORPixmap> upper(upper_data != nullptr ? upper_data->take_image() : nullptr);
    if (lower == nullptr || upper == nullptr) {
        // A lone image passes through without the matte being applied; with neither, the output is
        // given null.
        out->set_image(lower != nullptr ? lower.release() : upper.release());
        return;
    }
    const BoundIntRect& area = out->region();
    if (area.is_empty()) return;
    // The lower image alone decides the canvas depth.
    const int bits = lower->bits_per_sample() == 16 ? 16 : 8;
    auto canvas = std::make_unique<QORPixmap>(area.rect().width(), area.rect().height(),
                                              bits == 16 ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    if (!canvas->is_loaded() || canvas->data() == nullptr) return;
    canvas->set_colour(QORColour(0.0, 0.0, 0.0, 0.0, false));
    const IntVector2 lower_at = offset_in(lower_data->region(), area);
    const IntVector2 upper_at = offset_in(upper_data->region(), area);
    PixOpImageOps::paste(canvas.get(), lower.get(), lower_at);
    std::unique_ptr<QORPixmap> matte(matte_data != nullptr ? matte_data->take_image() : nullptr);
    if (matte != nullptr) {
        PixOpAlphaThreshold(0.0).apply_in_place(matte.get());
        // Made before the matte is let go: arguments have no order of evaluation.
        QORPixmap* alpha = PixOpExtractAlpha().apply(matte.get());
        matte.reset(replaced(matte.release(), alpha));
        matte.reset(at_width(matte.release(), bits));
        const IntVector2 matte_at = offset_in(matte_data->region(), area);
        // The later calls place the matte at the canvas origin, so a smaller or shifted one is
        // first pasted into a canvas-sized grey pixmap that is zero elsewhere.
        if (matte_at.x != 0 || matte_at.y != 0 || matte->width() != canvas->width() ||
            matte->height() != canvas->height()) {
            auto full = std::make_unique<QORPixmap>(canvas->width(), canvas->height(),
                                                    bits == 16 ? QORPixmap::GREY16 : QORPixmap::GREY8);
            if (!full->is_loaded() || full->data() == nullptr) return;
            full->set_colour(QORColour(0.0, 0.0, 0.0, 0.0, false));
            PixOpImageOps::paste(full.get(), matte.get(), matte_at);
            matte = std::move(full);
        }
        // Order matters: the lower image is cut out of the canvas where the matte is set, the
        // upper goes over that, and the lower's matted part then lands on top. Where the matte is
        // full the lower is in front; where it is zero the upper is. The lower was pasted whole
        // earlier because the next apply_matte changes it in place.
        PixOpImageOps::apply_matte(canvas.get(), matte.get(), IntVector2(0, 0), true);
        PixOpImageOps::composite(canvas.get(), upper.get(), upper_at);
        // The matte now starts at the canvas origin, so seen from the lower image the offset is
        // negated: a lower image at (20, 10) has the matte at (-20, -10).
        PixOpImageOps::apply_matte(lower.get(), matte.get(), IntVector2(-lower_at.x, -lower_at.y), false);
        PixOpImageOps::composite(canvas.get(), lower.get(), lower_at);
    } else {
        PixOpImageOps::composite(canvas.get(), upper.get(), upper_at);
    }
    out->set_image(canvas.release());
}

// ---- opacity ----

void CNodeOpacityOp::reset(CNode& node) {
    const CData* out = own_data();
    auto* n = dynamic_cast<XSNode*>(&node);
    // The opacity is sampled at the output's own frame, and falls back to 1.0, no fading, if the
    // node or the output data is not there.
    opacity_ = n != nullptr && out != nullptr ? track_value(*n, 1, out->frame(), 1.0) : 1.0;
}

void CNodeOpacityOp::init_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (out == nullptr) return;
    CDataImage* in = image_of(input(0));
    if (in == nullptr || opacity_ <= 0.0) {
        out->set_region(BoundIntRect());
        return;
    }
    in->copy_description_to(*out);
    // An opacity of 0.99999 lies above the limit of about 0.999985, so the opaque flag survives
    // and generate_data passes the pixels on unchanged; 0.5 clears it.
    if (opacity_ <= kFullOpacity) out->set_opaque(false);
}

void CNodeOpacityOp::generate_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    CDataImage* in = image_of(input(0));
    if (out == nullptr || in == nullptr || opacity_ <= 0.0) return;
    QORPixmap* image = in->take_image();
    if (image == nullptr) return;
    if (opacity_ < kFullOpacity) {
        add_alpha(image);
        // Premultiplied: colour fades with alpha.
        PixOpApplyAlphaFactor(opacity_).apply_in_place(image);
    }
    out->set_image(image);
}
