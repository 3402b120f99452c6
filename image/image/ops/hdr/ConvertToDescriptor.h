// The front end of conversion between image kinds: converts an image to the
// target descriptor through the converter registered for the pair.
#pragma once
#include "QORImageDescriptor.h"
#include "QORObject.h"

class QORImage_VBC;

class ConvertToDescriptor : public QORObject {
public:
    explicit ConvertToDescriptor(const QORImageDescriptor& target) : target_(target) {}

    // Takes the image over. Null for a null or invalid image; null with the
    // image left to the caller when no converter is registered.
    virtual QORImage_VBC* apply(QORImage_VBC* image);
    // A new image, the given one unchanged; null when it cannot be converted.
    virtual QORImage_VBC* apply_to_copy(const QORImage_VBC* image);
    // Whether the image owns its pixels and a converter is registered for it.
    bool can_convert(const QORImage_VBC* image) const;

    const QORImageDescriptor& target() const { return target_; }

private:
    QORImageDescriptor target_;
};
