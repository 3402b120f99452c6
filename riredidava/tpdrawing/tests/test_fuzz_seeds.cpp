// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes the seeds of the
// drawing annotation readers and of whole drawings from the writers.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../tpdrawpal/layers/tests/region_writers.h"
#include "BitmapAlignment.h"
#include "ChangeManager.h"
#include "Dict.h"
#include "DrawRegInfo.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "DrawingKind.h"
#include "DrawingMemberPath.h"
#include "DrawingNotes.h"
#include "GrayscaleLayer.h"
#include "RegInfoArray.h"
#include "RunLengthRow.h"
#include "drawing_dir.h"
#include "RegToGreyPath.h"
#include "StreamRoundTrip.h"

namespace {
// Creates the folder on first use and writes in binary mode, so the seed bytes reach the disk
// without newline translation.
void put(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}
}  // namespace

TEST(FuzzSeeds, DrawingNoteSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    // The skip leaves the test at once, so a run without the variable writes no files.
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string dir = std::string(root) + "/drawing_notes";
    NoteContainer c;
    auto* n = new Note(Vector2(1, 2), QORString("note"));
    n->add_arrow(new Arrow(Vector2(3, 4)));
    c.add_note(n);
    // A note with empty text and no arrows sits beside the full one, so the seeds hold both
    // shapes.
    c.add_note(new Note(Vector2(5, 6), QORString("")));
    DrawRefs r(QORString("reference"));
    for (bool binary : {false, true}) {
        const std::string suffix = binary ? ".bin" : ".txt";
        const std::string notes = roundtrip::write_object(binary, &c);
        // Each seed is read back before it is written. Bytes the reader rejects end the test here
        // and never reach the corpus.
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
    // The identity transform is stored under 0 and a quarter turn under 3, so the index holds two
    // different keys.
    index.set(transform_key(1, 0, 0, 1), 0);
    index.set(transform_key(0, -1, 1, 0), 3);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &index);
        ASSERT_TRUE(roundtrip::read_object<QORStringintDict>(bytes).object);
        put(dir, std::string("xforms") + (binary ? ".bin" : ".txt"), bytes);
    }
}

namespace {
// A record of the whole-drawing target: the member's number, its 16-bit
// length, its bytes.
std::string record(int member, const std::string& bytes) {
    // The length goes low byte first: 300 bytes (0x012c) give the member number, then 0x2c, 0x01
    // and the bytes. Two bytes hold at most 65535, so a longer member would not fit its record.
    std::string r(1, static_cast<char>(member));
    r += static_cast<char>(bytes.size() & 0xff);
    r += static_cast<char>((bytes.size() >> 8) & 0xff);
    return r + bytes;
}

std::string file_bytes(const std::string& path) {
    // A file that cannot be opened yields an empty string, which then becomes a record of length
    // zero.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(FuzzSeeds, WholeDrawingSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string dir = std::string(root) + "/drawing_members";
    // The member numbers of the target, in its order.
    const char* const members[] = {".inf", ".fil", ".lin", ".gra", ".rgi", ".reg", ".cmm", ".mkp", ".ref", ".xforms"};

    test_dirs::Drawing d("S");
    // Six pixels, matching the width 6 passed to both layers below. The four rows are built from
    // the same data.
    std::vector<unsigned char> row = {10, 10, 255, 40, 50, 50};
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    for (int y = 0; y < 4; ++y) rows.push_back(std::make_unique<RunLengthRow>(row.data(), 6, 1));
    const GrayscaleLayer grey(6, 4, std::move(rows));
    using region_writers::region_layer;
    // Four rows to match the grey layer. The first numbers of each row's pairs add up to the
    // width: 3 + 3 or a single 6.
    auto regions = region_layer(6, {{{3, 0}, {3, 1}}, {{3, 0}, {3, 1}}, {{6, 0}}, {{6, 1}}}, {{0, 0x105}, {1, 6}});
    const BitmapAlignment a(100, Vector2(1, 2), "seed", 0, 0, 0);
    std::unique_ptr<Drawing> made(create_drawing(new QORFileReference(d.path), a, grey, {regions.get()}));
    made->inq_notes_creating()->add_note(new Note(Vector2(1, 2), QORString("seed")));
    // The save has to come before the records are built, because file_bytes reads the members back
    // from disk.
    ASSERT_TRUE(made->save());

    RegInfoArray links;
    links.add_entry(QORFileReference(QORString("/x/B.drw")), true, Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1), nullptr, -1);
    DrawRegInfo old_links;
    old_links.append(std::make_unique<DrawRegInfoElem>(QORString("/x/L/N.gra"), true, Matrix33(), nullptr));
    QORStringintDict index;
    index.set(transform_key(0, -1, 1, 0), 1);
    DrawRefs refs(QORString("sheet 3"));

    std::string whole;
    // A record's number is the position in members: .inf to .gra are 0 to 3, .cmm is 6, .mkp is 7
    // and .ref is 8. Numbers 4, 5 and 9 are left out here and added only to the link seeds below.
    for (int i = 0; i < 4; ++i) whole += record(i, file_bytes(drawing_member_path(d.path, members[i]).c_str()));
    whole += record(6, file_bytes(drawing_member_path(d.path, ".cmm").c_str()));
    whole += record(7, file_bytes(drawing_member_path(d.path, ".mkp").c_str()));
    whole += record(8, roundtrip::write_object(true, &refs));
    put(dir, "whole.bin", whole);
    // Builds on the whole drawing and adds .rgi in binary form and .xforms in text form, so one
    // seed mixes the two codecs.
    put(dir, "links.bin", whole + record(4, roundtrip::write_object(true, &links)) +
                              record(9, roundtrip::write_object(false, &index)));
    // Carries .reg in place of .rgi and .xforms, which leads the target to the other form of
    // links.
    put(dir, "old_links.bin", whole + record(5, roundtrip::write_object(true, &old_links)));
    put(dir, "empty.bin", "");
}
