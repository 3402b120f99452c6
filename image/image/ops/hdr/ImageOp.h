// Named image operations and converters between image kinds. An operation is
// an ImageOp subclass holding the parameters (shared, through virtual
// inheritance, by its front end and its implementations). A caller builds the
// front end (ImageOpFrontEndOf<TheOp>), sets the parameters and applies it to an
// image of any kind; the front end finds the implementation registered for the
// image's descriptor, converting the image to a bitmap when only a bitmap
// implementation exists, and copies the parameters in and back out.
//
// An implementation: class XOpBitmapImp : public ImageOpImp, public virtual XOp,
// overriding apply and/or apply_to_copy, with keys() built by add_signatures<>.
// A converter: class YConverterImp : public ImageOpImp with a constructor
// (const QORImageDescriptor& target) keeping a pointer to the key's target, and
// keys() built with ImageConverterKeyFor<YConverterImp>.
#pragma once
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "QORImageDescriptor.h"
#include "QORObject.h"
#include "QORString.h"

class QORImage_VBC;
class ImageOpImp;

class ImageOp {
public:
    virtual ~ImageOp();
    // Writes the operation's name.
    virtual void name(QORString& out) const = 0;
    // Copies the parameters of another object of the same operation (read
    // through its self); an object of another operation is ignored.
    virtual void assign(const ImageOp& other) = 0;
    // The object that holds the parameters.
    virtual const ImageOp* self() const { return this; }
};

// The keys an implementation or converter registers under: new objects the
// registrar hands to the registry.
using ImageKeyList = std::vector<std::unique_ptr<QORObject>>;

class ImageOpFrontEnd : public QORObject, public virtual ImageOp {
public:
    // Takes the image over: it may be changed in place and returned, or
    // deleted and replaced by the result. Null for a null or invalid image and
    // when no implementation could be applied; the image is then deleted too.
    virtual QORImage_VBC* apply(QORImage_VBC* image);
    // Leaves the image as it was (and the caller's); a new image or null.
    virtual QORImage_VBC* apply_to_copy(const QORImage_VBC* image);

protected:
    // The implementation for (name, descriptor) with this front end's
    // parameters copied in; null when none is registered.
    ImageOpImp* prepared_implementation(const QORImageDescriptor& descriptor) const;
    // Copies the implementation's parameters back and deletes it.
    void finish(ImageOpImp* imp);
};

// The front end of operation Op (an ImageOp subclass with a default constructor).
template <class Op>
class ImageOpFrontEndOf : public ImageOpFrontEnd, public virtual Op {
public:
    ImageOpFrontEndOf() = default;
};

class ImageOpImp : public QORObject {
public:
    // Default: apply_to_copy, then deletes the image.
    virtual QORImage_VBC* apply(QORImage_VBC* image);
    // Default: apply to the image's copy.
    virtual QORImage_VBC* apply_to_copy(const QORImage_VBC* image);
    // New ImageOpSignature objects (an implementation) or ImageConverterKey
    // objects (a converter), in registration order.
    virtual ImageKeyList keys() const = 0;
    // The operation part (parameters) of an implementation; null for a converter.
    ImageOp* operation() { return dynamic_cast<ImageOp*>(this); }

private:
    bool in_default_ = false;  // inside a default form
};

class ImageOpSignature : public QORObject {
public:
    ImageOpSignature() = default;
    ImageOpSignature(const QORString& name, const QORImageDescriptor& descriptor);
    ImageOpSignature(const QORString& name, std::initializer_list<QORImageDescriptor> descriptors);
    ImageOpSignature(const ImageOpSignature& other);
    ImageOpSignature& operator=(const ImageOpSignature&) = delete;
    ~ImageOpSignature() override;

    // A new implementation of the class that registered this signature; null here.
    virtual ImageOpImp* create_implementation() const { return nullptr; }

    // Equal names, equal counts and pairwise equal descriptors.
    bool matches(const ImageOpSignature& other) const;
    const QORString& name() const { return name_; }
    int count() const { return static_cast<int>(descriptors_.size()); }
    const QORImageDescriptor& descriptor(int i) const { return *descriptors_[i]; }

private:
    QORString name_;
    std::vector<std::unique_ptr<QORImageDescriptor>> descriptors_;
};

template <class Imp>
class ImageOpSignatureFor : public ImageOpSignature {
public:
    using ImageOpSignature::ImageOpSignature;
    ImageOpImp* create_implementation() const override { return new (std::nothrow) Imp(); }
};

class ImageConverterKey : public QORObject {
public:
    ImageConverterKey() = default;
    ImageConverterKey(const QORImageDescriptor& source, const QORImageDescriptor& target)
        : source_(source), target_(target) {}
    ImageConverterKey(const ImageConverterKey&) = delete;
    ImageConverterKey& operator=(const ImageConverterKey&) = delete;
    ~ImageConverterKey() override;

    // A new converter of the class that registered this key, aimed at target
    // (which outlives it: the registry's own copy); null here.
    virtual ImageOpImp* create_converter(const QORImageDescriptor& target) const;

    const QORImageDescriptor& source() const { return source_; }
    const QORImageDescriptor& target() const { return target_; }

private:
    QORImageDescriptor source_;
    QORImageDescriptor target_;
};

template <class Conv>
class ImageConverterKeyFor : public ImageConverterKey {
public:
    using ImageConverterKey::ImageConverterKey;
    ImageOpImp* create_converter(const QORImageDescriptor& target) const override {
        return new (std::nothrow) Conv(target);
    }
};

// Appends one signature of Imp for each (colour space, depth, alpha) of the
// lists, colour spaces outermost, with the given kind and variant flag 1.
template <class Imp>
void add_signatures(ImageKeyList& keys, const char* name, int kind, std::initializer_list<int> colour_spaces,
                    std::initializer_list<int> depths, std::initializer_list<bool> alphas) {
    for (int cs : colour_spaces)
        for (int depth : depths)
            for (bool alpha : alphas)
                keys.push_back(std::make_unique<ImageOpSignatureFor<Imp>>(
                    name, QORImageDescriptor(kind, cs, depth, alpha, true)));
}

// Registers every key of an implementation (or a converter) in order.
class ImageRegistrar {
public:
    enum For { OPERATION, CONVERTER };
    // The keys of imp: signatures with OPERATION, converter keys with CONVERTER
    // (keys of the other class are dropped with a program-error line).
    ImageRegistrar(const ImageOpImp& imp, For what);
};

// The registry. Each function sets the registry up on first use (the library's
// registration functions run first, in their fixed order).
// Takes ownership.
void add_operation(ImageOpSignature* signature);
void add_converter(ImageConverterKey* key);
// A new implementation for the first registered signature that matches; null
// when none does. The caller owns the result.
ImageOpImp* find_implementation(const ImageOpSignature& signature);
// A new converter for the first key with equal source and target; null when none.
ImageOpImp* find_converter(const QORImageDescriptor& source, const QORImageDescriptor& target);
ImageOpImp* find_converter(const ImageConverterKey& key);
// Registered counts (for checking that the registrations are present).
int registered_operation_count();
int registered_converter_count();

// Registration functions of the library's operations and converters, run once
// by the registry's set-up, operations first. Each registers its classes in
// their fixed order with ImageRegistrar. A module that is not linked in is
// skipped.
void image_register_operations();
void image_register_converters();
