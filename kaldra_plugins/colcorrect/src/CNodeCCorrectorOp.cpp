/*
 * Carries out the colour correction for one evaluation. reset() copies the settings of the track's
 * mode at the output's frame into the operation, make_pixmod() turns them into one pixel modifier,
 * and generate_data() uses it according to the input's type. An image is modified at once, while a
 * drawing is passed on with the modifier appended. reset() has to run before generate_data(), or
 * the modifier is built from whatever the members hold, at first the graph mode.
 */
#include "CNodeCCorrectorOp.h"

#include <iostream>
#include <memory>
#include <new>

#include "CCorrectorCellData.h"
#include "CCorrectorSubColumn.h"
#include "CData.h"
#include "CDataDrawing.h"
#include "CDataImage.h"
#include "PixModHSVBlackWhite.h"
#include "PixModRGBBlackWhite.h"
#include "PixModSVRGBAGraph.h"
#include "PixModTint.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "XSNode.h"

namespace {

constexpr const char* kSource = "kaldra_plugins/colcorrect/lib/src/CNodeCCorrectorOp";

PixMod* rgb_pixmod(int contrast, int selector, double factor) {
    auto* m = new (std::nothrow) PixModRGBBlackWhite();
    if (m == nullptr) return nullptr;
    // Red, green, blue by selector: R, G, B, C, M, Y, W.
    static const bool channels[7][3] = {{true, false, false}, {false, true, false}, {false, false, true},
                                        {false, true, true},  {true, false, true},  {true, true, false},
                                        {true, true, true}};
    // The contrast flag picks the white point and its absence the black point; the selector picks
    // the channels. Selector 4 (M) without contrast therefore flags the black point of red and of
    // blue.
    if (selector >= 0 && selector < 7) {
        const int point = contrast != 0 ? PixModRGBBlackWhite::kWhite : PixModRGBBlackWhite::kBlack;
        for (int c = 0; c < 3; ++c)
            if (channels[selector][c]) m->set_point_flag(c, point, true);
    } else {
        program_error_stream(kSource, 0) << "Illegal RGB selector: " << selector << " passed to make_pixmod_for()\n";
    }
    // An illegal selector is reported but still yields a modifier, one with no point flagged here,
    // so generate_data() does not take its path for a null modifier.
    m->set_parameter(static_cast<float>(factor));
    return m;
}

PixMod* hsv_pixmod(int contrast, int selector, double factor) {
    auto* m = new (std::nothrow) PixModHSVBlackWhite();
    if (m == nullptr) return nullptr;
    // Selector 0 works on saturation and 1 on value, with gain when contrast is set and gamma
    // otherwise. Selector 1 without contrast is gamma on value, which the track's title shows as
    // "gam.V".
    if (selector == 0 || selector == 1) {
        const int channel = selector == 0 ? PixModHSVBlackWhite::kSaturation : PixModHSVBlackWhite::kValue;
        m->set_point_flag(channel, contrast != 0 ? PixModHSVBlackWhite::kGain : PixModHSVBlackWhite::kGamma, true);
    } else {
        program_error_stream(kSource, 0) << "Illegal HSV selector: " << selector << " passed to make_pixmod_for()\n";
    }
    m->set_parameter(static_cast<float>(factor));
    return m;
}

}  // namespace

CNodeCCorrectorOp::CNodeCCorrectorOp(CNode* node) : CNodeOp(node) {}

CNodeCCorrectorOp::~CNodeCCorrectorOp() = default;

void CNodeCCorrectorOp::reset(CNode& node) {
    auto* xs = dynamic_cast<XSNode*>(&node);
    auto* track = xs != nullptr ? dynamic_cast<CCorrectorSubColumn*>(xs->first_sub_column()) : nullptr;
    const CData* out = own_data();
    // Without a track of the right class or output data the members keep their present values.
    if (track == nullptr || out == nullptr) return;
    mode = track->mode();
    // The frame comes from the output data, so that data must carry its frame before reset() is
    // called.
    const int frame = out->frame();
    // The factor is read whatever the mode; make_pixmod() hands it to the RGB, HSV and tint
    // modifiers, while the graph modifier is built without it.
    factor = track->factor_at(frame);
    switch (mode) {
        case CCorrectorSubColumn::kRGB:
            rgb_contrast = track->rgb_contrast_at(frame);
            rgb_selector = track->rgb_selector_at(frame);
            break;
        case CCorrectorSubColumn::kHSV:
            hsv_contrast = track->hsv_contrast_at(frame);
            hsv_selector = track->hsv_selector_at(frame);
            break;
        case CCorrectorSubColumn::kTint:
            tint_colour = track->tint_colour_at(frame);
            preserve_contrast = track->preserve_contrast_at(frame) ? 1 : 0;
            break;
        case CCorrectorSubColumn::kGraph:
            saturation_change = track->saturation_change_at(frame);
            // The curves are copied, so the operation does not hold pointers into the track's
            // cells. Where the track has no curve at the frame, the operation's own curve stays as
            // it is.
            for (int i = 0; i < CCorrectorCellData::kCurves; ++i)
                if (const ColourGraph* c = track->curve_at(frame, i)) c->assign_to(curves[i]);
            break;
        default:
            break;
    }
}

// Only the members of the current mode are used. Null comes back for an unknown mode and also when
// the allocation fails.
PixMod* CNodeCCorrectorOp::make_pixmod() const {
    switch (mode) {
        case CCorrectorSubColumn::kRGB:
            return rgb_pixmod(rgb_contrast, rgb_selector, factor);
        case CCorrectorSubColumn::kHSV:
            return hsv_pixmod(hsv_contrast, hsv_selector, factor);
        case CCorrectorSubColumn::kTint: {
            auto* m = new (std::nothrow) PixModTint();
            if (m == nullptr) return nullptr;
            m->set_tint(tint_colour);
            m->set_preserve_contrast(preserve_contrast != 0);
            m->set_parameter(static_cast<float>(factor));
            return m;
        }
        case CCorrectorSubColumn::kGraph: {
            auto* m = new (std::nothrow) PixModSVRGBAGraph();
            if (m == nullptr) return nullptr;
            m->set_saturation_change(saturation_change);
            m->set_brightness_curve(curves[CCorrectorCellData::kBrightness]);
            m->set_opacity_curve(curves[CCorrectorCellData::kOpacity]);
            m->set_red_curve(curves[CCorrectorCellData::kRed]);
            m->set_green_curve(curves[CCorrectorCellData::kGreen]);
            m->set_blue_curve(curves[CCorrectorCellData::kBlue]);
            return m;
        }
        default:
            return nullptr;
    }
}

void CNodeCCorrectorOp::correct_image(PixMod& modifier, CDataImage& from, CDataImage& to) {
    // From here this function is responsible for the pixmap, and each path below must either hand
    // it to the output or delete it. Without an image the output is left alone.
    QORPixmap* image = from.take_image();
    if (image == nullptr) return;
    QORPixmap* result = modifier.modify(image);
    // A modifier that worked in place gives the image itself back; one that
    // cannot work at the image's depth gives none, and the image goes on.
    if (result == nullptr) {
        to.set_image(image);
        return;
    }
    // The comparison guards the in-place case, where both pointers are the same pixmap and
    // deleting it would leave the output with freed memory.
    if (result != image) delete image;
    to.set_image(result);
}

void CNodeCCorrectorOp::generate_data(ProgressMonitor* progress) {
    // An unconnected input or one without data ends the call with the output unchanged.
    CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
    CData* out = own_data();
    if (in == nullptr || out == nullptr) return;
    // The modifier is owned for the length of this call and is freed on whichever path returns.
    std::unique_ptr<PixMod> modifier(make_pixmod());
    if (modifier == nullptr) {
        // Only damaged settings get here: the node then passes its input on.
        in->pass_result_to(*out, progress);
        return;
    }
    switch (in->type()) {
        case kDataImage: {
            // Both ends must really be images, whatever type() says; otherwise nothing is taken
            // from the input.
            auto* from = dynamic_cast<CDataImage*>(in);
            auto* to = dynamic_cast<CDataImage*>(out);
            if (from != nullptr && to != nullptr) correct_image(*modifier, *from, *to);
            break;
        }
        case kDataDrawing: {
            // The output is checked before the input passes its result on, so a mismatch leaves
            // the input untouched.
            auto* to = dynamic_cast<CDataDrawing*>(out);
            if (to == nullptr) return;
            // The drawing goes over first and the modifier is appended to the output afterwards;
            // no pixels are changed at this point.
            in->pass_result_to(*out, progress);
            to->append_pixmod(*modifier);
            break;
        }
        // Data of another type is reported on the standard output, and the output data receives
        // nothing.
        default:
            std::cout << "Error in CNodeCCorrectorOp::generate_data - invalid data type\n";
            break;
    }
}
