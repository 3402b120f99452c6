// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes the seeds of the
// drawing annotation readers from the writers.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Dict.h"
#include "DrawingNotes.h"
#include "RegToGreyPath.h"
#include "StreamRoundTrip.h"

namespace {
void put(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}
}  // namespace

TEST(FuzzSeeds, DrawingNoteSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string dir = std::string(root) + "/drawing_notes";
    NoteContainer c;
    auto* n = new Note(Vector2(1, 2), QORString("note"));
    n->add_arrow(new Arrow(Vector2(3, 4)));
    c.add_note(n);
    c.add_note(new Note(Vector2(5, 6), QORString("")));
    DrawRefs r(QORString("reference"));
    for (bool binary : {false, true}) {
        const std::string suffix = binary ? ".bin" : ".txt";
        const std::string notes = roundtrip::write_object(binary, &c);
        ASSERT_TRUE(roundtrip::read_object<NoteContainer>(notes).object);
        put(dir, "notes" + suffix, notes);
        const std::string ref = roundtrip::write_object(binary, &r);
        ASSERT_TRUE(roundtrip::read_object<DrawRefs>(ref).object);
        put(dir, "ref" + suffix, ref);
    }
}

TEST(FuzzSeeds, TransformIndexSeedsWrittenByTheWriter) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string dir = std::string(root) + "/drawing_xforms";
    QORStringintDict index;
    index.set(transform_key(1, 0, 0, 1), 0);
    index.set(transform_key(0, -1, 1, 0), 3);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &index);
        ASSERT_TRUE(roundtrip::read_object<QORStringintDict>(bytes).object);
        put(dir, std::string("xforms") + (binary ? ".bin" : ".txt"), bytes);
    }
}
