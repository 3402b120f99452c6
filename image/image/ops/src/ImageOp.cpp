// Operation front ends, the default application forms of implementations and
// converters, and the signature and key records they are found by.
#include "ImageOp.h"

#include "ConvertToDescriptor.h"
#include "QORImage_VBC.h"

namespace {
// The RGBA 8-bit bitmap, which every operation can fall back to.
const QORImageDescriptor kDefaultDescriptor(QORImageDescriptor::KIND_BITMAP, QORImageDescriptor::RGB, 8, true, true);

// The signature holds exactly one descriptor, so a lookup with it can only match signatures
// registered with a single descriptor, since matches() compares counts.
ImageOpSignature signature_of(const ImageOp& op, const QORImageDescriptor& descriptor) {
    QORString name;
    op.name(name);
    return ImageOpSignature(name, descriptor);
}

// Converts the image (taken over) to target; null, with the image deleted,
// when there is no converter or the conversion fails.
QORImage_VBC* convert_or_drop(QORImage_VBC* image, const QORImageDescriptor& target) {
    // ConvertToDescriptor::apply returns null both when it has used the image up and when it
    // leaves it to the caller for want of a converter. Probing first settles the second case here,
    // so the image is deleted in this branch and a null from the conversion below needs no further
    // clean-up.
    ImageOpImp* probe = find_converter(image->image_descriptor(), target);
    if (probe == nullptr) {
        delete image;
        return nullptr;
    }
    delete probe;
    return ConvertToDescriptor(target).apply(image);
}
}  // namespace

ImageOp::~ImageOp() = default;

// The caller owns the result and must end with finish(), or with a plain delete when the
// implementation was never run and has nothing to report back.
ImageOpImp* ImageOpFrontEnd::prepared_implementation(const QORImageDescriptor& descriptor) const {
    ImageOpImp* imp = find_implementation(signature_of(*this, descriptor));
    if (imp == nullptr) return nullptr;
    if (ImageOp* op = imp->operation()) op->assign(*this);
    return imp;
}

void ImageOpFrontEnd::finish(ImageOpImp* imp) {
    if (imp == nullptr) return;
    // An implementation may report a result through its parameters.
    if (ImageOp* op = imp->operation()) assign(*op);
    delete imp;
}

QORImage_VBC* ImageOpFrontEnd::apply(QORImage_VBC* image) {
    if (image == nullptr) return nullptr;
    if (!image->is_valid()) {
        delete image;
        return nullptr;
    }
    // The copy made on this path has to own its pixels: apply_to_copy may hand it back to this
    // function, which would otherwise take this branch again.
    if (!image->owns_pixels()) {
        // Someone else's pixels: work on a copy, drop only the wrapper.
        QORImage_VBC* result = apply_to_copy(image);
        delete image;
        return result;
    }
    // Implementations are sought in three steps: the image's own descriptor, then for a non-bitmap
    // its generic descriptor, then the RGBA 8-bit bitmap. The image is converted only once an
    // implementation for the new descriptor is in hand.
    ImageOpImp* imp = prepared_implementation(image->image_descriptor());
    if (imp == nullptr && image->image_descriptor().kind() != QORImageDescriptor::KIND_BITMAP) {
        std::unique_ptr<QORImageDescriptor> generic(image->image_descriptor().generic_copy());
        if (generic) {
            imp = prepared_implementation(*generic);
            if (imp != nullptr) {
                // Asking first keeps ownership clear: after a yes, a null from the conversion is
                // treated as the image being gone, while after a no the image is untouched and can
                // still go through the bitmap fallback.
                if (ConvertToDescriptor(*generic).can_convert(image)) {
                    image = ConvertToDescriptor(*generic).apply(image);
                    if (image == nullptr) {
                        delete imp;
                        return nullptr;
                    }
                } else {
                    delete imp;
                    imp = nullptr;
                }
            }
        }
    }
    if (imp == nullptr) {
        imp = prepared_implementation(kDefaultDescriptor);
        if (imp == nullptr) {
            delete image;
            return nullptr;
        }
        if (!image->image_descriptor().equals(kDefaultDescriptor)) {
            image = convert_or_drop(image, kDefaultDescriptor);
            if (image == nullptr) {
                delete imp;
                return nullptr;
            }
        }
    }
    // The implementation takes the image over here, so only the result may be used afterwards.
    // finish() must come after this call, because it copies back parameters the run may have
    // changed.
    QORImage_VBC* result = imp->apply(image);
    finish(imp);
    return result;
}

// Only an exact descriptor match works straight from the caller's image. Otherwise a copy goes
// through apply, which repeats the lookup, tries the fallbacks and deletes the copy if they fail.
QORImage_VBC* ImageOpFrontEnd::apply_to_copy(const QORImage_VBC* image) {
    if (image == nullptr || !image->is_valid()) return nullptr;
    if (ImageOpImp* imp = prepared_implementation(image->image_descriptor())) {
        QORImage_VBC* result = imp->apply_to_copy(image);
        finish(imp);
        return result;
    }
    QORImage_VBC* copy = image->copy_image();
    return copy != nullptr ? apply(copy) : nullptr;
}

// The two default forms call each other, so a subclass must override at least one. With neither
// overridden, this one sets the flag, apply_to_copy sees it and returns null, and the image is
// deleted.
QORImage_VBC* ImageOpImp::apply(QORImage_VBC* image) {
    if (image == nullptr) return nullptr;
    if (in_default_) {
        delete image;
        return nullptr;
    }
    in_default_ = true;
    QORImage_VBC* result = apply_to_copy(image);
    in_default_ = false;
    // apply_to_copy only reads the image, so its result must be a separate object that doesn't
    // depend on this one.
    delete image;
    return result;
}

QORImage_VBC* ImageOpImp::apply_to_copy(const QORImage_VBC* image) {
    // An implementation overriding neither form would otherwise recurse forever.
    if (image == nullptr || in_default_) return nullptr;
    QORImage_VBC* copy = image->copy_image();
    if (copy == nullptr) return nullptr;
    in_default_ = true;
    // The copy now belongs to apply, whether overridden or default, so it is not deleted here even
    // when the result is null.
    QORImage_VBC* result = apply(copy);
    in_default_ = false;
    return result;
}

ImageOpSignature::ImageOpSignature(const QORString& name, const QORImageDescriptor& descriptor) : name_(name) {
    descriptors_.push_back(std::make_unique<QORImageDescriptor>(descriptor));
}

ImageOpSignature::ImageOpSignature(const QORString& name, std::initializer_list<QORImageDescriptor> descriptors)
    : name_(name) {
    for (const auto& d : descriptors) descriptors_.push_back(std::make_unique<QORImageDescriptor>(d));
}

// Descriptors are held by unique_ptr, so each is cloned. Copying an ImageOpSignatureFor into this
// base type keeps the name and descriptors but loses the class to create: create_implementation
// then gives null.
ImageOpSignature::ImageOpSignature(const ImageOpSignature& other) : QORObject(other), name_(other.name_) {
    for (const auto& d : other.descriptors_) descriptors_.push_back(std::make_unique<QORImageDescriptor>(*d));
}

ImageOpSignature::~ImageOpSignature() = default;

// Order counts: descriptors (A, B) do not match (B, A) when A and B differ. The count test also
// keeps the loop within the other list.
bool ImageOpSignature::matches(const ImageOpSignature& other) const {
    if (!(name_ == other.name_) || count() != other.count()) return false;
    for (int i = 0; i < count(); ++i)
        if (!descriptors_[i]->equals(*other.descriptors_[i])) return false;
    return true;
}

ImageConverterKey::~ImageConverterKey() = default;

ImageOpImp* ImageConverterKey::create_converter(const QORImageDescriptor&) const { return nullptr; }
