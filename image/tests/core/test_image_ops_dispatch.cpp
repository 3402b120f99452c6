/*
 * Follows an image operation from its front end to the implementation registered for the image's
 * descriptor, using made-up operations and a made-up image kind. The front end looks for an
 * implementation for the image as it is, then for its generic bitmap, then for the default RGBA
 * bitmap, converting the image where needed. Parameters are assigned to the implementation before
 * it runs and back afterwards. The fixture registers everything once and compares the number of
 * live tagged images around each test, which catches an image that is leaked or freed twice.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ConvertToDescriptor.h"
#include "ImageOp.h"
#include "QORBitmap.h"

namespace {
using D = QORImageDescriptor;

// An image of a made-up kind holding 8-bit pixels; counts the live ones.
class TaggedImage : public QORImage_VBC {
public:
    // The pixel buffer is sized from the descriptor and zeroed, so desc, w and h have to describe
    // a valid raster; raster_bytes gives -1 otherwise.
    TaggedImage(const D& desc, int w, int h, bool owns) : desc_(desc), w_(w), h_(h), owns_(owns) {
        pixels.assign(static_cast<size_t>(desc.raster_bytes(w, h)), 0);
        ++live;
    }
    // The ownership flag is deliberately not carried over: owns_ falls back to true, because the
    // copy has its own pixel vector even when the source was marked as borrowing.
    TaggedImage(const TaggedImage& o) : QORImage_VBC(o), pixels(o.pixels), desc_(o.desc_), w_(o.w_), h_(o.h_) {
        ++live;
    }
    ~TaggedImage() override { --live; }
    QORObject* copy() const override { return new TaggedImage(*this); }
    const D& image_descriptor() const override { return desc_; }
    bool owns_pixels() const override { return owns_; }
    int width() const override { return w_; }
    int height() const override { return h_; }

    // Each constructor adds one and the destructor takes one off, so the difference across a test
    // is the number of images not freed.
    static inline int live = 0;
    std::vector<unsigned char> pixels;

private:
    D desc_;
    int w_, h_;
    bool owns_ = true;
};

// Kinds 42 and 44 have no operations registered here, so an operation on such an image has to go
// through a converter first.
const D kTaggedRGBA(42, D::RGB, 8, true);
const D kTaggedGrey(44, D::GREY, 8, false);
const D kDefault(0, D::RGB, 8, true);

// Converts tagged images into bitmaps of the key's target: grey is spread over
// red, green and blue with alpha 255.
class TaggedToBitmap : public ImageOpImp {
public:
    // Keeps the address of the target, not a copy, so the descriptor must outlive the converter.
    // The default refers to a constant of the namespace.
    explicit TaggedToBitmap(const D& target = kDefault) : target_(&target) {}
    // Only the copying form is written. When an image is to be consumed, its deletion is left to
    // the caller of this method.
    QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override {
        auto* t = dynamic_cast<const TaggedImage*>(image);
        if (t == nullptr) return nullptr;
        auto* b = new QORBitmap(t->width(), t->height(), *target_);
        // Grey has one byte a pixel, so byte i fills bytes 4 * i to 4 * i + 2 and alpha follows: 5
        // becomes 5, 5, 5, 255. The other registered source is RGBA already, the same size as the
        // target, and is copied as it stands.
        if (t->image_descriptor().colour_space() == D::GREY) {
            for (size_t i = 0; i < t->pixels.size(); ++i) {
                std::memset(b->data() + 4 * i, t->pixels[i], 3);
                b->data()[4 * i + 3] = 255;
            }
        } else {
            std::memcpy(b->data(), t->pixels.data(), t->pixels.size());
        }
        return b;
    }
    // The key type names the class, which lets a later lookup create a fresh converter for the
    // matching pair.
    ImageKeyList keys() const override {
        ImageKeyList k;
        k.push_back(std::make_unique<ImageConverterKeyFor<TaggedToBitmap>>(kTaggedRGBA, kDefault));
        k.push_back(std::make_unique<ImageConverterKeyFor<TaggedToBitmap>>(kTaggedGrey, kDefault));
        return k;
    }

private:
    const D* target_;
};

// "TestNegate": every byte becomes amount - byte; the implementation counts its
// applications in a parameter, which must come back to the front end.
class TestNegateOp : public virtual ImageOp {
public:
    void name(QORString& out) const override { out = "TestNegate"; }
    // Used in both directions, front end to implementation and back. self() gives the object to
    // cast; an operation of another type leaves the parameters alone. A field omitted here would
    // not return to the front end.
    void assign(const ImageOp& other) override {
        if (auto* o = dynamic_cast<const TestNegateOp*>(other.self())) {
            amount = o->amount;
            applied = o->applied;
        }
    }
    int amount = 0;
    int applied = 0;
};

class TestNegateBitmapImp : public ImageOpImp, public virtual TestNegateOp {
public:
    // Works in place and returns the same pointer, so no new image arises. An image that is not a
    // bitmap is handed back unchanged, not deleted.
    QORImage_VBC* apply(QORImage_VBC* image) override {
        auto* b = dynamic_cast<QORBitmap*>(image);
        if (b == nullptr) return image;
        for (long long i = 0; i < b->byte_count(); ++i)
            b->data()[i] = static_cast<unsigned char>(amount - b->data()[i]);
        ++applied;
        return b;
    }
    ImageKeyList keys() const override {
        ImageKeyList k;
        // Registers two signatures, RGB at 8 bits with and without alpha. Both layouts suit apply,
        // since it treats every byte alike.
        add_signatures<TestNegateBitmapImp>(k, "TestNegate", 0, {D::RGB}, {8}, {true, false});
        return k;
    }
};

// "TestDefaultOnly": registered for the RGBA 8-bit bitmap alone; sets alpha to 1.
class TestDefaultOnlyOp : public virtual ImageOp {
public:
    void name(QORString& out) const override { out = "TestDefaultOnly"; }
    void assign(const ImageOp&) override {}
};

class TestDefaultOnlyImp : public ImageOpImp, public virtual TestDefaultOnlyOp {
public:
    // Only the copying form exists, so a consuming call has to be served by a copy followed by
    // deletion of the source.
    QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override {
        auto* b = dynamic_cast<const QORBitmap*>(image);
        if (b == nullptr) return nullptr;
        auto* r = static_cast<QORBitmap*>(b->copy());
        // Writing to 4 * i + 3 relies on four bytes a pixel. That holds because the single key
        // below is the RGBA 8-bit descriptor.
        for (int i = 0; i < r->width() * r->height(); ++i) r->data()[4 * i + 3] = 1;
        return r;
    }
    ImageKeyList keys() const override {
        ImageKeyList k;
        k.push_back(std::make_unique<ImageOpSignatureFor<TestDefaultOnlyImp>>("TestDefaultOnly", kDefault));
        return k;
    }
};

// An implementation that forgot both forms.
class TestNeitherOp : public virtual ImageOp {
public:
    void name(QORString& out) const override { out = "TestNeither"; }
    void assign(const ImageOp&) override {}
};
// Overrides neither apply nor apply_to_copy, so a call ends in the base class behaviour.
class TestNeitherImp : public ImageOpImp, public virtual TestNeitherOp {
public:
    ImageKeyList keys() const override {
        ImageKeyList k;
        k.push_back(std::make_unique<ImageOpSignatureFor<TestNeitherImp>>("TestNeither", kDefault));
        return k;
    }
};

class ImageOpDispatch : public testing::Test {
protected:
    // The registry outlives the suite, so the static flag keeps a repeated run from registering
    // the same keys again. The temporaries are enough, because lookups create new objects.
    static void SetUpTestSuite() {
        static bool done = false;
        if (done) return;
        done = true;
        ImageRegistrar(TestNegateBitmapImp(), ImageRegistrar::OPERATION);
        ImageRegistrar(TestDefaultOnlyImp(), ImageRegistrar::OPERATION);
        ImageRegistrar(TestNeitherImp(), ImageRegistrar::OPERATION);
        ImageRegistrar(TaggedToBitmap(), ImageRegistrar::CONVERTER);
    }
    // The count is compared with its value at the start, not with zero, so tagged images that
    // exist outside the test do not matter.
    void SetUp() override { live_before_ = TaggedImage::live; }
    void TearDown() override { EXPECT_EQ(TaggedImage::live, live_before_) << "tagged images leaked or lost"; }
    int live_before_ = 0;
};

// The number of bytes must be a multiple of three: the width is the truncated quotient, but all
// bytes are copied. The caller owns the bitmap.
QORBitmap* rgb_bitmap(std::initializer_list<unsigned char> bytes) {
    auto* b = new QORBitmap(static_cast<int>(bytes.size() / 3), 1, QORBitmap::RGB8);
    std::memcpy(b->data(), bytes.begin(), bytes.size());
    return b;
}

// Gives an empty vector for null or for an image that is not a bitmap, so a comparison fails
// instead of dereferencing null.
std::vector<unsigned char> bytes_of(const QORImage_VBC* image) {
    auto* b = dynamic_cast<const QORBitmap*>(image);
    if (b == nullptr) return {};
    return std::vector<unsigned char>(b->data(), b->data() + b->byte_count());
}
}  // namespace

TEST_F(ImageOpDispatch, BitmapOfARegisteredDescriptorIsChangedInPlace) {
    ImageOpFrontEndOf<TestNegateOp> negate;
    negate.amount = 10;
    QORBitmap* b = rgb_bitmap({1, 2, 3});
    QORImage_VBC* result = negate.apply(b);
    // Same object, so there is one image to delete, and b must not be deleted in addition to
    // result.
    EXPECT_EQ(result, b);
    EXPECT_EQ(bytes_of(result), (std::vector<unsigned char>{9, 8, 7}));
    EXPECT_EQ(negate.applied, 1);  // parameters came back from the implementation
    delete result;
}

TEST_F(ImageOpDispatch, OtherKindIsConvertedToItsGenericBitmap) {
    ImageOpFrontEndOf<TestNegateOp> negate;
    negate.amount = 255;
    auto* t = new TaggedImage(kTaggedRGBA, 1, 1, true);
    t->pixels = {0, 10, 20, 255};
    QORImage_VBC* result = negate.apply(t);  // t is converted (and deleted) first
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->image_descriptor(), kDefault);
    // Every byte is subtracted from 255, alpha too, which is why the opaque 255 turns into 0.
    EXPECT_EQ(bytes_of(result), (std::vector<unsigned char>{255, 245, 235, 0}));
    delete result;
}

TEST_F(ImageOpDispatch, DefaultBitmapIsTheLastResort) {
    ImageOpFrontEndOf<TestDefaultOnlyOp> op;
    // The generic form of this image is an 8-bit grey bitmap, for which the operation has no
    // signature. The converter to the default therefore supplies 5, 5, 5, 255, and the operation
    // sets the alpha to 1.
    auto* t = new TaggedImage(kTaggedGrey, 2, 1, true);
    t->pixels = {5, 6};
    QORImage_VBC* result = op.apply(t);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(bytes_of(result), (std::vector<unsigned char>{5, 5, 5, 1, 6, 6, 6, 1}));
    delete result;

    // A kind nothing converts to the default: nothing to apply, the image is dropped.
    EXPECT_EQ(op.apply(new TaggedImage(D(45, D::GREY, 8, false), 1, 1, true)), nullptr);
}

TEST_F(ImageOpDispatch, ImageThatDoesNotOwnItsPixelsIsNeverChanged) {
    std::vector<unsigned char> memory = {1, 2, 3, 4, 5, 6};
    ImageOpFrontEndOf<TestNegateOp> negate;
    negate.amount = 100;
    // The bitmap borrows the vector, so it cannot be changed in place although its descriptor is
    // registered. The wrapper is still consumed, and the result has its own pixels, 100 - 1 = 99
    // down to 100 - 6 = 94.
    QORImage_VBC* result = negate.apply(new QORBitmap(2, 1, QORBitmap::RGB8, memory.data()));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(memory, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(bytes_of(result), (std::vector<unsigned char>{99, 98, 97, 96, 95, 94}));
    EXPECT_TRUE(result->owns_pixels());
    delete result;

    auto* t = new TaggedImage(kTaggedRGBA, 1, 1, false);
    t->pixels = {1, 1, 1, 1};
    result = negate.apply(t);  // the wrapper is deleted, its copy converted
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(bytes_of(result), (std::vector<unsigned char>{99, 99, 99, 99}));
    delete result;
}

TEST_F(ImageOpDispatch, ApplyToCopyLeavesTheSource) {
    ImageOpFrontEndOf<TestNegateOp> negate;
    negate.amount = 10;
    std::unique_ptr<QORBitmap> b(rgb_bitmap({1, 2, 3}));
    std::unique_ptr<QORImage_VBC> result(negate.apply_to_copy(b.get()));
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result.get(), b.get());
    EXPECT_EQ(bytes_of(b.get()), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(bytes_of(result.get()), (std::vector<unsigned char>{9, 8, 7}));

    // Lives on the stack, so any attempt by the copying form to delete it would be fatal. It needs
    // a conversion as well, and that too has to leave it alone.
    TaggedImage t(kTaggedGrey, 1, 1, true);
    t.pixels = {7};
    ImageOpFrontEndOf<TestDefaultOnlyOp> op;
    result.reset(op.apply_to_copy(&t));
    EXPECT_EQ(bytes_of(result.get()), (std::vector<unsigned char>{7, 7, 7, 1}));
    EXPECT_EQ(t.pixels, std::vector<unsigned char>{7});
    EXPECT_EQ(negate.apply_to_copy(nullptr), nullptr);
}

TEST_F(ImageOpDispatch, LookupKeys) {
    struct Case {
        const char* name;
        D desc;
        bool found;
    };
    // Each failing row differs from a registered signature in one point: variant flag, depth,
    // kind, or the case of the name.
    const Case cases[] = {
        {"TestNegate", D(0, D::RGB, 8, false, true), true},
        {"TestNegate", D(0, D::RGB, 8, true, true), true},
        {"TestNegate", D(0, D::RGB, 8, false, false), false},  // the variant flag is part of the key
        {"TestNegate", D(0, D::RGB, 16, false, true), false},
        {"TestNegate", D(1, D::RGB, 8, false, true), false},
        {"testnegate", D(0, D::RGB, 8, false, true), false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImageOpImp> imp(find_implementation(ImageOpSignature(c.name, c.desc)));
        EXPECT_EQ(imp != nullptr, c.found) << c.name << " kind " << c.desc.kind();
        if (imp) {
            EXPECT_NE(dynamic_cast<TestNegateBitmapImp*>(imp.get()), nullptr);
        }
    }
    // Two descriptors never match a one-descriptor signature.
    std::unique_ptr<ImageOpImp> pair(find_implementation(
        ImageOpSignature("TestNegate", {D(0, D::RGB, 8, false), D(0, D::RGB, 8, false)})));
    EXPECT_EQ(pair, nullptr);

    std::unique_ptr<ImageOpImp> conv(find_converter(kTaggedGrey, kDefault));
    EXPECT_NE(dynamic_cast<TaggedToBitmap*>(conv.get()), nullptr);
    // The key is directed: the reverse of a registered pair is not found.
    EXPECT_EQ(std::unique_ptr<ImageOpImp>(find_converter(kDefault, kTaggedGrey)), nullptr);
    // The four signatures are two for TestNegate and one each for the other two operations. Lower
    // bounds are used because the registry is shared with other code.
    EXPECT_GE(registered_operation_count(), 4);
    EXPECT_GE(registered_converter_count(), 2);
}

TEST_F(ImageOpDispatch, ConvertToDescriptorKeepsImagesItCannotConvert) {
    ConvertToDescriptor to_default(kDefault);
    // Stays in a unique_ptr because a failed apply here does not take the image. This differs from
    // the operation front end, which drops an image it cannot handle.
    std::unique_ptr<TaggedImage> stranger(new TaggedImage(D(45, D::GREY, 8, false), 1, 1, true));
    EXPECT_FALSE(to_default.can_convert(stranger.get()));
    EXPECT_EQ(to_default.apply(stranger.get()), nullptr);  // still ours
    EXPECT_TRUE(stranger->is_valid());
    EXPECT_EQ(to_default.apply_to_copy(stranger.get()), nullptr);

    TaggedImage borrowed(kTaggedGrey, 1, 1, false);
    // can_convert is about the consuming form: an image that does not own its pixels is refused,
    // even though a converter exists and apply_to_copy succeeds.
    EXPECT_FALSE(to_default.can_convert(&borrowed));
    std::unique_ptr<QORImage_VBC> copy(to_default.apply_to_copy(&borrowed));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->image_descriptor(), kDefault);

    auto* owned = new TaggedImage(kTaggedGrey, 1, 1, true);
    EXPECT_TRUE(to_default.can_convert(owned));
    // On success the image is gone, so owned must not be used or deleted after this; the fixture's
    // count confirms that it was freed.
    std::unique_ptr<QORImage_VBC> converted(to_default.apply(owned));  // consumed
    EXPECT_NE(converted, nullptr);
}

TEST_F(ImageOpDispatch, ImplementationWithNeitherFormGivesNullAndFreesTheImage) {
    ImageOpFrontEndOf<TestNeitherOp> op;
    // A null result does not give the image back: it has been consumed, and the caller has nothing
    // left to delete.
    EXPECT_EQ(op.apply(new QORBitmap(1, 1, QORBitmap::RGBA8)), nullptr);
    QORBitmap b(1, 1, QORBitmap::RGBA8);
    EXPECT_EQ(op.apply_to_copy(&b), nullptr);
}
