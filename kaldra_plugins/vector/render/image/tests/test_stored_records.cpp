// Records kept only so that files holding them read and write again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "AlignmentData.h"
#include "CapturedStderr.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "RenderRectangle.h"
#include "StreamRoundTrip.h"
#include "TiffFileFormat.h"

namespace {

// Checks that stored alignment and render rectangle records of several layouts still read, in both
// text and binary. Each case writes a record body by hand under a given version, and read_twice()
// puts two copies in one stream, reads both and hands back the objects, the stream's error and the
// text sent to stderr. The tests then compare the fields with either the stored values or the
// defaults. Current layouts are also written back and compared.
void points(QOROStream& o, double base) {
    for (int i = 0; i < 4; ++i) o.store(Vector2(base + i, base - i));
}

// Two copies of the record read in turn: the second shows that the reading
// of the first stopped where it should.
struct TwoReads {
    std::unique_ptr<QORObject> first, second;
    std::string err;
    int error = 0;
};

TwoReads read_twice(bool binary, ClassDescriptor* d, const std::function<void(QOROStream&)>& body, int version) {
    // The record writes the hand-made body under the class's descriptor, so layouts that the class
    // itself no longer writes can be fed to its reader.
    roundtrip::Record rec(d, body);
    const std::string bytes = roundtrip::write(
        binary,
        [&](QOROStream& o) {
            o << static_cast<const QORObject*>(&rec);
            o << static_cast<const QORObject*>(&rec);
        },
        version);
    roundtrip::Reading r(bytes);
    TwoReads out;
    // Both reads run inside the capture, so a report from either copy ends up in err.
    out.err = stderr_of([&] {
        out.first.reset(r.in.read_object(d));
        out.second.reset(r.in.read_object(d));
    });
    out.error = r.in.error();
    return out;
}

TEST(AlignmentRecords, EveryLayoutReads) {
    struct Case {
        const char* what;
        int version;
        std::function<void(QOROStream&)> body;
        bool kept;  // the stored scale and points are taken
        // Empty means that nothing at all may appear on stderr.
        const char* report;
    } cases[] = {
        {"current", 161, [](QOROStream& o) { o.store(QORString("al")); o << 1 << 2.5; points(o, 7); }, true, ""},
        {"points thrown away", 25,
         [](QOROStream& o) { points(o, 7); o.store(QORString("al")); o << 1 << 9 << 4.5; }, false, ""},
        {"one more int", 12,
         [](QOROStream& o) { points(o, 7); o.store(QORString("al")); o << 1 << 9 << 4.5 << 3; }, false, ""},
        {"own format 1000", 3,
         [](QOROStream& o) { o << 1000; points(o, 7); o.store(QORString("al")); o << 1 << 9 << 4.5; }, false, ""},
        {"wrong own format", 3,
         [](QOROStream& o) { o << 999; points(o, 7); o.store(QORString("al")); o << 1 << 9 << 4.5; }, false,
         "AlignmentData::AlignmentData(QORIStream &strm) bad version nuber found\n"},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (binary ? " binary" : " text"));
            TwoReads r = read_twice(binary, AlignmentData::descriptor(), c.body, c.version);
            const std::string& err = r.err;
            auto* a = dynamic_cast<AlignmentData*>(r.first.get());
            ASSERT_NE(a, nullptr);
            // A wrong format number is reported on stderr but doesn't set the stream's error, and
            // the rest of the record is still read.
            EXPECT_EQ(r.error, 0);
            EXPECT_NE(dynamic_cast<AlignmentData*>(r.second.get()), nullptr);
            EXPECT_STREQ(a->name.c_str(), "al");
            EXPECT_TRUE(a->flag);
            // Stays at -1 in every case, although the older layouts store a 9.
            EXPECT_EQ(a->index, -1);
            // Older layouts store 4.5, which is read past and dropped, leaving the default of 1.
            EXPECT_DOUBLE_EQ(a->scale, c.kept ? 2.5 : 1.0);
            EXPECT_DOUBLE_EQ(a->source_points[0].x, c.kept ? 7 : -0.5);
            // points() with base 7 stores x values 7, 8, 9 and 10. The first two are the source
            // points and the last two the target points, so target 1 has x 10.
            EXPECT_DOUBLE_EQ(a->target_points[1].x, c.kept ? 10 : 100);
            if (*c.report != 0) {
                EXPECT_NE(err.find(c.report), std::string::npos) << err;
                EXPECT_NE(err.find("bye bye\n"), std::string::npos) << err;
            } else {
                EXPECT_EQ(err, "");
            }
            // Only the current layout can be compared this way, as the others lose their scale and
            // points on reading.
            if (c.kept) {
                // Written back as read.
                const std::string again = roundtrip::write_object(binary, a, c.version);
                roundtrip::Record rec(AlignmentData::descriptor(), c.body);
                const std::string orig = roundtrip::write_object(binary, &rec, c.version);
                EXPECT_EQ(again, orig);
            }
        }
    }
}

TEST(RenderRectangles, DefaultsAndTheCurrentLayout) {
    RenderRectangle r;
    EXPECT_DOUBLE_EQ(r.area.inq_min().x, -288);
    EXPECT_DOUBLE_EQ(r.area.inq_max().y, 216);
    EXPECT_DOUBLE_EQ(r.output_width, 576);
    EXPECT_DOUBLE_EQ(r.output_height, 432);
    EXPECT_DOUBLE_EQ(r.aspect(), 4.0 / 3.0);
    // Resolution is the output width times 72 over the area's width: 576 * 72 / 576 = 72.
    EXPECT_DOUBLE_EQ(r.resolution(), 72.0);
    ASSERT_NE(dynamic_cast<const TiffFileFormat*>(r.file_format()), nullptr);
    EXPECT_EQ(static_cast<const TiffFileFormat*>(r.file_format())->option(), 1);

    // Only the area changes, not the output size, so the aspect of 2 expected below comes from 100
    // by 50 and not from 576 by 432.
    r.area = QORRectangle(Vector2(0, 0), Vector2(100, 50));
    r.second_flag = true;
    r.second_setting = 3;
    r.set_file_format(10, 5);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<RenderRectangle>(binary, &r);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        // Format code 10 comes back as the 16-bit TIFF class, with the 5 as its option.
        auto* f = dynamic_cast<const Tiff16FileFormat*>(back.object->file_format());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->option(), 5);
        EXPECT_DOUBLE_EQ(back.object->aspect(), 2.0);
        EXPECT_DOUBLE_EQ(back.object->resolution(), 576 * 72 / 100.0);
        EXPECT_TRUE(back.object->second_flag);
        EXPECT_EQ(back.object->second_setting, 3);
    }
}

TEST(RenderRectangles, OlderLayouts) {
    auto fields = [](QOROStream& o) {
        o.store(QORRectangle(Vector2(0, 0), Vector2(200, 100)));
        // The later checks rely on these numbers: 800 over a width of 200 gives a resolution of
        // 288, the 0 clears first_flag, and the final 9 is second_setting.
        o << 2.0 << 800.0 << 400.0 << 0 << 1 << 6 << 9;
    };
    struct Case {
        const char* what;
        int version;
        std::function<void(QOROStream&)> body;
        // An option of -1 marks a format that has none to check. Records without a stored format
        // are expected to give code 0 with option 1.
        int format_code, option;
        // Set for the unknown marker: its body is the marker alone, so reading must stop there and
        // leave the defaults, or it would run into the second copy.
        bool defaults;
        const char* report;
    } cases[] = {
        {"kind and parameter", 20, [&](QOROStream& o) { fields(o); o << 10 << 5; }, 10, 5, false, ""},
        {"other kind", 20, [&](QOROStream& o) { fields(o); o << 4 << 5; }, 4, -1, false, ""},
        {"no format", 3, fields, 0, 1, false, ""},
        {"zero marker", 0, [&](QOROStream& o) { o << 0; fields(o); }, 0, 1, false, ""},
        {"unknown marker", 0, [&](QOROStream& o) { o << 7; }, 0, 1, true,
         "Unknown version number for RenderRectangle.\n"},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (binary ? " binary" : " text"));
            TwoReads r = read_twice(binary, RenderRectangle::descriptor(), c.body, c.version);
            const std::string& err = r.err;
            auto* rr = dynamic_cast<RenderRectangle*>(r.first.get());
            ASSERT_NE(rr, nullptr);
            EXPECT_EQ(r.error, 0);
            EXPECT_NE(dynamic_cast<RenderRectangle*>(r.second.get()), nullptr);
            ASSERT_NE(rr->file_format(), nullptr);
            EXPECT_EQ(rr->file_format()->format_code(), c.format_code);
            if (c.option >= 0) {
                auto* t = dynamic_cast<const TiffOptionFileFormat*>(rr->file_format());
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->option(), c.option);
            }
            EXPECT_DOUBLE_EQ(rr->aspect(), c.defaults ? 4.0 / 3.0 : 2.0);
            EXPECT_DOUBLE_EQ(rr->resolution(), c.defaults ? 72.0 : 800 * 72 / 200.0);
            // The default is true and the stored value 0, so the flag equals c.defaults in both
            // situations.
            EXPECT_EQ(rr->first_flag, c.defaults);
            EXPECT_EQ(rr->second_setting, c.defaults ? 8 : 9);
            if (*c.report != 0)
                EXPECT_NE(err.find(c.report), std::string::npos) << err;
            else
                EXPECT_EQ(err, "");
        }
    }
}

}  // namespace
