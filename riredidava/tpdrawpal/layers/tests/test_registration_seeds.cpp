// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes the seeds of the
// registration fuzz target: a form byte, then a stream of each stored version.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "DrawRegInfo.h"
#include "RegInfoArray.h"
#include "StreamRoundTrip.h"
#include "Vector.h"

namespace {
// Reads the bytes back as a T before writing them, so a seed its own reader rejects is reported
// under its file name. The checks do not stop the function: the file is written even when they
// fail. The form byte goes in front of the stream and is not part of what is read back.
template <class T>
void put(const std::string& dir, const std::string& name, char form, const std::string& bytes) {
    auto back = roundtrip::read_object<T>(bytes);
    EXPECT_TRUE(back.object) << name;
    EXPECT_EQ(back.error, 0) << name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << form << bytes;
}
}  // namespace

TEST(FuzzSeeds, RegistrationSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    // Without the variable there is no folder to write to, so the test is skipped and leaves no
    // files behind.
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string dir = std::string(root) + "/registration";

    RegInfoArray a;
    a.add_entry(QORFileReference(QORString("/x/B.drw")), true, Matrix33(1, 0, 3, 0, 1, 4, 0, 0, 1), nullptr, 2);
    a.add_entry(QORFileReference(QORString("/x/C.tif")), false, Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1), nullptr, -1);
    put<RegInfoArray>(dir, "rgi160.bin", 'a', roundtrip::write_object(true, &a));
    put<RegInfoArray>(dir, "rgi160.txt", 'a', roundtrip::write_object(false, &a));
    // Writes an older body by hand under the descriptor of RegInfoArray, so the reader takes the
    // record for a real one and chooses the form by version 159.
    roundtrip::Record old(RegInfoArray::descriptor(), [](QOROStream& o) {
        o << 1 << 1 << 0;
        Matrix33().storer(o);
    });
    put<RegInfoArray>(dir, "rgi159.bin", 'a', roundtrip::write_object(true, &old, 159));

    DrawRegInfo info;
    const QORString second("/x/alpha.tif");
    info.append(std::make_unique<DrawRegInfoElem>(QORString("/x/L/N.gra"), true, Matrix33(2, 0, 5, 0, 2, 6, 0, 0, 1),
                                                  &second));
    // A null element between two real ones puts an empty place into the stored list.
    info.append(nullptr);
    info.append(std::make_unique<DrawRegInfoElem>(QORString("/x/img.tif"), false, Matrix33(), nullptr));
    put<DrawRegInfo>(dir, "reg121.bin", 'r', roundtrip::write_object(true, &info));
    put<DrawRegInfo>(dir, "reg121.txt", 'r', roundtrip::write_object(false, &info));

    Matrix44 m44;
    m44.elem(0, 3) = 7;
    const Vector2 offset(3, 4);
    for (int version : {116, 114}) {
        // Version 116 stores the transform as a 4 by 4 matrix and 114 as a plain offset. The
        // lambda below copies only this pointer, so m44 and offset have to outlive the writing.
        const QORObject* transform = version == 116 ? static_cast<const QORObject*>(&m44) : &offset;
        roundtrip::Record elem(DrawRegInfoElem::descriptor(), [=](QOROStream& o) {
            const QORString p("/x/L/N.tlc");
            // The cast makes the string go out as an object pointer, like the other objects in the
            // record.
            o << static_cast<const QORObject*>(&p) << 1 << transform;
        });
        roundtrip::Record r(DrawRegInfo::descriptor(), [&](QOROStream& o) {
            o << 2 << 1 << 1 << static_cast<const QORObject*>(&elem);
            // Versions before 115 carry two more numbers after the element.
            if (version < 115) o << 1 << 0;
        });
        put<DrawRegInfo>(dir, "reg" + std::to_string(version) + ".bin", 'r', roundtrip::write_object(true, &r, version));
        put<DrawRegInfo>(dir, "reg" + std::to_string(version) + ".txt", 'r', roundtrip::write_object(false, &r, version));
    }
}
