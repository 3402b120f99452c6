// The operations' names and parameter copies, the signatures each
// implementation registers under, and their registration in the fixed order.
#include "ImageOperations.h"

#include "ImageOpImplementations.h"

namespace {

// Short forms for the key table below, where every entry repeats a colour space and a kind.
constexpr int RGB = QORImageDescriptor::RGB;
constexpr int GREY = QORImageDescriptor::GREY;
constexpr int BITMAP = QORImageDescriptor::KIND_BITMAP;
constexpr int RUNS = QORImageDescriptor::KIND_RUN_LENGTH;
constexpr int DISK = QORImageDescriptor::KIND_DISK;

}  // namespace

// Each text given here appears again in the key table below, so renaming an operation means
// changing both places.
#define KALDRA_OP_NAME(OP, NAME) \
    void OP::name(QORString& out) const { out = NAME; }

KALDRA_OP_NAME(ReduceOp, "Reduce")
KALDRA_OP_NAME(TintOp, "Tint")
KALDRA_OP_NAME(InsertLineOp, "InsertLine")
KALDRA_OP_NAME(ExtractOp, "Extract")
KALDRA_OP_NAME(SubSampleOp, "SubSample")
KALDRA_OP_NAME(SaveOp, "Save")
KALDRA_OP_NAME(DrawInOp, "DrawIn")
KALDRA_OP_NAME(InvertOp, "Invert")
KALDRA_OP_NAME(WhiteClampOp, "WhiteClamp")
KALDRA_OP_NAME(SmoothClampOp, "SmoothClamp")
KALDRA_OP_NAME(SobelOp, "Sobel")
KALDRA_OP_NAME(GrossRotateOp, "GrossRotate")
KALDRA_OP_NAME(CrossImageOp, "CrossImage")
#undef KALDRA_OP_NAME

void ReduceOp::assign(const ImageOp& other) {
    // The pattern of the assign methods that have parameters: self() gives the object to test, and
    // when it is a different operation the cast yields null and the current parameters stay as
    // they are.
    if (auto* o = dynamic_cast<const ReduceOp*>(other.self())) level = o->level;
}
void TintOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const TintOp*>(other.self())) {
        colour = o->colour;
        amount = o->amount;
    }
}
void InsertLineOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const InsertLineOp*>(other.self())) {
        row_index = o->row_index;
        // Only the pointer is copied, not the row behind it, so the caller's pixels must stay
        // alive until the copied operation has been applied.
        row_pixels = o->row_pixels;
        colour_space = o->colour_space;
    }
}
void ExtractOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const ExtractOp*>(other.self())) rect = o->rect;
}
void SubSampleOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const SubSampleOp*>(other.self())) {
        // Height and width are taken together; a source of another class changes neither of them.
        target_height = o->target_height;
        target_width = o->target_width;
    }
}
void SaveOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const SaveOp*>(other.self())) file_name = o->file_name;
}
void DrawInOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const DrawInOp*>(other.self())) rect = o->rect;
}
// Inverting has no parameters, so there is nothing to take over from the other operation.
void InvertOp::assign(const ImageOp&) {}
void WhiteClampOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const WhiteClampOp*>(other.self())) fraction = o->fraction;
}
void SmoothClampOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const SmoothClampOp*>(other.self())) threshold = o->threshold;
}
void SobelOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const SobelOp*>(other.self())) threshold = o->threshold;
}
void GrossRotateOp::assign(const ImageOp& other) {
    // Copied as given: -1 stays -1 here and is brought to 3 by quarter_turns_mod4 only when an
    // implementation runs.
    if (auto* o = dynamic_cast<const GrossRotateOp*>(other.self())) quarter_turns = o->quarter_turns;
}
void CrossImageOp::assign(const ImageOp& other) {
    if (auto* o = dynamic_cast<const CrossImageOp*>(other.self())) position = o->position;
}

// Kind, colour spaces, depths and alpha of each implementation's signatures.
#define KALDRA_KEYS(IMP, NAME, KIND, SPACES, DEPTHS, ALPHAS)      \
    ImageKeyList IMP::keys() const {                             \
        ImageKeyList keys;                                       \
        add_signatures<IMP>(keys, NAME, KIND, SPACES, DEPTHS, ALPHAS); \
        return keys;                                             \
    }
// The parentheses of LIST keep its commas from splitting the arguments of KALDRA_KEYS, which bare
// braces would not do. LIST(8, 16) reaches add_signatures as {8, 16}.
#define LIST(...) {__VA_ARGS__}

// This entry spans 8 colour spaces, 2 depths and 2 alpha states, so 32 combinations. A key only
// decides which implementation is picked; the implementation may still decline the image.
// CrossImage, for example, is listed for RGB and GREY, but its apply hands back any bitmap that is
// not GREY8 unchanged.
KALDRA_KEYS(ReduceOpBitmapImp, "Reduce", BITMAP, LIST(0, 1, 2, 3, 4, 5, 6, 7), LIST(8, 16), LIST(true, false))
KALDRA_KEYS(TintOpBitmapImp, "Tint", BITMAP, LIST(RGB), LIST(8, 16), LIST(true, false))
KALDRA_KEYS(InsertLineOpBitmapImp, "InsertLine", BITMAP, LIST(RGB, GREY), LIST(8, 16), LIST(true, false))
KALDRA_KEYS(InsertLineOpRunLengthImp, "InsertLine", RUNS, LIST(RGB, GREY), LIST(8), LIST(false))
KALDRA_KEYS(ExtractOpBitmapImp, "Extract", BITMAP, LIST(RGB, GREY), LIST(8, 16), LIST(true, false))
KALDRA_KEYS(ExtractOpRunLengthImp, "Extract", RUNS, LIST(GREY), LIST(8), LIST(false))
KALDRA_KEYS(SubSampleOpBitmapImp, "SubSample", BITMAP, LIST(RGB, GREY), LIST(8), LIST(true, false))
KALDRA_KEYS(SubSampleOpRunLengthImp, "SubSample", RUNS, LIST(GREY), LIST(8), LIST(false))
KALDRA_KEYS(SaveOpBitmapImp, "Save", BITMAP, LIST(RGB, GREY), LIST(8, 16), LIST(true, false))
KALDRA_KEYS(DrawInOpBitmapImp, "DrawIn", BITMAP, LIST(RGB, GREY), LIST(8), LIST(true, false))
KALDRA_KEYS(InvertOpBitmapImp, "Invert", BITMAP, LIST(RGB, GREY), LIST(8, 16), LIST(true, false))
KALDRA_KEYS(WhiteClampOpBitmapImp, "WhiteClamp", BITMAP, LIST(RGB, GREY), LIST(8), LIST(true, false))
KALDRA_KEYS(SmoothClampOpBitmapImp, "SmoothClamp", BITMAP, LIST(GREY), LIST(8), LIST(false))
KALDRA_KEYS(SmoothClampOpRunLengthImp, "SmoothClamp", RUNS, LIST(GREY), LIST(8), LIST(false))
KALDRA_KEYS(QORSobelOpBitmapImp, "Sobel", BITMAP, LIST(GREY, RGB), LIST(8), LIST(true, false))
KALDRA_KEYS(GrossRotateOpBitmapImp, "GrossRotate", BITMAP, LIST(RGB, GREY), LIST(8), LIST(true, false))
KALDRA_KEYS(GrossRotateOpRunLengthImp, "GrossRotate", RUNS, LIST(GREY), LIST(8), LIST(false))
KALDRA_KEYS(CrossImageOpBitmapImp, "CrossImage", BITMAP, LIST(RGB, GREY), LIST(8), LIST(true, false))
KALDRA_KEYS(GrossRotateOpDiskImp, "GrossRotate", DISK, LIST(RGB), LIST(8), LIST(true, false))
KALDRA_KEYS(SubSampleOpDiskImp, "SubSample", DISK, LIST(RGB, GREY), LIST(8), LIST(true, false))
KALDRA_KEYS(InsertLineOpDiskImp, "InsertLine", DISK, LIST(RGB, GREY), LIST(8, 16), LIST(true, false))
#undef LIST
#undef KALDRA_KEYS

void image_register_operations() {
    // Each temporary lives for one statement and serves only to supply its keys; the registrar
    // moves these into the registry's owning list. The order matters because find_implementation
    // walks that list from the front and takes the first signature that matches.
    ImageRegistrar(ReduceOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(TintOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(InsertLineOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(InsertLineOpRunLengthImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(ExtractOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(ExtractOpRunLengthImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(SubSampleOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(SubSampleOpRunLengthImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(SaveOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(DrawInOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(InvertOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(WhiteClampOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(SmoothClampOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(SmoothClampOpRunLengthImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(QORSobelOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(GrossRotateOpBitmapImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(GrossRotateOpRunLengthImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(CrossImageOpBitmapImp(), ImageRegistrar::OPERATION);
    // The disk implementations come last. An entry appended at the end cannot take over a
    // signature that an earlier one already matches, whereas one inserted higher up could.
    ImageRegistrar(GrossRotateOpDiskImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(SubSampleOpDiskImp(), ImageRegistrar::OPERATION);
    ImageRegistrar(InsertLineOpDiskImp(), ImageRegistrar::OPERATION);
}
