/*
 * Tests the EPS import from the file down to the paint it makes. The file tests write small files
 * to a temporary folder and run the importer with the scripted interpreter, which records what it
 * was fed and plays paint calls. The device tests skip files and paint scripted paths straight
 * into an EpsImportDevice, and the sink tests pass raw samples to an EpsImageSink. The last test
 * uses the language interpreter, so it creates no fake, which would take its place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "EpsImageSink.h"
#include "EpsImportDevice.h"
#include "EpsImporter.h"
#include "FakeInterpreter.h"
#include "Fill.h"
#include "Bead.h"
#include "FrameElements.h"
#include "FrameSet.h"
#include "PaintList.h"
#include "PaintTable.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "RecordingAlerts.h"
#include "Stroke.h"
#include "StrokeBead.h"
#include "TempFolder.h"

namespace {

// Writes the low byte first, the order the DOS header uses: 30 becomes 1E 00 00 00.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Magic, two words and 18 zero bytes make 30 bytes, so a section placed right after the header has
// offset 30.
std::string dos_header(uint32_t offset, uint32_t length) {
    return std::string("\xC5\xD0\xD3\xC6", 4) + le32(offset) + le32(length) + std::string(18, '\0');
}

std::vector<PaintOb*> paint_of(const PaintFrame& f) {
    std::vector<PaintOb*> all;
    f.for_each_paint([&](PaintOb* p) { all.push_back(p); });
    return all;
}

// The paint holds cargo on the curves: it goes first.
struct Drawing {
    // Members are destroyed last to first, so the table outlives the paint that points to it.
    PaintTable table;
    FrameSet curves;
    PaintFrame paint{&table};
};

}  // namespace

// Checks which bytes reach the interpreter and in what blocks. The wrapping case matters because
// 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would look like a section well inside the file.
TEST(EpsImportFiles, SectionsAndHeaders) {
    TempFolder dir;
    // Longer than two 4096-byte reads, so the file position must carry over from block to block;
    // the last read gets 1808 bytes.
    const std::string section(10000, 'p');
    // The bytes after the section make a read past its end show up in the recorded text.
    const std::string dos = dos_header(30, 10000) + section + "trailing binary";
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        std::string program;
        std::vector<size_t> blocks;
    } cases[] = {
        {"plain file runs as it is", "%!PS\n0 0 moveto\n", true, "%!PS\n0 0 moveto\n", {16}},
        {"DOS section read in place", dos, true, section, {4096, 4096, 1808}},
        {"section past the end", dos_header(30, 20000) + section, false, "", {}},
        {"offset and length wrap in 32 bits", dos_header(0xFFFFFFF0u, 0x20u) + section, false, "", {}},
        {"both at their largest", dos_header(0xFFFFFFFFu, 0xFFFFFFFFu), false, "", {}},
        {"header cut short", std::string("\xC5\xD0\xD3\xC6\x10\x00", 6), false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each case, so runs starts at 0.
        ps_fake::Interpreter ps;
        const std::string path = dir.write("in.eps", c.bytes);
        Drawing d;
        EpsImporter importer(&d.curves, &d.paint);
        const std::string error = importer.import_file(path.c_str());
        EXPECT_EQ(error.empty(), c.ok) << error;
        // A refused file must fail before the interpreter is started at all.
        EXPECT_EQ(ps.runs, c.ok ? 1 : 0);
        if (!c.ok) continue;
        EXPECT_EQ(ps.text, c.program);
        EXPECT_EQ(ps.blocks, c.blocks);
        EXPECT_TRUE(ps.restricted);
        EXPECT_EQ(ps.name, path);
        // Nothing is copied beside the file.
        EXPECT_EQ(dir.entry_count(), 1);
    }
}

// Each failure, whether from the file system or from the interpreter, must give a message that
// begins with the same text and names the path.
TEST(EpsImportFiles, ErrorsReachTheUserWithThePath) {
    TempFolder dir;
    const std::string good = dir.write("logo.eps", "%!PS\nfoo\n");
    const std::string missing = dir.file("absent.eps");
    struct Case {
        const char* what;
        bool interpreter;
        std::string path;
        std::string error;
        std::string expect_in_message;
    } cases[] = {
        {"missing file", true, missing, "", "does not exist"},
        {"interpreter error", true, good, "undefined in foo", "undefined in foo"},
        {"the language interpreter", false, good, "", "undefined; OffendingCommand: foo"},
        {"a folder", true, dir.path, "", "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake is installed only where the case asks for it. Otherwise the language
        // interpreter runs the file and itself finds that foo is undefined.
        std::unique_ptr<ps_fake::Interpreter> ps;
        if (c.interpreter) {
            ps = std::make_unique<ps_fake::Interpreter>();
            ps->error = c.error;
            // Paint before the error stays.
            ps->script = [](VectorDevice& dev) {
                ps_fake::Path p = ps_fake::square(0, 0, 10);
                ps_fake::paint(dev, false, p, ps_fake::GState{});
            };
        }
        Drawing d;
        const std::string m = eps_import_message(c.path.c_str(), d.curves, d.paint);
        // With an empty reason the message is just its fixed beginning with the path, so the full
        // message must start with it whatever the reason is.
        const std::string head = QORMessage("vector/PostscriptError", c.path.c_str(), "").text.c_str();
        EXPECT_EQ(m.compare(0, head.size(), head), 0) << m;
        EXPECT_NE(m.find(c.expect_in_message), std::string::npos) << m;
        // The script paints one square before the run reports its error, and that fill must still
        // be in the drawing.
        if (c.what == std::string("interpreter error")) {
            EXPECT_EQ(paint_of(d.paint).size(), 1u);
        }
    }
    // A clean run says nothing.
    ps_fake::Interpreter ps;
    // The fake now has no script and no error, so the result must be empty.
    Drawing d;
    EXPECT_EQ(eps_import_message(good.c_str(), d.curves, d.paint), "");
}

// An alert raised while a program runs must be answered without reaching the user's handler, and
// that handler must be current again after the run.
TEST(EpsImportFiles, AlertsDuringARunAreDeclined) {
    TempFolder dir;
    const std::string path = dir.write("a.ps", "%!\n");
    RecordingAlerts outer;
    ScopedAlertHandler scope(&outer);
    ps_fake::Interpreter ps;
    // A value that is not the expected answer, so the check below fails if the script never ran.
    int answer = 99;
    ps.script = [&](VectorDevice&) {
        answer = alert_choice3(QORMessage(nullptr), QORMessage(nullptr), QORMessage("base/OK"),
                               QORMessage("base/Cancel"));
    };
    Drawing d;
    EpsImporter importer(&d.curves, &d.paint);
    EXPECT_EQ(importer.import_file(path.c_str()), "");
    EXPECT_EQ(answer, 0);  // the second choice, "Cancel"
    EXPECT_TRUE(outer.texts.empty());
    EXPECT_EQ(current_alert_handler(), &outer);
}

// Follows one path through a fill, a stroke and a change, to show when the device builds curves
// and when it reuses them.
TEST(EpsImportDevice, PathsBecomeCurvesAndPaint) {
    Drawing d;
    EpsImportDevice dev(&d.curves, &d.paint);
    ps_fake::GState red;
    red.r = 1;
    ps_fake::Path closed = ps_fake::square(0, 0, 10);
    ps_fake::paint(dev, false, closed, red);
    ASSERT_EQ(dev.path_curves().size(), 1u);
    FrameSquidge* curve = dev.path_curves()[0];
    EXPECT_TRUE(curve->closed());
    // The closepath joins the last corner to the first without a fifth knot.
    EXPECT_EQ(curve->knot_count(), 4);
    // Straight sides meet at corners.
    EXPECT_TRUE(curve->head()->next()->corner());
    // The same path stroked: same curves, no new ones.
    ps_fake::paint(dev, true, closed, red);
    EXPECT_EQ(dev.path_curves()[0], curve);
    // The stroke must not leave a second copy of the curve in the frame set.
    EXPECT_EQ(d.curves.squidges().count(), 1);
    const auto all = paint_of(d.paint);
    ASSERT_EQ(all.size(), 2u);
    auto* f = dynamic_cast<Fill*>(all[0]);
    auto* s = dynamic_cast<Stroke*>(all[1]);
    ASSERT_TRUE(f && s);
    EXPECT_EQ(f->curve_count(), 1);
    // Fill and stroke refer to the curve itself, so they share its shape.
    EXPECT_EQ(f->curve(0), static_cast<SetSquidge*>(curve));
    EXPECT_DOUBLE_EQ(f->colour().red, 1.0);
    EXPECT_DOUBLE_EQ(f->opacity().opacity, 1.0);
    EXPECT_TRUE(s->closed());
    // A closed stroke needs one bead, since its start and end are the same place; an open one has
    // two.
    EXPECT_EQ(s->bead_count(), 1);
    // A changed path makes new curves.
    closed.changed_flag = true;
    ps_fake::paint(dev, false, closed, red);
    // The old curve still belongs to the first fill and stroke, so a new one is made, not the old
    // one altered.
    EXPECT_NE(dev.path_curves()[0], curve);
}

TEST(EpsImportDevice, SubpathsAndFillOrder) {
    Drawing d;
    EpsImportDevice dev(&d.curves, &d.paint);
    ps_fake::Path two = ps_fake::square(0, 0, 10);
    // The second subpath has no closepath, so its curve stays open though it is filled.
    two.move(20, 0).line(30, 0).curve(Vector2(35, 0), Vector2(40, 5), Vector2(40, 10));
    ps_fake::paint(dev, false, two, ps_fake::GState{});
    ASSERT_EQ(dev.path_curves().size(), 2u);
    EXPECT_FALSE(dev.path_curves()[1]->closed());
    auto* f = dynamic_cast<Fill*>(paint_of(d.paint).at(0));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->curve_count(), 2);
    EXPECT_EQ(f->curve(0), static_cast<SetSquidge*>(dev.path_curves()[1]));  // last subpath first
    // An empty path paints nothing; a lone moveto makes no curve.
    ps_fake::Path empty;
    empty.changed_flag = true;
    empty.move(1, 1);
    ps_fake::paint(dev, false, empty, ps_fake::GState{});
    // The count is still the one fill from the path above.
    EXPECT_EQ(paint_of(d.paint).size(), 1u);
}

// Checks how the graphics state becomes stroke settings. Joins 0, 1 and 2 become corners 3, 1 and
// 0, while caps keep their numbers. Each side gets half of width times scale: 4 * 0.5 / 2 is 1,
// and 1 * 3 / 2 is 1.5.
TEST(EpsImportDevice, StrokeStyleFromTheGraphicsState) {
    struct Case {
        int join, cap;
        double width;
        float scale;
        bool closed;
        int corner, beads;
        double half;
    } cases[] = {
        {0, 0, 4, 1, false, 3, 2, 2.0}, {1, 1, 4, 0.5f, true, 1, 1, 1.0},
        {2, 2, 1, 3, false, 0, 2, 1.5}, {1, 1, 0.001, 1, false, 1, 2, 0.0005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.join);
        Drawing d;
        EpsImportDevice dev(&d.curves, &d.paint);
        ps_fake::GState gs;
        gs.join = c.join;
        gs.cap = c.cap;
        gs.width = c.width;
        gs.scale = c.scale;
        gs.g = 0.5;
        ps_fake::Path p = ps_fake::square(0, 0, 10, c.closed);
        ps_fake::paint(dev, true, p, gs);
        auto* s = dynamic_cast<Stroke*>(paint_of(d.paint).at(0));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->corner(), c.corner);
        EXPECT_EQ(static_cast<int>(s->field(paint_flags::kStartCapShift)), c.cap);
        EXPECT_EQ(static_cast<int>(s->field(paint_flags::kEndCapShift)), c.cap);
        EXPECT_EQ(s->closed(), c.closed);
        ASSERT_EQ(s->bead_count(), c.beads);
        // The beads form a ring, so the walk stops when the next one is the first again, not at a
        // null.
        for (StrokeBead* b = s->first_bead(); b != nullptr; b = b->next() == s->first_bead() ? nullptr : b->next()) {
            EXPECT_NEAR(b->stored_extent().left, -c.half, 1e-9);
            EXPECT_NEAR(b->stored_extent().right, c.half, 1e-9);
            EXPECT_DOUBLE_EQ(b->colour_profile().region(0).start.green, 0.5);
        }
        if (!c.closed) {
            // The end bead sits at the end of the last segment.
            EXPECT_EQ(s->last_bead()->bead()->knot(), dev.path_curves()[0]->tail()->prev());
        }
    }
}

// With a null frame set there is nowhere to put curves, so fill and stroke must both return
// without adding paint.
TEST(EpsImportDevice, WithoutAFrameSetNothingIsMade) {
    PaintFrame paint;
    EpsImportDevice dev(nullptr, &paint);
    ps_fake::Path p = ps_fake::square(0, 0, 10);
    ps_fake::paint(dev, false, p, ps_fake::GState{});
    ps_fake::paint(dev, true, p, ps_fake::GState{});
    EXPECT_TRUE(paint_of(paint).empty());
}

// Feeds known samples and compares pixels. The first image shows that bits are read from the high
// end and that each row starts on a new byte; the second shows the CMYK conversion.
TEST(EpsImageSinks, SamplesBecomeRgbRows) {
    // A 3x2 one-bit grey image: each row starts on a byte.
    {
        EpsImageSink sink(3, 2, 1, 1, true);
        const unsigned char bytes[] = {0xA0, 0x40};  // 101..... and 010.....
        const unsigned char* planes[] = {bytes};
        sink.data(planes, 1, 2);
        ASSERT_NE(sink.pixmap(), nullptr);
        const unsigned char* px = sink.pixmap()->data();
        // A pixmap row may be longer than its 9 bytes of pixels, so rows are stepped by the
        // reported length.
        const size_t row = sink.pixmap()->bytes_per_row();
        const int want[2][3] = {{255, 0, 255}, {0, 255, 0}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(px[y * row + static_cast<size_t>(x) * 3], want[y][x]) << x << y;
    }
    // CMYK: red = 255 - min(255, cyan + black).
    {
        EpsImageSink sink(1, 1, 8, 4, true);
        // Black is added to each ink before the cut at 255: 255 - (100 + 100) is 55, 255 - (0 +
        // 100) is 155, and 200 + 100 is cut to 255, leaving 0.
        const unsigned char bytes[] = {100, 0, 200, 100};
        // One plane holds all four components interleaved, hence the plane count of 1.
        const unsigned char* planes[] = {bytes};
        sink.data(planes, 1, 4);
        const unsigned char* px = sink.pixmap()->data();
        EXPECT_EQ(px[0], 55);
        EXPECT_EQ(px[1], 155);
        EXPECT_EQ(px[2], 0);
    }
}

// Each case breaks one condition: images not kept, sizes too large, a negative width, 3 bits a
// sample, or 2 components.
TEST(EpsImageSinks, OutsideSizesAllocateNothing) {
    const unsigned char bytes[] = {1, 2, 3};
    const unsigned char* planes[] = {bytes};
    struct Case {
        int w, h, bits, spp;
        bool keep;
    } cases[] = {
        {100, 100, 8, 3, false},      {1 << 20, 1 << 20, 8, 3, true}, {0x7FFFFFFF, 0x7FFFFFFF, 8, 1, true},
        {-5, 10, 8, 1, true},         {10, 10, 3, 1, true},           {10, 10, 8, 2, true},
    };
    for (const Case& c : cases) {
        EpsImageSink sink(c.w, c.h, c.bits, c.spp, c.keep);
        // Samples may still arrive for a refused image, and the sink must drop them without making
        // a pixmap.
        sink.data(planes, 1, 3);
        EXPECT_FALSE(sink.accepted());
        EXPECT_EQ(sink.pixmap(), nullptr);
    }
    // The import's own client keeps no images.
    Drawing d;
    EpsImportDevice dev(&d.curves, &d.paint);
    auto sink = dev.begin_image(4, 4, 8, 3);
    // The cast relies on the device returning an EpsImageSink, the type that can tell whether the
    // image was accepted.
    EXPECT_FALSE(static_cast<EpsImageSink&>(*sink).accepted());
}

// The language interpreter behind the seam: a plain file and the PostScript
// section of a DOS EPS file paint into the drawing, with nothing else read.
TEST(EpsImportInterpreter, PlainAndDosEpsPaintTheirFills) {
    TempFolder dir;
    // Two fills, a triangle and a circle, so the expected paint count is 2 for both files.
    const std::string program = "%!PS-Adobe-3.0 EPSF-3.0\n1 0 0 setrgbcolor 0 0 moveto 10 0 lineto 10 10 lineto fill\n"
                                "0 0 1 setrgbcolor 20 20 5 0 360 arc fill\n";
    std::string dos = "\xc5\xd0\xd3\xc6";
    auto word = [&dos](uint32_t v) {
        for (int i = 0; i < 4; ++i) dos += char((v >> (8 * i)) & 0xff);
    };
    // The header takes 30 bytes: 4 of magic, 8 for offset and length, 16 from the four zero words
    // and 2 closing bytes.
    word(30);
    word(uint32_t(program.size()));
    for (int i = 0; i < 4; ++i) word(0);
    dos += "\xff\xff";
    dos += program;
    // The open parenthesis starts a string that never ends, so an interpreter that read past the
    // section would report an error and the empty message expected below would not come.
    dos += "garbage after the section (";
    for (const std::string& path : {dir.write("plain.eps", program), dir.write("dos.eps", dos)}) {
        SCOPED_TRACE(path);
        Drawing d;
        EXPECT_EQ(eps_import_message(path.c_str(), d.curves, d.paint), "");
        const auto all = paint_of(d.paint);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_NE(dynamic_cast<Fill*>(all[0]), nullptr);
    }
}
