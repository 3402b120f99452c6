/*
 * Brings an image to the form described by target_ by looking up one registered converter, running
 * it and deleting it again. The consuming form works on the image itself when it owns its pixels;
 * otherwise it converts a copy and deletes the original. The copying form leaves its input alone
 * and, when no direct converter exists, hands a fresh copy to the consuming form.
 */
#include "ConvertToDescriptor.h"
#include "ImageOp.h"
#include "QORImage_VBC.h"

QORImage_VBC* ConvertToDescriptor::apply(QORImage_VBC* image) {
    if (image == nullptr || !image->is_valid()) return nullptr;
    if (!image->owns_pixels()) {
        QORImage_VBC* result = apply_to_copy(image);
        // The original goes even when the conversion gave null, so the caller must not use it
        // afterwards.
        delete image;
        return result;
    }
    ImageOpImp* converter = find_converter(image->image_descriptor(), target_);
    if (converter == nullptr) return nullptr;  // the image stays the caller's
    QORImage_VBC* result = converter->apply(image);
    delete converter;
    return result;
}

QORImage_VBC* ConvertToDescriptor::apply_to_copy(const QORImage_VBC* image) {
    if (image == nullptr || !image->is_valid()) return nullptr;
    if (ImageOpImp* converter = find_converter(image->image_descriptor(), target_)) {
        QORImage_VBC* result = converter->apply_to_copy(image);
        delete converter;
        return result;
    }
    QORImage_VBC* copy = image->copy_image();
    if (copy == nullptr) return nullptr;
    // A copy of the same kind has no converter either; only one of another
    // kind is worth converting (and copying again would never end).
    ImageOpImp* probe = copy->is_valid() ? find_converter(copy->image_descriptor(), target_) : nullptr;
    if (probe == nullptr) {
        delete copy;
        return nullptr;
    }
    delete probe;
    return apply(copy);
}

bool ConvertToDescriptor::can_convert(const QORImage_VBC* image) const {
    // Stricter than apply, which would still try an image without its own pixels through a copy.
    if (image == nullptr || !image->owns_pixels()) return false;
    ImageOpImp* converter = find_converter(image->image_descriptor(), target_);
    delete converter;
    return converter != nullptr;
}
