/*
 * Adds a tone to a character drawing: the output is the character's own result plus a layer for
 * the tone drawing and a layer for its matte image. The node stores two flags, whether the matte
 * is read from alpha or grey and whether it is inverted; its op copies them in reset and works
 * from those copies. init_data describes the output and adds the drawing layer, then generate_data
 * prepares the matte's pixels and adds the image layer. Without a tone or matte, the character
 * passes through alone.
 */
#include "CNodeAddTone.h"

#include "CDataDrawing.h"
#include "CDataImage.h"
#include "InkPaintPlugin.h"
#include "PaletteLookupTable.h"
#include "PixOpConvertType.h"
#include "PixOpExtractAlpha.h"
#include "PixOpInvert.h"
#include "PixOpMonoConvertor.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"
#include "QORPixmap.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeAddTone, ink_paint_plugin_start_up)

CNodeAddTone::CNodeAddTone(QORIStream& in) : DWNode(in) {
    // Nothing is read from older streams, so both flags keep their initial values.
    if (in.error() != 0 || in.version() < kVersion) return;
    int invert = 0;
    int use_alpha = 1;
    in >> invert;
    if (in.error() == 0) in >> use_alpha;
    // Both flags are set only after both reads succeed, so a stream that breaks off between them
    // changes neither.
    if (in.error() != 0) return;
    invert_ = invert != 0 ? 1 : 0;
    use_alpha_ = use_alpha != 0 ? 1 : 0;
}

CNodeAddTone::~CNodeAddTone() = default;

void CNodeAddTone::storer(QOROStream& out) const {
    out.note_version(kVersion);
    DWNode::storer(out);
    // The reading constructor depends on this order: base class data, then invert, then use_alpha.
    out << static_cast<int>(invert_ != 0) << static_cast<int>(use_alpha_ != 0);
}

CNodeOp* CNodeAddTone::make_op(int) { return new (std::nothrow) CNodeAddToneOp(this); }

QORString CNodeAddTone::description() const {
    if (invert()) return QORString(use_alpha() ? "Inv Alpha" : "Inv Gray");
    return QORString(use_alpha() ? "Alpha" : "Gray");
}

MessageText CNodeAddTone::input_channel_label(int input_index) const {
    switch (input_index) {
    case kToneLevel: return QORMessage("kalinkpaint/ChannelToneLevel");
    case kToneMatte: return QORMessage("kalinkpaint/ChannelToneMatte");
    case kCharacterLevel: return QORMessage("kalinkpaint/ChannelCharacterLevel");
    default: return MessageText();
    }
}

namespace {

// Gives null for an absent input and for data of another type, so callers need just one test.
CDataDrawing* drawing_of(OpInput* in) { return in != nullptr ? dynamic_cast<CDataDrawing*>(in->data()) : nullptr; }
CDataImage* image_of(OpInput* in) { return in != nullptr ? dynamic_cast<CDataImage*>(in->data()) : nullptr; }

}  // namespace

CNodeAddToneOp::~CNodeAddToneOp() = default;

void CNodeAddToneOp::reset(CNode& node) {
    if (auto* tone = dynamic_cast<CNodeAddTone*>(&node)) {
        invert_ = tone->invert();
        use_alpha_ = tone->use_alpha();
    }
}

void CNodeAddToneOp::copy_request_data_to_inputs() {
    CData* out = own_data();
    if (out == nullptr) return;
    // The tone level and the matte get the request as a CDataImage holds it; the character gets
    // the output's request directly.
    CDataImage image_request;
    image_request.copy_request_from(*out);
    for (int i = 0; i < input_count(); ++i) {
        CData* in = input(i) != nullptr ? input(i)->data() : nullptr;
        if (in == nullptr) continue;
        if (i == CNodeAddTone::kCharacterLevel)
            in->copy_request_from(*out);
        else
            in->copy_request_from(image_request);
    }
}

void CNodeAddToneOp::init_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataDrawing*>(own_data());
    CDataDrawing* character = drawing_of(input(CNodeAddTone::kCharacterLevel));
    if (out == nullptr || character == nullptr) return;
    // Done before the tone is looked at, so that an output without tone still describes the
    // character.
    character->copy_description_to(*out);
    CDataDrawing* tone = drawing_of(input(CNodeAddTone::kToneLevel));
    // A drawing number of -1 counts as no drawing. generate_data repeats these tests before it
    // adds the matte; keep the two in step.
    if (character->drawing() == -1 || tone == nullptr || tone->drawing() == -1 ||
        image_of(input(CNodeAddTone::kToneMatte)) == nullptr)
        return;
    PaletteLookupTable* table = nullptr;
    if (tone->lookup() != nullptr) table = new (std::nothrow) PaletteLookupTable(*tone->lookup());
    out->add_drawing_layer(tone->drawing(), table, tone->request_transform());
}

// Reduces the matte in place to one channel, then to 8 bits, then sets its polarity; a failed step
// skips the rest. The matte is inverted when the two flags are equal: for "Gray" (both 0) a sample
// of 40 becomes 215, for "Inv Alpha" (both 1) likewise, while "Alpha" keeps 40. On false the
// pixmap may be half converted and must not become a layer.
bool CNodeAddToneOp::prepare_matte(QORPixmap& matte, bool use_alpha, bool invert) {
    bool ok = true;
    if (use_alpha) {
        // A matte without alpha is opaque everywhere.
        ok = PixOpExtractAlpha().apply_in_place(&matte);
    } else if (matte.samples_per_pixel() > 1) {
        ok = PixOpMonoConvertor(1.0).apply_in_place(&matte);
    }
    if (ok && matte.bits_per_sample() != 8) ok = PixOpConvertType(1, 8, false, false).apply_in_place(&matte);
    // A grey matte gives tone where it is dark: "Gray" inverts, "Inv Gray" keeps it.
    if (ok && use_alpha == invert) ok = PixOpInvert().apply_in_place(&matte);
    return ok && matte.samples_per_pixel() == 1 && matte.bits_per_sample() == 8;
}

void CNodeAddToneOp::generate_data(ProgressMonitor* progress) {
    auto* out = dynamic_cast<CDataDrawing*>(own_data());
    CDataDrawing* character = drawing_of(input(CNodeAddTone::kCharacterLevel));
    if (out == nullptr || character == nullptr) return;
    character->pass_result_to(*out, progress);
    CDataDrawing* tone = drawing_of(input(CNodeAddTone::kToneLevel));
    CDataImage* matte_data = image_of(input(CNodeAddTone::kToneMatte));
    if (character->drawing() == -1 || tone == nullptr || tone->drawing() == -1 || matte_data == nullptr) return;
    // The pixmap belongs to this method once taken: it is deleted if preparation fails, otherwise
    // handed to the output's layer.
    QORPixmap* matte = matte_data->take_image();
    if (matte == nullptr) return;
    if (!prepare_matte(*matte, use_alpha_, invert_)) {
        delete matte;
        return;
    }
    out->add_image_layer(matte, matte_data->region(), tone->modifier(), invert_);
}

void CNodeAddToneOp::disabled_init_data(ProgressMonitor*) {
    CData* out = own_data();
    CDataDrawing* character = drawing_of(input(CNodeAddTone::kCharacterLevel));
    if (out != nullptr && character != nullptr) character->copy_description_to(*out);
}

// A disabled node passes the character on unchanged and ignores tone and matte.
void CNodeAddToneOp::disabled_generate_data(ProgressMonitor* progress) {
    CData* out = own_data();
    CDataDrawing* character = drawing_of(input(CNodeAddTone::kCharacterLevel));
    if (out != nullptr && character != nullptr) character->pass_result_to(*out, progress);
}

// Only the matte is regenerated here, after its previous merged result is released.
void CNodeAddToneOp::generate_inputs(ProgressMonitor* progress) {
    OpInput* matte = input(CNodeAddTone::kToneMatte);
    if (matte == nullptr || matte->merged() == nullptr) return;
    matte->merged()->release_result();
    matte->generate_merged(progress);
}
