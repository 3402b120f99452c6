// Fonts and text: font dictionaries and their operators, the text operators
// over Type 3 and Type 1 glyphs, the Type 1 charstring commands and their
// faults, findfont's question, and the font file tables and conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "PSFontFiles.h"
#include "PSFontFixtures.h"
#include "PSInterpreter.h"
#include "QORMessage.h"
#include "Settings.h"

using namespace ps_font_fixtures;

namespace font_cases {

// A Type 3 font whose glyphs are boxes 500 wide (code 98: 700), defined as /T3.
const char* const kType3 =
    "/T3 8 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def\n"
    "/Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for\n"
    "/BuildChar {exch pop 98 eq {700} {500} ifelse 0 setcharwidth 0 0 moveto 100 0 rlineto 0 100 rlineto fill} def\n"
    "end definefont pop\n";

std::string run(const std::string& program) { return ps_run_captured(program, false); }

// The start of an invalidfont report. Each use adds the name of the operator that failed and the
// closing bracket.
const std::string kInvalidFont = "%%[ Error: invalidfont; OffendingCommand: ";

// The definefont cases vary one requirement at a time: an Encoding of 255 entries, no FontBBox, a
// FontType of 42 and integers in Encoding are refused. An Encoding of 256 entries whose last slot
// was never filled is accepted. Programs that use /T3 define it themselves through kType3, so they
// don't depend on an earlier case.
TEST(PSFontOperators, DictionariesScalingAndTextOperators) {
    struct Case {
        // Outputs run together, since = writes no line break, and currentpoint prints y before x.
        // At size 10, a is 5 wide and b is 7, so showing (ab) prints 0 and 12. ashow adds 1 2
        // after each glyph: (aa) ends at x 12, y 4. widthshow adds 3 for each code 98, so (abab)
        // gives 24 + 6 = 30. awidthshow on (ab) gives 12 + 3 + 2 = 17.
        std::string program, expected;
    } cases[] = {
        // definefont's checks.
        {"/X 8 dict dup begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def /Encoding 255 array def "
         "0 1 254 {Encoding exch /a put} for /FontBBox [0 0 1 1] def /BuildChar {} def end definefont",
         kInvalidFont + "definefont ]%%\n"},
        {"/X 8 dict dup begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def /Encoding 256 array def "
         "/BuildChar {} def end definefont",
         kInvalidFont + "definefont ]%%\n"},
        {"/X 5 dict dup begin /FontType 42 def /FontMatrix [1 0 0 1 0 0] def /Encoding 256 array def "
         "0 1 255 {Encoding exch /a put} for /FontBBox [0 0 1 1] def end definefont",
         kInvalidFont + "definefont ]%%\n"},
        {std::string(kType3) + "/T3 findfont /FID get type =", "fonttype"},
        {"/X 8 dict dup begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def /Encoding 256 array def "
         "0 1 254 {Encoding exch /a put} for /FontBBox [0 0 1 1] def /BuildChar {} def end definefont pop (ok) =",
         "ok"},
        {"/X 8 dict dup begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def /Encoding 256 array def "
         "0 1 255 {Encoding exch 1 put} for /FontBBox [0 0 1 1] def /BuildChar {} def end definefont",
         kInvalidFont + "definefont ]%%\n"},
        // Every scalefont makes a new dictionary; FontDirectory keeps the unscaled one.
        {std::string(kType3) + "/T3 findfont dup 12 scalefont exch 12 scalefont eq = "
                               "FontDirectory /T3 get /FontMatrix get 0 get =",
         "false0.001"},
        {std::string(kType3) + "/T3 findfont [2 0 0 2 0 0] makefont /FontMatrix get 0 get =", "0.002"},
        {std::string(kType3) + "/T3 findfont (x) makefont", "%%[ Error: typecheck; OffendingCommand: makefont ]%%\n"},
        {"1 dict setfont", kInvalidFont + "setfont ]%%\n"},
        {"initgraphics currentfont", kInvalidFont + "currentfont ]%%\n"},
        // show advances by each width; text operators need a font and a point.
        {std::string(kType3) + "/T3 findfont 10 scalefont setfont 0 0 moveto (ab) show currentpoint = =", "012"},
        {std::string(kType3) + "/T3 findfont 10 scalefont setfont 0 0 moveto 1 2 (aa) ashow currentpoint = =",
         "412"},
        {std::string(kType3) + "/T3 findfont 10 scalefont setfont 0 0 moveto 3 0 98 (abab) widthshow currentpoint pop =",
         "30"},
        {std::string(kType3) + "/T3 findfont 10 scalefont setfont 0 0 moveto 3 0 98 1 0 (ab) awidthshow currentpoint pop =",
         "17"},
        {std::string(kType3) + "/T3 findfont 10 scalefont setfont 0 0 moveto 0 0 256 (a) widthshow",
         "%%[ Error: rangecheck; OffendingCommand: widthshow ]%%\n"},
        {std::string(kType3) + "/T3 findfont setfont newpath (a) show",
         "%%[ Error: nocurrentpoint; OffendingCommand: show ]%%\n"},
        {std::string(kType3) + "/T3 findfont setfont initgraphics 0 0 moveto (a) show", kInvalidFont + "show ]%%\n"},
        // kshow runs its procedure between characters only.
        {std::string(kType3) + "/T3 findfont setfont 0 0 moveto {exch = =} (abc) kshow", "97989899"},
        {std::string(kType3) + "/T3 findfont setfont 0 0 moveto {(never) =} (a) kshow (done) =", "done"},
        {std::string(kType3) + "/T3 findfont setfont 0 0 moveto {stop} (ab) kshow", ""},
        // stringwidth leaves the path as it was.
        {std::string(kType3) + "/T3 findfont 10 scalefont setfont 0 0 moveto 5 5 lineto (ab) stringwidth = = "
                               "{(M) print} {(L) print} {} {} pathforall currentpoint = =",
         "012ML55"},
        {std::string(kType3) + "/T3 findfont 10 scalefont setfont newpath (a) stringwidth = =", "05"},
        {"cachestatus 7 {=} repeat", "12502399233619919836000094084"},
        {"1 0 setcharwidth", "%%[ Error: undefined; OffendingCommand: setcharwidth ]%%\n"},
        {"1 0 0 0 1 1 setcachedevice", "%%[ Error: undefined; OffendingCommand: setcachedevice ]%%\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.program), c.expected) << c.program;
}

TEST(PSFontOperators, ShowFillsOncePerGlyphAndCharpathPaintsNothing) {
    // The device is declared before the scope that installs it, so it is destroyed after the scope
    // has ended. The tests below that paint keep the same order.
    RecordingDevice device;
    DeviceScope scope(device);
    EXPECT_EQ(run(std::string(kType3) + "/T3 findfont 10 scalefont setfont 0 0 moveto (ab) show"), "");
    ASSERT_EQ(device.paints.size(), 2u);
    EXPECT_FLOAT_EQ(device.paints[1].elements[0].p[0], 5);  // the second glyph starts one width on
    // Emptied so that the checks that follow see only the paints of their own runs.
    device.paints.clear();
    EXPECT_EQ(run(std::string(kType3) + "/T3 findfont 10 scalefont setfont newpath 0 0 moveto (a) false charpath "
                                        "0 {pop pop 1 add} {pop pop 1 add} {6 {pop} repeat 1 add} {1 add} pathforall ="),
              "5");  // the origin, the glyph's moveto and two lines (painted), the next origin
    EXPECT_TRUE(device.paints.empty());
    EXPECT_EQ(run(std::string(kType3) + "/T3 findfont 10 scalefont setfont (ab) stringwidth pop pop"), "");
    EXPECT_TRUE(device.paints.empty());
    // A glyph procedure that measures text itself leaves the outer measure unpainted.
    const std::string measuring =
        std::string(kType3) +
        "/M 8 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1 1] def "
        "/Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for /BuildChar {pop pop 500 0 setcharwidth "
        "gsave FONT setfont (x) stringwidth pop pop grestore 0 0 moveto 9 9 lineto fill} def end definefont pop "
        "/M findfont 10 scalefont setfont (abc) stringwidth pop =";
    // Puts the program text that finds a font in place of the capital FONT inside the glyph
    // procedure of /M. The search is case-sensitive, so keys such as /FontType don't match. The
    // placeholder must be present, because replace throws when find returns npos.
    auto with_font = [&](const char* font) {
        std::string p = measuring;
        p.replace(p.find("FONT"), 4, font);
        return p;
    };
    // Three glyphs of width 500 at size 10 give 15. The width that the glyph procedure measures
    // with /T3 must not be added to this sum or replace it.
    EXPECT_EQ(run(with_font("/T3 findfont")), "15");
    // Measuring with its own font recurses until the graphics states run out.
    EXPECT_EQ(run(with_font("/M findfont")), "%%[ Error: limitcheck; OffendingCommand: gsave ]%%\n");
    EXPECT_TRUE(device.paints.empty());
}

// Type 1 charstrings, each glyph shown at size 1000 so that glyph units are user units.
struct Type1Case {
    // Names the case in a failure message, since all cases share the same checks.
    const char* what;
    // The charstring of the font's one encoded glyph, a, at code 97.
    std::vector<Op> glyph;
    // The subroutines that callsubr reaches by their index in this list.
    std::vector<std::vector<Op>> subrs;
    std::string error;  // the run's report
    std::string tags;   // the tags of the one fill, or empty for no fill
};

// Builds a complete program: the font definition, then one show of a at the origin. A fault in the
// charstring therefore comes back as a report that names show, not definefont.
std::string show_program(const std::vector<Op>& glyph, const std::vector<std::vector<Op>>& subrs) {
    return type1_font("T1", {{"a", 97, glyph}}, subrs) +
           "/T1 findfont 1000 scalefont setfont 0 0 moveto (a) show";
}

TEST(Type1Charstrings, CommandsGiveTheirPaths) {
    // Three lines and a closepath draw the square, so its tags are MLLLZ. The fourth side comes
    // from closepath alone.
    const std::vector<Op> box = {n(0), n(500), op(HSBW), n(100), n(0), op(RMOVETO), n(100), n(0), op(RLINETO),
                                 n(0), n(100), op(RLINETO), n(-100), n(0), op(RLINETO), op(CLOSEPATH), op(ENDCHAR)};
    // The standard flex: start, the reference point and six points, the end.
    std::vector<Op> flex = {n(0), n(500), op(HSBW), n(0), n(0), op(RMOVETO), n(0), n(1), op(CALLSUBR)};
    // Each of the seven moves is followed by a call of subroutine 2, which records the point
    // instead of starting a new subpath. The first is the reference point. The other six are the
    // control and end points of two curves, hence CC in the expected tags.
    for (int i = 0; i < 7; ++i) {
        flex.insert(flex.end(), {n(10), n(i == 0 ? 0 : 5), op(RMOVETO), n(2), op(CALLSUBR)});
    }
    // Of the four numbers, 0 is the subroutine to call. The 50, 70 and 20 stay on the stack as the
    // three arguments that subroutine 0 hands to callothersubr.
    flex.insert(flex.end(), {n(50), n(70), n(20), n(0), op(CALLSUBR), n(0), n(100), op(RLINETO), op(CLOSEPATH),
                             op(ENDCHAR)});
    // The index in this list is the subroutine number. Before callothersubr come the argument
    // count and the number of the other subroutine: 3 0 ends the flex, 0 1 starts it and 0 2 adds
    // a point. After the end, two pops bring back the coordinates for setcurrentpoint.
    const std::vector<std::vector<Op>> flex_subrs = {
        {n(3), n(0), esc(CALLOTHERSUBR), esc(POP), esc(POP), esc(SETCURRENTPOINT), op(RETURN)},
        {n(0), n(1), esc(CALLOTHERSUBR), op(RETURN)},
        {n(0), n(2), esc(CALLOTHERSUBR), op(RETURN)}};
    // hsbw clears the operand stack, so the 25 numbers that follow are one more than the 24 it may
    // hold.
    std::vector<Op> too_many = {n(0), n(500), op(HSBW)};
    for (int i = 0; i < 25; ++i) too_many.push_back(n(1));
    // All the faulty charstrings share this one report, so a failing case has to be told apart by
    // its what text.
    const std::string bad = kInvalidFont + "show ]%%\n";
    // The subroutine that calls itself must end in a report and not exhaust the native stack. The
    // two cut-short cases end inside an encoded item: 255 opens a five-byte number but one byte
    // follows, and 12 opens a two-byte command but none does. The seac case still paints once,
    // with nothing but the moveto in its path.
    const Type1Case cases[] = {
        {"box", box, {}, "", "MLLLZ"},
        {"seac draws nothing",
         {n(0), n(500), op(HSBW), n(0), n(0), n(0), n(65), n(66), esc(SEAC), op(ENDCHAR)}, {}, "", "M"},
        {"flex", flex, flex_subrs, "", "MCCLZ"},
        {"more than 24 operands", too_many, {}, bad, ""},
        {"callsubr out of range", {n(0), n(500), op(HSBW), n(7), op(CALLSUBR), op(ENDCHAR)}, {{op(RETURN)}}, bad, ""},
        {"callsubr without Subrs", {n(0), op(CALLSUBR)}, {}, bad, ""},
        {"pop on an empty stack", {n(0), n(500), op(HSBW), esc(POP), op(ENDCHAR)}, {}, bad, ""},
        {"endless recursion", {n(0), op(CALLSUBR)}, {{n(0), op(CALLSUBR)}}, bad, ""},
        {"a command without its operands", {op(RLINETO)}, {}, bad, ""},
        {"a number cut short", {n(0), n(500), op(HSBW), raw(255), raw(1)}, {}, bad, ""},
        {"an escape cut short", {n(0), n(500), op(HSBW), raw(12)}, {}, bad, ""},
        {"flex end without a start", {n(0), n(500), op(HSBW), n(1), n(2), n(3), n(3), n(0), esc(CALLOTHERSUBR)}, {},
         bad, ""},
    };
    for (const Type1Case& c : cases) {
        // A new device for each case, so that the paint count starts from zero.
        RecordingDevice device;
        DeviceScope scope(device);
        const std::string out = run(show_program(c.glyph, c.subrs));
        EXPECT_EQ(out, c.error) << c.what;
        if (c.tags.empty()) {
            EXPECT_TRUE(device.paints.empty()) << c.what;
        } else {
            // An assertion and not an expectation, because tags(0) needs a recorded paint to read.
            ASSERT_EQ(device.paints.size(), 1u) << c.what;
            EXPECT_EQ(device.tags(0), c.tags) << c.what;
        }
    }
}

TEST(Type1Charstrings, ClosepathKeepsThePointAndDivByZeroIsZero) {
    RecordingDevice device;
    DeviceScope scope(device);
    // After closepath the next segment starts where the last one ended.
    const std::vector<Op> glyph = {n(0), n(500), op(HSBW), n(100), n(0), op(RMOVETO), n(100), n(0), op(RLINETO),
                                   n(0), n(100), op(RLINETO), op(CLOSEPATH), n(50), n(50), op(RLINETO),
                                   // 10 0 div is 0: the line goes straight up.
                                   n(10), n(0), esc(DIV), n(30), op(RLINETO), op(ENDCHAR)};
    EXPECT_EQ(run(show_program(glyph, {})), "");
    ASSERT_EQ(device.paints.size(), 1u);
    EXPECT_EQ(device.tags(0), "MLLZMLL");
    // The path runs M 100 0, L 200 0, L 200 100, Z, then M 200 100, L 250 150, L 250 180.
    // PostScript's own closepath would move the current point back to 100 0. A charstring keeps it
    // at 200 100, so a moveto has to be inserted there before the next line, as element 4.
    const std::vector<PSPathElement>& e = device.paints[0].elements;
    EXPECT_FLOAT_EQ(e[0].p[0], 100);  // hsbw's side bearing 0, then rmoveto
    EXPECT_FLOAT_EQ(e[4].p[0], 200);
    EXPECT_FLOAT_EQ(e[4].p[1], 100);
    EXPECT_FLOAT_EQ(e[5].p[0], 250);
    EXPECT_FLOAT_EQ(e[5].p[1], 150);
    EXPECT_FLOAT_EQ(e[6].p[0], 250);
    EXPECT_FLOAT_EQ(e[6].p[1], 180);
}

TEST(Type1Charstrings, PaintTypeTwoStrokesWithTheStrokeWidth) {
    RecordingDevice device;
    DeviceScope scope(device);
    const std::vector<Op> glyph = {n(0), n(500), op(HSBW), n(0), n(0), op(RMOVETO), n(100), n(0), op(RLINETO),
                                   op(ENDCHAR)};
    // The last argument, 2, is the font's PaintType. The advance still comes from hsbw, so the
    // point ends at 500 although the glyph is stroked.
    EXPECT_EQ(run(type1_font("T1S", {{"a", 97, glyph}}, {}, 2) +
                  "/T1S findfont 1000 scalefont setfont 0 0 moveto (a) show currentpoint pop ="),
              "500");
    ASSERT_EQ(device.paints.size(), 1u);
    EXPECT_TRUE(device.paints[0].stroke);
}

// Answers every question with the first choice (or the second) and keeps the texts.
struct Answerer : AlertHandler {
    // The value returned when a choice is offered: 1 takes the first choice and 0 the second.
    int answer = 1;
    std::vector<std::string> texts;
    int show(const QORMessage* m, const QORMessage*, const QORMessage* first, const QORMessage*,
             const QORMessage*) override {
        // A null message is kept as an empty string, so the size of texts equals the number of
        // calls.
        texts.push_back(m ? m->text.c_str() : "");
        // Without a first choice the call is a plain report, and the answer set by the test plays
        // no part in it.
        return first ? answer : 1;
    }
};

class PSFontFiles : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to a path that
    // starts with an empty folder name.
    void SetUp() override { ASSERT_FALSE(folder.empty()); }
    void write(const std::string& leaf, const std::string& bytes) { fonts.write(leaf, bytes); }
    FontFolder fonts;
    // A second name for the path inside fonts, not a copy, so it is declared after the member it
    // refers to.
    const std::string& folder = fonts.path;
};

// Builds one PFB segment: the marker byte 0x80, the type, the length in four bytes with the lowest
// first, then the data. A length of 300 is written as 2C 01 00 00. Type 1 holds text, type 2
// binary data, and type 3 ends the file.
std::string segment(int type, const std::string& bytes) {
    std::string h = {char(0x80), char(type)};
    const uint32_t n = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i) h += char(n >> (8 * i));
    return h + bytes;
}

// Binary mode keeps each carriage return as it is, which the comparisons below rely on. A file
// that can't be opened gives an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The two padded files test the end of the bytes searched. In c.pfa the def after the name ends at
// byte 4096, and f.pfa stops at byte 4095 straight after its name. Neither gets an entry, and both
// are logged as bad. The capital .PFB ending is accepted, while .txt is passed over. When two
// files have the same font name, the path of d2.pfa is the one kept.
TEST_F(PSFontFiles, TablesTakeNamesFromTheFirstBytes) {
    write("a.pfa", "%!\n/FontName /Alpha def\n");
    write("b.PFB", segment(1, "%!\n/FontName /Beta def\n") + segment(3, ""));
    write("c.pfa", std::string(4077, ' ') + "/FontName /Late def\n");
    write("d1.pfa", "/FontName /Twice def\n");
    write("d2.pfa", "/FontName /Twice def\n");
    write("e.txt", "/FontName /Other def\n");
    write("f.pfa", std::string(4080, ' ') + "/FontName /Long");
    std::string log;
    // The files must be in place before the table is asked for, since the complaints about them
    // are caught during that call. The redirection ends straight after it because log is a local
    // string.
    ps_log_redirect(&log);
    QORStringQORStringDict& table = ps_type1_font_table();
    ps_log_redirect(nullptr);
    // Turns a name that isn't in the table into an empty string, so the checks need not
    // dereference a null entry.
    auto path_of = [&](const char* name) {
        auto* e = table.find(QORString(name));
        return e ? std::string(e->value.c_str()) : std::string();
    };
    EXPECT_EQ(path_of("Alpha"), folder + "/a.pfa");
    EXPECT_EQ(path_of("Beta"), folder + "/b.PFB");
    EXPECT_EQ(path_of("Late"), "");
    EXPECT_EQ(path_of("Twice"), folder + "/d2.pfa");
    EXPECT_EQ(path_of("Other"), "");
    EXPECT_NE(log.find("BAD FONT at " + folder + "/c.pfa\n"), std::string::npos) << log;
    EXPECT_NE(log.find("BAD FONT at " + folder + "/f.pfa\n"), std::string::npos) << log;
}

TEST_F(PSFontFiles, PfbSegmentsBecomeText) {
    std::string binary;
    // From i = 37 on the product passes 255 and wraps: 37 * 7 = 259 is stored as 3. The expected
    // text below masks with 255 to match.
    for (int i = 0; i < 40; ++i) binary += char(i * 7);
    write("x.pfb", segment(1, "%!PS text\r\n") + segment(2, binary) + segment(1, "tail") + segment(3, "") + "junk");
    // The font name becomes a file name, so its slashes are dropped and the part after the last
    // dot is replaced by .pfa. Some/../Font.Name gives Some..Font.pfa, which stays inside the
    // cache folder.
    const std::string out = pfb_to_pfa("Some/../Font.Name", folder + "/x.pfb");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out, ps_font_cache_folder() + "/Some..Font.pfa");
    std::string expected = "%!PS text\r\n";
    char two[3];
    // Binary data becomes lower-case hex with a carriage return after each 32 bytes. Only the
    // first 32 of these 40 fill a line, so the text segment tail follows the last digit directly.
    // The junk after the end segment must not appear.
    for (int i = 0; i < 40; ++i) {
        std::snprintf(two, sizeof two, "%02x", (i * 7) & 255);
        expected += two;
        if (i == 31) expected += '\r';
    }
    expected += "tail";
    EXPECT_EQ(read_all(out), expected);
    struct stat st;
    ASSERT_EQ(stat(ps_font_cache_folder().c_str(), &st), 0);
    // The mask removes the file type bits. What remains must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Input that ends before its end segment, and a name with nothing usable, write nothing.
    write("cut.pfb", segment(1, "%!") + segment(2, binary).substr(0, 20));
    // The cut file keeps the 6 header bytes and 14 data bytes of a segment that announces 40. The
    // check after this one makes sure that no partly written Cut.pfa is left behind.
    EXPECT_EQ(pfb_to_pfa("Cut", folder + "/cut.pfb"), "");
    EXPECT_FALSE(access((ps_font_cache_folder() + "/Cut.pfa").c_str(), F_OK) == 0);
    EXPECT_EQ(pfb_to_pfa("/", folder + "/x.pfb"), "");
    EXPECT_EQ(pfb_to_pfa("..", folder + "/x.pfb"), "");
}

// A machine font made into a PFB by t1binary: ours and t1ascii's text forms
// differ in their line breaks alone, and the PFB shows as the font it is.
TEST_F(PSFontFiles, PfbToPfaMatchesT1ascii) {
    const std::string font = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    if (access(font.c_str(), R_OK) != 0) GTEST_SKIP() << "fonts-urw-base35 is not installed";
    const std::string pfb = folder + "/sans.pfb", ref = folder + "/ref.pfa";
    // The PFB is converted back by t1ascii to give the reference, so both results come from the
    // same input file. A missing tool makes the shell command return non-zero, and the test is
    // skipped.
    if (std::system(("t1ascii " + font + " | t1binary > " + pfb + " 2>/dev/null && t1ascii " + pfb + " > " + ref +
                     " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "t1utils is not installed";
    const std::string ours = pfb_to_pfa("NimbusSans-Regular", pfb);
    ASSERT_FALSE(ours.empty());
    // Removes carriage returns and line feeds, so that two files broken into lines at different
    // places compare equal.
    auto unbroken = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
        return s;
    };
    EXPECT_EQ(unbroken(read_all(ours)), unbroken(read_all(ref)));
    // Two empty files would also compare equal, so the size shows that the font data was really
    // there.
    EXPECT_GT(read_all(ours).size(), 200000u);
    // Found by its name and run from the converted file, without a complaint.
    Answerer answers;
    ScopedAlertHandler handler(&answers);
    RecordingDevice device;
    DeviceScope scope(device);
    // Helvetica is found under the name of its substitute, which prints first. H and i are 722 and
    // 222 units wide, so at size 10 the point ends at 9.44.
    EXPECT_EQ(run("/Helvetica findfont /FontName get = /NimbusSans-Regular findfont 10 scalefont setfont "
                  "0 0 moveto (Hi) show currentpoint pop ="),
              "NimbusSans-Regular9.44");
    EXPECT_EQ(device.paints.size(), 2u);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
    auto* e = ps_type1_font_table().find(QORString("NimbusSans-Regular"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->value.c_str()), ps_font_cache_folder() + "/NimbusSans-Regular.pfa");
}

// The tiny Type 1 font as a font file: clear text, then its private part
// under eexec, then the zeros and cleartomark after it.
std::string font_file(const std::string& name, bool binary_eexec) {
    // The glyph is 600 wide, unlike the 500 of the charstring tests, so (aa) at size 10 ends at
    // 12.
    const std::vector<Op> box = {n(0), n(600), op(HSBW), n(0), n(0), op(RMOVETO), n(100), n(0), op(RLINETO),
                                 n(0), n(100), op(RLINETO), op(CLOSEPATH), op(ENDCHAR)};
    // The font name stands in clear text near the start, where the font table looks for it. The
    // encrypted part can't supply it.
    std::string head = "%!FontType1-1.0: " + name + "\n/FontName /" + name + " def\n";
    const std::string body = type1_font(name, {{"a", 97, box}}, {});
    // eexec throws away the first four bytes it decrypts, so four spaces stand in front of the
    // real program. The mark is there for the cleartomark after the zeros, and closefile ends the
    // encrypted part.
    const std::string priv = "    " + body + "mark currentfile closefile\n";
    std::vector<uint8_t> plain(priv.begin(), priv.end());
    // 55665 is the starting key that the Type 1 format sets for eexec; charstrings use a different
    // one.
    const std::vector<uint8_t> enc = encrypt(plain, 55665);
    std::string cipher(enc.begin(), enc.end());
    // Skips the one character that hex() puts before the digits and takes two digits for each
    // byte, leaving out whatever follows them.
    if (!binary_eexec) cipher = hex(enc).substr(1, enc.size() * 2);
    return head + "currentfile eexec\n" + cipher + "\n" + std::string(64, '0') + "\ncleartomark\n";
}

// The same font is run as hex, as binary and as a PFB. Each run prints 0 for the empty stack, the
// font's name, 1 for the stack that now holds only the font, and 12 for two glyphs of 6. A mark
// left behind would raise the second count.
TEST_F(PSFontFiles, FindfontRunsFontFilesAndAsksForMissingOnes) {
    write("fix.pfa", font_file("FixHex", false));
    write("fix.t1", font_file("FixBin", true));
    const std::string text = font_file("FixPfb", true);
    // The 18 is the length of the searched text with its line feed, so the first segment ends just
    // before the cipher bytes. The second stops at the line feed before the zeros, which goes to
    // the third.
    const size_t cut = text.find("currentfile eexec\n") + 18, end = text.find("\n" + std::string(64, '0'));
    write("fix.pfb", segment(1, text.substr(0, cut)) + segment(2, text.substr(cut, end - cut)) +
                         segment(1, text.substr(end)) + segment(3, ""));
    // The name can be read, so the file gets into the table, but its definefont is given an empty
    // dictionary and fails when the file is run.
    write("broken.pfa", "/FontName /Broken def\n/Broken 1 dict definefont\n");
    Answerer answers;
    ScopedAlertHandler handler(&answers);
    // The cleartomark after the encrypted part runs: the mark is gone.
    for (const char* name : {"FixHex", "FixBin", "FixPfb"})
        EXPECT_EQ(run(std::string("count = /") + name + " findfont dup /FontName get = count = 10 scalefont setfont "
                      "0 0 moveto (aa) show currentpoint pop ="),
                  std::string("0") + name + "112")
            << name;
    // The table entry now leads to the converted text file in the cache, not to fix.pfb in the
    // test folder.
    auto* e = ps_type1_font_table().find(QORString("FixPfb"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->value.c_str()), ps_font_cache_folder() + "/FixPfb.pfa");
    EXPECT_TRUE(answers.texts.empty());
    // A file whose run fails is reported with its path, and the search goes on.
    answers.answer = 0;
    // Two messages are expected: first the report on the file that failed, then the question about
    // the missing font. The answer 0 declines the substitute, so findfont ends in invalidfont.
    EXPECT_EQ(run("/Broken findfont"), kInvalidFont + "findfont ]%%\n");
    ASSERT_EQ(answers.texts.size(), 2u);
    EXPECT_NE(answers.texts[0].find(folder + "/broken.pfa"), std::string::npos) << answers.texts[0];
    EXPECT_NE(answers.texts[1].find("Broken"), std::string::npos) << answers.texts[1];
    // Courier chosen for a missing font: it is found, or invalidfont without a second question.
    answers.texts.clear();
    answers.answer = 1;
    // Whether a Courier is present depends on the fonts installed on the machine, so the expected
    // result is chosen from the table. The number of questions must be one either way.
    const bool has_courier = ps_type1_font_table().find(QORString("NimbusMonoPS-Regular")) != nullptr;
    EXPECT_EQ(run("/NoSuchFont findfont /FontName get ="),
              has_courier ? std::string("NimbusMonoPS-Regular") : kInvalidFont + "findfont ]%%\n");
    EXPECT_EQ(answers.texts.size(), 1u);
    // Without any Courier the substitution ends in invalidfont, asking once.
    answers.texts.clear();
    // An empty .fontalias dictionary leaves the chosen substitute without a font to stand for it.
    // The single question shows that the failed substitute is not itself asked about.
    EXPECT_EQ(run("/.fontalias 0 dict def /NoSuchFont findfont"), kInvalidFont + "findfont ]%%\n");
    EXPECT_EQ(answers.texts.size(), 1u);
}

// A copy of a TrueType file with the Windows name records' platform, encoding
// and language replaced (all records' with `all`), the others moved to the
// ISO platform, which is never read.
std::string renamed_records(const std::string& ttf, int platform, int encoding, int language, bool all = false) {
    std::string f = ttf;
    // The file stores numbers with the high byte first. The casts to uint8_t are needed because a
    // plain char may be signed, and a byte of 0x80 or more would then spoil the sum.
    auto u16 = [&](size_t at) { return (uint8_t(f[at]) << 8) | uint8_t(f[at + 1]); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2)); };
    auto put16 = [&](size_t at, int v) {
        f[at] = char(v >> 8);
        f[at + 1] = char(v);
    };
    const int tables = u16(4);
    // The table directory starts at byte 12 with 16 bytes for each entry: a four-letter tag, and
    // at offset 8 the position of the table in the file.
    for (int t = 0; t < tables; ++t) {
        const size_t rec = 12 + 16 * size_t(t);
        if (f.compare(rec, 4, "name") != 0) continue;
        const size_t name = u32(rec + 8);
        // The name table has its record count at offset 2 and its first record at offset 6. Each
        // record takes 12 bytes and begins with platform, encoding and language, two bytes each.
        // Only these are overwritten, so lengths and string positions stay valid.
        const int count = u16(name + 2);
        for (int i = 0; i < count; ++i) {
            const size_t r = name + 6 + 12 * size_t(i);
            // Platform 3 is Windows. The other records are moved out of the way, so the name can
            // come only from the changed ones and not from an untouched Macintosh or Unicode
            // record.
            if (!all && u16(r) != 3) {
                put16(r, 2);
                continue;
            }
            put16(r, platform);
            put16(r + 2, encoding);
            put16(r + 4, language);
        }
    }
    return f;
}

TEST_F(PSFontFiles, TrueTypeNamesFromTheNameTable) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (access(dejavu.c_str(), R_OK) != 0) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    EXPECT_EQ(ps_truetype_file_font_name(dejavu), "DejaVuSans");
    const std::string bytes = read_all(dejavu);
    // Each copy leaves one kind of record to read. Macintosh records alone give no name, and
    // Unicode records do. The other two differ in the Windows language: 0x809 is British English
    // and is accepted, while 0x40C is French and gives nothing. The low ten bits hold the main
    // language, which is 9 for both 0x409 and 0x809.
    write("mac.ttf", renamed_records(bytes, 1, 0, 0, true));
    write("unicode.ttf", renamed_records(bytes, 0, 3, 0));
    write("other.ttf", renamed_records(bytes, 3, 1, 0x40C));
    write("uk.ttf", renamed_records(bytes, 3, 1, 0x809));
    EXPECT_EQ(ps_truetype_file_font_name(folder + "/mac.ttf"), "");
    EXPECT_EQ(ps_truetype_file_font_name(folder + "/unicode.ttf"), "DejaVuSans");
    EXPECT_EQ(ps_truetype_file_font_name(folder + "/other.ttf"), "");
    EXPECT_EQ(ps_truetype_file_font_name(folder + "/uk.ttf"), "DejaVuSans");
    // Seven bytes are fewer than the 12-byte header of a TrueType file, so the reader has to
    // notice the short input and return an empty name.
    write("notafont.ttf", "nothing");
    EXPECT_EQ(ps_truetype_file_font_name(folder + "/notafont.ttf"), "");
    // Both unicode.ttf and uk.ttf carry this name, so the test asks only for an entry and not for
    // a certain path.
    auto* e = ps_truetype_font_table().find(QORString("DejaVuSans"));
    ASSERT_NE(e, nullptr);
}

}  // namespace font_cases
