// Graphics programs and what they print or hand to the device: matrices and
// transforms, the graphics state and its colours, paths and clipping, and the
// device calls of painting and images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PSDevice.h"
#include "PSInterpreter.h"

namespace graphics_cases {

// Output is compared for equality, and values printed by successive = operators run together in
// it. A report from a failed program counts as output too, up to its final newline.
struct Case {
    const char* program;
    const char* expected;
};

// Path elements printed in user space.
#define ELEMENTS "{(M) print exch = ( ) print =} {(L) print exch = ( ) print =} " \
                 "{(C) print 6 {pop} repeat} {(Z) print} pathforall "

// The top of the stack prints first, so a transformed point shows y before x. After 2 3 scale, 4 5
// transform gives 8 15 and prints 158; itransform gives 2 1.66667 and prints 1.666672. The
// rotation case multiplies by 100000 and rounds, so a tiny residue of the cosine of 90 degrees
// does not show. In the concatmatrix case the point 1 1 goes through the first matrix to 3 3 and
// then through the second to 8 3.
const Case kMatrices[] = {
    {"90 rotate 1 0 transform 2 {100000 mul round cvi =} repeat", "1000000"},
    {"2 3 scale 4 5 transform = = 4 5 dtransform = = 4 5 itransform = =", "158158" "1.666672"},
    {"3 array identmatrix", "%%[ Error: rangecheck; OffendingCommand: identmatrix ]%%\n"},
    {"1 2 3 array translate", "%%[ Error: typecheck; OffendingCommand: translate ]%%\n"},
    {"initgraphics matrix currentmatrix ==", "[ 1 0 0 1 0 0 ]"},
    {"[2 0 0 2 1 1] [1 0 0 1 5 0] matrix concatmatrix 1 1 3 -1 roll transform = =", "38"},
    {"[1 2 2 4 0 0] matrix invertmatrix", "%%[ Error: undefinedresult; OffendingCommand: invertmatrix ]%%\n"},
    {"0 0 scale 1 1 itransform", "%%[ Error: undefinedresult; OffendingCommand: itransform ]%%\n"},
    {"1 1 [0 0 0 0 0 0] idtransform", "%%[ Error: undefinedresult; OffendingCommand: idtransform ]%%\n"},
    {"[2 0 0 4 2 4] matrix invertmatrix ==", "[ 0.5 -0 -0 0.25 -1 -1 ]"},
    {"[1 2 3] setmatrix", "%%[ Error: typecheck; OffendingCommand: setmatrix ]%%\n"},
};

const Case kGState[] = {
    {"1.5 setgray currentgray = -0.2 0.5 2 setrgbcolor currentrgbcolor = = =", "110.50"},
    {"1 0 0 setrgbcolor currentgray = 0.25 setgray currentcmykcolor = = = =", "0.30.75000"},
    {"1 1 1 sethsbcolor currentrgbcolor = = = 0 1 1 sethsbcolor currentrgbcolor = = =", "001001"},
    {"0.2 0.3 0.4 0.1 setcmykcolor currentcmykcolor 4 {100 mul round cvi =} repeat", "10403020"},
    {"[3.7 2] 1.5 setdash currentdash = == [] 0 setdash currentdash = ==", "1[ 3 2 ]0[ ]"},
    {"[1 0] 0 setdash", "%%[ Error: limitcheck; OffendingCommand: setdash ]%%\n"},
    {"[1 (a)] 0 setdash", "%%[ Error: typecheck; OffendingCommand: setdash ]%%\n"},
    {"0.9 setflat currentflat =", "0"},
    {"3 setlinecap", "%%[ Error: rangecheck; OffendingCommand: setlinecap ]%%\n"},
    {"2 setlinejoin currentlinejoin = 5 setlinewidth currentlinewidth =", "25"},
    {"29 {gsave} repeat (ok) = gsave", "ok%%[ Error: limitcheck; OffendingCommand: gsave ]%%\n"},
    {"grestore save grestore restore 2 setlinewidth gsave 3 setlinewidth gsave 4 setlinewidth grestoreall "
     "currentlinewidth =",
     "2"},
    {"1 setlinewidth save 2 setlinewidth gsave 3 setlinewidth grestoreall currentlinewidth = restore "
     "currentlinewidth =",
     "21"},
};

// A lineto after closepath starts a new subpath at the old start, hence the second M0 0. The arcto
// with radius 2 at the corner 10 0 touches its lines at 8 0 and 10 2, printed in reverse as 21008;
// with collinear points it only draws a line to the corner. The box of a curve covers its control
// points, so y reaches 20 and -5. In the last case a path of almost two million elements makes the
// third gsave a limitcheck, although 29 levels fit with an empty path in kGState.
const Case kPaths[] = {
    {"0 0 moveto 5 5 moveto " ELEMENTS, "M5 5"},
    {"0 0 moveto 10 0 lineto 10 10 lineto closepath 20 20 lineto " ELEMENTS, "M0 0L10 0L10 10ZM0 0L20 20"},
    {"closepath 0 0 moveto closepath " ELEMENTS, "M0 0"},
    {"10 0 moveto 0 0 10 0 90 arc {} {} {exch round cvi = round cvi = 4 {pop} repeat} {} pathforall", "010"},
    {"0 0 10 0 360 arc 0 {} {} {6 {pop} repeat 1 add} {} pathforall =", "4"},
    {"0 0 10 90 0 arcn {} {} {round cvi = round cvi = 4 {pop} repeat} {} pathforall", "010"},
    {"0 0 moveto 10 0 10 10 2 arcto 4 {round cvi =} repeat", "21008"},
    {"0 0 moveto 5 0 10 0 2 arcto 4 {=} repeat " ELEMENTS, "0505M0 0L5 0"},
    {"initclip clippath pathbbox 4 {=} repeat", "79261200"},
    {"0 0 moveto 10 20 30 -5 40 0 curveto pathbbox 4 {=} repeat", "2040-50"},
    {"2 2 scale 1 1 moveto {= =} {} {} {} pathforall", "11"},
    {"1 1 lineto", "%%[ Error: nocurrentpoint; OffendingCommand: lineto ]%%\n"},
    {"pathbbox", "%%[ Error: nocurrentpoint; OffendingCommand: pathbbox ]%%\n"},
    {"0 0 moveto 1 1 lineto {} {exit} {} {} pathforall (after) =", "after"},
    {"0 0 moveto 1e30 1e30 scale 1e30 1e30 lineto", "%%[ Error: undefinedresult; OffendingCommand: lineto ]%%\n"},
    {"0 0 moveto 1 1 {0 0 lineto} loop", "%%[ Error: limitcheck; OffendingCommand: lineto ]%%\n"},
    {"0 0 moveto 1999000 {0 0 lineto} repeat 2 {gsave} repeat (two) = gsave",
     "two%%[ Error: limitcheck; OffendingCommand: gsave ]%%\n"},
};

// A mismatch does not stop the loop, so one run shows all failing rows, each labelled with its
// program.
void run_table(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(ps_run_captured(cases[i].program, false), cases[i].expected) << cases[i].program;
}
// The argument must be a real array: sizeof on a pointer would give a wrong count, which is why
// the count is taken here and not inside run_table.
#define RUN_TABLE(t) run_table(t, sizeof t / sizeof t[0])

TEST(PSGraphicsCases, Matrices) { RUN_TABLE(kMatrices); }
TEST(PSGraphicsCases, GState) { RUN_TABLE(kGState); }
TEST(PSGraphicsCases, Paths) { RUN_TABLE(kPaths); }

// Records what the interpreter hands the device.
class RecordingDevice : public PSDevice {
public:
    // One call of Sink::write, with one string for each source the interpreter passes: three for a
    // colorimage with separate procedures, one for a single source.
    struct Write {
        std::vector<std::string> strings;
    };
    // The sink goes to the interpreter as a unique_ptr but reports into the device through a plain
    // pointer, so the device has to outlive it.
    struct Sink : PSImageSink {
        RecordingDevice* owner;
        explicit Sink(RecordingDevice* o) : owner(o) {}
        void write(int n, const uint8_t* const* p, size_t length) override {
            Write w;
            // The bytes are copied with an explicit length, so zero bytes are kept and the record
            // does not depend on what later happens to the interpreter's buffers.
            for (int i = 0; i < n; ++i) w.strings.emplace_back(reinterpret_cast<const char*>(p[i]), length);
            owner->writes.push_back(w);
        }
        void finish(const PSMatrix&) override { ++owner->finished; }
    };
    void stroke(const PSPath& p) override { log += "S" + elements(p); }
    void fill(const PSPath& p) override { log += "F" + elements(p); }
    void clip(const PSPath& p) override { log += "C" + elements(p); }
    std::unique_ptr<PSImageSink> image_begin(int w, int h, int bits, int comps) override {
        // The header is logged before data arrives, so an image whose source fails afterwards
        // still leaves its entry, as the {1} case of ImageDelivery expects.
        log += "I" + std::to_string(w) + "x" + std::to_string(h) + "/" + std::to_string(bits) + "/" +
               std::to_string(comps);
        return std::make_unique<Sink>(this);
    }
    // Spells a path as one letter per element in brackets. The = after the bracket marks a path
    // that has not changed since a restore, which PaintingCalls sees when grestore brings back a
    // path that fill had consumed.
    std::string elements(const PSPath& p) {
        std::string s = p.changed_since_restore ? "[" : "[=";
        PSPathIterator it;
        ps_path_iterator_init(it, p);
        // The tag is an index into the literal: 2 gives M, 3 Z, 4 C and 5 L, while 0 ends the
        // walk. The string has to follow the numbering of the path tags.
        for (int tag; (tag = ps_path_iterator_next(it)) != 0;) s += "??MZCL"[tag];
        return s + "]";
    }
    std::string log;
    std::vector<Write> writes;
    int finished = 0;
};

// The whole run happens in the constructor, so the log, the writes and the output can be read as
// soon as the object exists.
struct DeviceRun {
    RecordingDevice device;
    std::string output;
    explicit DeviceRun(const std::string& program) {
        ps_set_current_device(&device);
        output = ps_run_captured(program, false);
        // The current device points at a member of this object, so it is unset before the object
        // can go away.
        ps_set_current_device(nullptr);
    }
};

TEST(PSGraphicsDevice, PaintingCalls) {
    const struct {
        const char* program;
        const char* log;
    } cases[] = {
        {"newpath fill", "F[]"},
        {"0 0 moveto 1 0 lineto 1 1 lineto closepath gsave fill grestore stroke", "F[MLLZ]S[=MLLZ]"},
        {"0 0 moveto 1 1 lineto eofill", "F[ML]"},
        {"0 0 moveto 1 1 lineto clip newpath fill", "C[ML]F[]"},
        {"1 1 1 [1 0 0 1 0 0] {} imagemask (x) =", ""},
    };
    for (const auto& c : cases) {
        DeviceRun run(c.program);
        EXPECT_EQ(run.device.log, c.log) << c.program << " " << run.output;
    }
}

// An image of 8 by 2 samples at 8 bits needs 16 bytes: a string of 16 is delivered in one write,
// and a string of 4 is used again until four writes make up the 16. The colour image needs 4 bytes
// per component and gets 2 from each procedure call, hence two writes of three strings.
TEST(PSGraphicsDevice, ImageDelivery) {
    const struct {
        const char* program;
        const char* log;
        size_t writes;
        size_t strings;
        size_t length;
        const char* error;
    } cases[] = {
        {"8 2 8 [1 0 0 1 0 0] (0123456789abcdef) image", "I8x2/8/1", 1, 1, 16, ""},
        {"8 2 8 [1 0 0 1 0 0] (0123) image", "I8x2/8/1", 4, 1, 4, ""},
        {"2 2 8 [1 0 0 1 0 0] {(rr)} {(gg)} {(bb)} true 3 colorimage", "I2x2/8/3", 2, 3, 2, ""},
        {"8 2 8 [1 0 0 1 0 0] () image", "I8x2/8/1", 0, 0, 0, ""},
        {"8 2 8 [1 0 0 1 0 0] {()} image", "I8x2/8/1", 0, 0, 0, ""},
        {"8 2 8 [1 0 0 1 0 0] {1} image", "I8x2/8/1", 0, 0, 0, "typecheck"},
        {"8 2 8 [1 0 0] (ab) image", "", 0, 0, 0, "typecheck"},
        {"2 8 [1 0 0 1 0 0] (ab) image", "", 0, 0, 0, "stackunderflow"},
        {"4 1 8 [1 0 0 1 0 0] currentfile image\nabcd", "I4x1/8/1", 1, 1, 4, ""},
    };
    for (const auto& c : cases) {
        DeviceRun run(c.program);
        EXPECT_EQ(run.device.log, c.log) << c.program;
        // A wrong count has to end the test here, because the checks below index the first write.
        ASSERT_EQ(run.device.writes.size(), c.writes) << c.program;
        if (c.writes > 0) {
            EXPECT_EQ(run.device.writes[0].strings.size(), c.strings) << c.program;
            EXPECT_EQ(run.device.writes[0].strings[0].size(), c.length) << c.program;
        }
        // The name is looked for anywhere in the output, so the rest of the report is not
        // compared.
        EXPECT_NE(run.output.find(c.error), std::string::npos) << c.program << " " << run.output;
    }
    // The table checks only counts and lengths; this run checks that the strings arrive in the
    // order of the procedures, red first and blue last.
    DeviceRun rgb("2 2 8 [1 0 0 1 0 0] {(rr)} {(gg)} {(bb)} true 3 colorimage");
    ASSERT_EQ(rgb.device.writes.size(), 2u);
    EXPECT_EQ(rgb.device.writes[0].strings[0], "rr");
    EXPECT_EQ(rgb.device.writes[0].strings[2], "bb");
}

TEST(PSGraphicsStartUp, VersionAndCleanRuns) {
    EXPECT_EQ(ps_run_captured("version =", false), "4.40");
    // This run leaves a definition, a line width and three operands behind on purpose. The next
    // one must find none of them, so the two have to stay in this order.
    EXPECT_EQ(ps_run_captured("/mine 1 def 2 setlinewidth 1 2 3", false), "");
    EXPECT_EQ(ps_run_captured("/mine where = count = countdictstack = currentlinewidth =", false),
              "false021");
    // The prologue's definitions stay for every run.
    EXPECT_EQ(ps_run_captured("<< /a 1 >> /a get = languagelevel =", false), "12");
}

}  // namespace graphics_cases
