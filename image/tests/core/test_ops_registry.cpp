// Every image operation implementation is registered under its signatures, and
// only those: the descriptor (variant flag included) is the key.
#include <gtest/gtest.h>

#include <memory>

#include "ImageOp.h"
#include "ImageOperations.h"

namespace {

// Looks up the implementation for one exact signature and says whether there was one. The lookup
// hands back an object the caller must free, hence the unique_ptr, and null when nothing matches.
bool registered(const char* name, int kind, int colour_space, int depth, bool alpha, bool variant = true) {
    std::unique_ptr<ImageOpImp> imp(
        find_implementation(ImageOpSignature(name, QORImageDescriptor(kind, colour_space, depth, alpha, variant))));
    return imp != nullptr;
}

}  // namespace

TEST(ImageOperationRegistry, SignaturesOfEveryImplementation) {
    constexpr int RGB = QORImageDescriptor::RGB, BGR = QORImageDescriptor::BGR, GREY = QORImageDescriptor::GREY;
    constexpr int BM = QORImageDescriptor::KIND_BITMAP, RL = QORImageDescriptor::KIND_RUN_LENGTH,
                  DISK = QORImageDescriptor::KIND_DISK;
    // Rows that must not be found matter as much as the hits. SmoothClamp on an 8-bit grey bitmap
    // is found without alpha and refused with it, so a lookup that ignored a field would fail.
    struct Case {
        const char* name;
        int kind, colour_space, depth;
        bool alpha, found;
    } cases[] = {
        {"Reduce", BM, 7, 16, false, true},      {"Reduce", BM, GREY, 8, true, true},
        {"Reduce", RL, GREY, 8, false, false},   {"Tint", BM, RGB, 16, true, true},
        {"Tint", BM, GREY, 8, false, false},     {"InsertLine", BM, GREY, 16, true, true},
        {"InsertLine", RL, GREY, 8, false, true}, {"InsertLine", DISK, RGB, 16, false, true},
        {"InsertLine", BM, BGR, 8, true, false}, {"Extract", BM, RGB, 16, false, true},
        {"Extract", RL, GREY, 8, false, true},   {"SubSample", BM, GREY, 8, true, true},
        {"SubSample", BM, RGB, 16, true, false}, {"SubSample", RL, GREY, 8, false, true},
        {"SubSample", DISK, GREY, 8, false, true}, {"Save", BM, GREY, 16, false, true},
        {"DrawIn", BM, RGB, 8, true, true},      {"Invert", BM, RGB, 16, true, true},
        {"WhiteClamp", BM, GREY, 8, true, true}, {"WhiteClamp", BM, GREY, 16, false, false},
        {"SmoothClamp", BM, GREY, 8, false, true}, {"SmoothClamp", BM, GREY, 8, true, false},
        {"SmoothClamp", RL, GREY, 8, false, true}, {"Sobel", BM, RGB, 8, true, true},
        {"Sobel", BM, GREY, 8, false, true},     {"GrossRotate", BM, GREY, 8, false, true},
        {"GrossRotate", RL, GREY, 8, false, true}, {"GrossRotate", DISK, RGB, 8, true, true},
        {"GrossRotate", DISK, GREY, 8, false, false}, {"CrossImage", BM, RGB, 8, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registered(c.name, c.kind, c.colour_space, c.depth, c.alpha), c.found)
            << c.name << " kind " << c.kind << " space " << c.colour_space << " depth " << c.depth;
    // The table leaves the variant flag at its default of true; this is the one lookup with false,
    // and it must find nothing.
    EXPECT_FALSE(registered("Invert", BM, GREY, 8, false, false));
}

TEST(ImageOperationRegistry, ParametersTravelToTheImplementationAndBack) {
    ImageOpFrontEndOf<GrossRotateOp> a;
    a.quarter_turns = 3;
    ImageOpFrontEndOf<GrossRotateOp> b;
    // assign copies the parameters when both front ends are for the same operation, so the 3 must
    // arrive in b.
    b.assign(a);
    EXPECT_EQ(b.quarter_turns, 3);
    // An operation of another kind is ignored.
    ImageOpFrontEndOf<SobelOp> other;
    // The 9 differs from the 3 already in b, so a wrongly accepted assignment would change
    // quarter_turns and be noticed.
    other.threshold = 9;
    b.assign(other);
    EXPECT_EQ(b.quarter_turns, 3);
    QORString name;
    // The name is written into the string passed in, not returned.
    b.name(name);
    EXPECT_STREQ(name.text(), "GrossRotate");
}
