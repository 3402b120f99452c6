// The node types made from files and text, and the text levels they make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CNodeDescriptor.h"
#include "CommaLocale.h"
#include "FakeInterpreter.h"
#include "QORColour.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "QORStringSet.h"
#include "RecordingAlerts.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "TextProgram.h"
#include "VectorImportService.h"
#include "VectorNodeTypes.h"
#include "VectorPluginLibrary.h"
#include "VectorServices.h"
#include "VectorTestSupport.h"

namespace {

// The pixel positions probed in the last test were chosen for this face, so another font here
// would need other positions.
constexpr const char* kPinnedFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// Collects the fills and other paint of one frame in the order the frame visits them, and gives an
// empty list when the frame has no paint. The pointers are borrowed and last only as long as the
// node's paint does.
std::vector<PaintOb*> paint_at(CNodeVector& node, int frame) {
    std::vector<PaintOb*> all;
    if (PaintFrame* f = node.paint_track()->paint_at(frame)) f->for_each_paint([&](PaintOb* p) { all.push_back(p); });
    return all;
}

// The default service's import with the choices a user would make.
class ScriptedService : public DefaultVectorImportService {
public:
    // Returning false for an empty list is how the tests play a user who chose nothing.
    bool choose_files(QORStringSet& out) override {
        for (const std::string& f : files) out.add(f.c_str());
        return !files.empty();
    }
    // The three references carry the offered values in and the answers out. An unset font leaves
    // the offered one standing, while text and size are overwritten each time.
    void ask_text(QORString& t, QORString& f, int& s, int truetype) override {
        asked_truetype = truetype;
        offered_font = f.c_str();
        // The offered size must be saved before the last statement replaces it with the scripted
        // answer.
        offered_size = s;
        t = QORString(text.c_str());
        if (!font.empty()) f = QORString(font.c_str());
        s = size;
    }
    std::vector<std::string> files;
    std::string text, font;
    int size = 48;
    std::string offered_font;
    int offered_size = 0;
    // Starting at -1 tells "not asked yet" apart from the 0 and 1 that the two text types pass.
    int asked_truetype = -1;
};

// Installs a service for the length of a scope and puts the former one back on every exit,
// including an early return from a failed assertion. The service must outlive the scope, so
// declare it first.
struct ServiceScope {
    explicit ServiceScope(VectorImportService* s) : saved(VectorImportService::install(s)) {}
    ~ServiceScope() { VectorImportService::install(saved); }
    VectorImportService* saved;
};

// A program run fills a square, as a real run of a text program would.
void fill_a_square(ps_fake::Interpreter& ps) {
    // The script ignores the program text and paints one square per run. Checks on ps.text
    // therefore cover what was sent, and checks on the paint cover what came back.
    ps.script = [](VectorDevice& d) {
        ps_fake::Path p = ps_fake::square(0, 0, 10);
        ps_fake::paint(d, false, p, ps_fake::GState{});
    };
}

// Reads the node back in both stream forms and compares class names and track ids. The caller
// passes the concrete type, which is the type the round trip is made with.
template <class T>
void keeps_its_class(const T& node) {
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<T>(binary, &node);
        ASSERT_NE(back.object, nullptr) << node.class_name();
        EXPECT_STREQ(back.object->class_name(), node.class_name());
        EXPECT_EQ(back.object->curve_track_id(), node.curve_track_id());
        EXPECT_EQ(back.object->paint_track_id(), node.paint_track_id());
    }
}

// The same checks run over the three types through base pointers, so the class name and the copy
// must come from the object's real type and not from CNodeVector.
TEST(VectorNodeTypes, RegisteredBesideVectorAndKeptThroughStreams) {
    vector_plugin_start_up();
    CNodeFileVector file;
    CNodeTextVector text;
    CNodeTrueTypeTextVector tt;
    struct Case {
        CNodeDescriptor* d;
        CNodeVector* node;
        const char* cls;
        const char* menu;
    } cases[] = {
        {CNodeFileVector::node_descriptor(), &file, "CNodeFileVector", "EPS Import"},
        {CNodeTextVector::node_descriptor(), &text, "CNodeTextVector", "Text Vector (PS)"},
        {CNodeTrueTypeTextVector::node_descriptor(), &tt, "CNodeTrueTypeTextVector", "Text Vector (TT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        ASSERT_NE(c.d, nullptr);
        EXPECT_STREQ(c.d->menu_name().c_str(), c.menu);
        EXPECT_EQ(c.d->category(), 30);
        EXPECT_EQ(c.d->input_count(), 0);
        EXPECT_EQ(c.d->output_count(), 1);
        EXPECT_EQ(c.d->common_type(), kDataVector);
        EXPECT_NE(c.d->factory(), nullptr);
        EXPECT_STREQ(c.node->class_name(), c.cls);
        // A derived class that did not supply its own copy would come back here as its base. The
        // caller owns the returned object.
        std::unique_ptr<QORObject> copy(c.node->copy());
        EXPECT_STREQ(copy->class_name(), c.cls);
    }
    keeps_its_class(file);
    keeps_its_class(text);
    keeps_its_class(tt);
}

TEST(TextPrograms, EscapedTextAndNumbersInTheCForm) {
    TextLevelRequest r;
    // The text holds the characters that are special inside a PostScript string, both parentheses
    // and the backslash. Each must gain a backslash, giving a\(b\)c\\d in the program.
    r.text = "a(b)c\\d";
    r.font = "Helvetica-Bold";
    r.size = 48;
    r.blue = 0.5;
    struct Case {
        // Mode 0 centres the text on the point, 1 starts it there and 2 ends it there. For a text
        // 30 units wide at x 0, the pen starts at -15, 0 and -30. The unknown mode 7 writes no
        // positioning line at all.
        int mode;
        const char* positioning;
    } cases[] = {
        {0, "(a\\(b\\)c\\\\d) stringwidth pop 2 div neg 0.000000 add 0.000000 moveto\n"},
        {1, "0.000000 0.000000 moveto\n"},
        {2, "(a\\(b\\)c\\\\d) stringwidth pop neg 0.000000 add 0.000000 moveto\n"},
        {7, ""},
    };
    // With a comma as the decimal sign, number formatting that followed the locale would write
    // 48,000000, which PostScript does not read as the number 48. The program must keep the point.
    ScopedCommaLocale comma;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        r.mode = c.mode;
        // The order is font, position, colour, text. The font has to come first because
        // stringwidth measures with the current font.
        EXPECT_EQ(text_level_program(r), std::string("/Helvetica-Bold findfont 48.000000 scalefont setfont\n") +
                                             c.positioning + "0.000000 0.000000 0.500000 setrgbcolor\n" +
                                             "(a\\(b\\)c\\\\d) show\n");
    }
    // Each pair is an input and its expected result. Negative sizes become 1 and anything above
    // 10000 becomes 10000, but zero stays zero and is not raised to 1.
    const double sizes[][2] = {{-5, 1}, {0, 0}, {20000, 10000}, {48, 48}};
    for (const auto& s : sizes) EXPECT_EQ(limit_text_size(s[0]), s[1]) << s[0];
}

// The name is written straight after a slash in the program. A space or a delimiter such as a
// parenthesis, brace, slash or percent sign would end it early and turn the rest into further
// tokens.
TEST(TextPrograms, OnlyPlainNamesAreFontNames) {
    const std::pair<const char*, bool> names[] = {
        {"Helvetica-Bold", true}, {"Times-Roman", true},  {"", false},      {"A B", false},
        {"x/y", false},           {"F)show(", false},     {"%x", false},    {"a{b}", false},
        {"tab\there", false},     {"caf\xC3\xA9", false}, {"<<>>", false},  {"n\n", false},
    };
    for (const auto& [name, ok] : names) EXPECT_EQ(is_postscript_name(name), ok) << name;
}

// TMPDIR points at a fresh folder while the level is made, so a temporary file left behind there
// shows up in the entry count at the end.
TEST(TextLevels, TheProgramReachesTheInterpreterWithNoFileWritten) {
    TempFolder tmp;
    const char* saved_tmp = std::getenv("TMPDIR");
    // The value is copied before setenv runs, because changing the environment may invalidate the
    // pointer getenv returned. After that the pointer serves only to tell whether the variable was
    // set.
    const std::string saved = saved_tmp != nullptr ? saved_tmp : "";
    setenv("TMPDIR", tmp.path.c_str(), 1);
    ps_fake::Interpreter ps;
    fill_a_square(ps);
    std::unique_ptr<CNodeVector> node(
        make_text_level(QORString("a(b)c\\d"), QORString("Helvetica-Bold"), ColourValue(1, 0, 0), 20, 3, 4, 1));
    // The environment is put back before the first assertion, since a failed ASSERT returns at
    // once and would leave TMPDIR changed for later tests. A variable that was unset is unset
    // again, not left empty.
    if (saved_tmp != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_NE(node, nullptr);
    // The column is named with the text as typed; the escaping belongs to the program alone.
    EXPECT_STREQ(node->column()->name()->c_str(), "a(b)c\\d");
    EXPECT_EQ(ps.runs, 1);
    EXPECT_TRUE(ps.restricted);
    EXPECT_EQ(ps.text,
              "/Helvetica-Bold findfont 20.000000 scalefont setfont\n3.000000 4.000000 moveto\n"
              "1.000000 0.000000 0.000000 setrgbcolor\n(a\\(b\\)c\\\\d) show\n");
    EXPECT_EQ(paint_at(*node, 1).size(), 1u);
    EXPECT_EQ(tmp.entry_count(), 0);
}

// The alerts are never cleared, so the expected counts are running totals: one for the refused
// name, two after the font that does not exist and three after the interpreter error.
TEST(TextLevels, RefusalsAndEmptyText) {
    ps_fake::Interpreter ps;
    RecordingAlerts alerts;
    ScopedAlertHandler scope(&alerts);
    // The spaces make this fail as a font name. Written into the program it would add whole
    // commands of its own.
    const char* bad = "Helvetica findfont (x) show /Courier";
    EXPECT_EQ(make_text_level(QORString("hi"), QORString(bad), ColourValue(0, 0, 0), 48, 0, 0, 0), nullptr);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find(bad), std::string::npos);
    // The name is refused before the interpreter is started, not after a failed run.
    EXPECT_EQ(ps.runs, 0);
    EXPECT_EQ(make_truetype_text_level(QORString("hi"), QORString("/no/such/font.ttf"), ColourValue(0, 0, 0), 48, 0,
                                       0, 0),
              nullptr);
    EXPECT_EQ(alerts.texts.size(), 2u);
    // An empty text is an empty level, whatever the font.
    for (bool tt : {false, true}) {
        // Both fonts are unusable here, yet a node is returned, so the empty text has to be
        // handled before the font is looked at. No alert is raised either, as the total of three
        // further down confirms.
        std::unique_ptr<CNodeVector> empty(tt ? make_truetype_text_level(QORString(""), QORString("x"),
                                                                          ColourValue(0, 0, 0), 48, 0, 0, 0)
                                              : make_text_level(QORString(""), QORString("a b"),
                                                                ColourValue(0, 0, 0), 48, 0, 0, 0));
        ASSERT_NE(empty, nullptr);
        // The frame has no frame set at all, which differs from a keyed frame holding an empty
        // one.
        EXPECT_EQ(empty->curves()->frame_set_at(1), nullptr);
    }
    EXPECT_EQ(ps.runs, 0);
    // An interpreter error is reported and the level is made.
    ps.error = "undefined";
    // Unlike a refused font, an error during the run does not cost the caller the node. The alert
    // carries the interpreter's own error text.
    std::unique_ptr<CNodeVector> made(
        make_text_level(QORString("x"), QORString("Helvetica"), ColourValue(0, 0, 0), 48, 0, 0, 0));
    EXPECT_NE(made, nullptr);
    ASSERT_EQ(alerts.texts.size(), 3u);
    EXPECT_NE(alerts.texts[2].find("undefined"), std::string::npos);
}

// Drives the three menu factories with scripted answers, first with nothing chosen and then with
// real ones. The service is declared before its scope, so it is still alive when the old one is
// put back.
TEST(VectorNodeFactories, MenuTypesMakePlainLevels) {
    TempFolder dir;
    ScriptedService service;
    ServiceScope use(&service);
    ps_fake::Interpreter ps;
    fill_a_square(ps);
    // Starting from 7 makes the factory's write of 0 visible.
    unsigned char out = 7;
    // Nothing chosen, nothing typed: no node.
    EXPECT_EQ(make_eps_import_node(nullptr, &out), nullptr);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(make_ps_text_node(nullptr, &out), nullptr);
    // The dialog was asked even though no text came back, so the defaults it was offered can be
    // checked here.
    EXPECT_EQ(service.offered_font, "Helvetica-Bold");
    EXPECT_EQ(service.offered_size, 48);

    service.files = {dir.write("logo.eps", "%!PS\n"), dir.write("logo2.eps", "%!PS\n")};
    std::unique_ptr<CNode> eps(make_eps_import_node(nullptr, &out));
    auto* level = dynamic_cast<CNodeVector*>(eps.get());
    ASSERT_NE(level, nullptr);
    // The menu types act only as factories: what they hand out is a plain CNodeVector, not a node
    // of the menu type's own class.
    EXPECT_STREQ(level->class_name(), "CNodeVector");
    // The level takes its name from the first file, without folder or extension. The second file
    // only adds frame 2, so there are two runs and one square on each frame.
    EXPECT_STREQ(level->column()->name()->c_str(), "logo");
    EXPECT_EQ(ps.runs, 2);
    EXPECT_EQ(paint_at(*level, 1).size(), 1u);
    EXPECT_EQ(paint_at(*level, 2).size(), 1u);

    service.text = "Hi";
    // Twice the upper limit, to show that the answer is limited before it is written: the program
    // says 10000.
    service.size = 20000;
    std::unique_ptr<CNode> text(make_ps_text_node(nullptr, &out));
    ASSERT_NE(dynamic_cast<CNodeVector*>(text.get()), nullptr);
    EXPECT_STREQ(text->class_name(), "CNodeVector");
    // rfind with position 0 matches only at the start, so this is a prefix test. The call to
    // stringwidth shows that the text is placed by its width and does not simply start at the
    // point.
    EXPECT_EQ(ps.text.rfind("/Helvetica-Bold findfont 10000.000000 scalefont setfont\n(Hi) stringwidth", 0), 0u)
        << ps.text;
    EXPECT_EQ(service.asked_truetype, 0);

    service.size = 40;
    std::unique_ptr<CNode> tt(make_truetype_text_node(nullptr, &out));
    EXPECT_EQ(service.offered_font, kDefaultTrueTypeFont);
    EXPECT_EQ(service.asked_truetype, 1);
    ASSERT_NE(dynamic_cast<CNodeVector*>(tt.get()), nullptr);
    // "Hi" gives two fills, one per glyph. The scripted interpreter would have painted one square,
    // so the count also shows that these shapes did not come from it.
    EXPECT_EQ(paint_at(static_cast<CNodeVector&>(*tt), 1).size(), 2u);

    // The dialog answers a TrueType font by its PostScript name.
    service.font = "LiberationSans";
    // The font answer is now a name and not a path, so it has to be matched to a font file before
    // the glyphs can be loaded. The same two fills must result.
    std::unique_ptr<CNode> named(make_truetype_text_node(nullptr, &out));
    ASSERT_NE(dynamic_cast<CNodeVector*>(named.get()), nullptr);
    EXPECT_EQ(paint_at(static_cast<CNodeVector&>(*named), 1).size(), 2u);
}

// The scene's vector services, installed at start-up: a text level in the
// fixed face starting at the point, and a level named "PS" of one file.
TEST(VectorServices, InstalledAtStartUpTheyMakeTextAndFileLevels) {
    vector_plugin_start_up();
    SceneVectorServices* services = QORScene::vector_services();
    ASSERT_NE(dynamic_cast<VectorServices*>(services), nullptr);
    ps_fake::Interpreter ps;
    fill_a_square(ps);
    // The arguments are the size, the point and then the colour, as the expected program shows: 20
    // goes to scalefont and 3 4 to moveto. No stringwidth appears, so the text starts at the
    // point.
    std::unique_ptr<CNode> text(services->make_text_node(20, 3, 4, QORColour(1, 0, 0.5), QORString("a(b)c")));
    auto* level = dynamic_cast<CNodeVector*>(text.get());
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->column()->name()->c_str(), "a(b)c");
    EXPECT_EQ(ps.text,
              "/Helvetica-Bold findfont 20.000000 scalefont setfont\n3.000000 4.000000 moveto\n"
              "1.000000 0.000000 0.500000 setrgbcolor\n(a\\(b\\)c) show\n");
    EXPECT_EQ(paint_at(*level, 1).size(), 1u);

    TempFolder dir;
    const std::string file = dir.write("logo.eps", "%!PS\n");
    std::unique_ptr<CNode> eps(services->make_eps_node(QORString(file.c_str())));
    level = dynamic_cast<CNodeVector*>(eps.get());
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->class_name(), "CNodeVector");
    // This name is fixed, unlike the menu import, which would have called the same file's level
    // "logo".
    EXPECT_STREQ(level->column()->name()->c_str(), "PS");
    // The count includes the earlier text level: one run for the text and one for the file.
    EXPECT_EQ(ps.runs, 2);
    EXPECT_EQ(paint_at(*level, 1).size(), 1u);

    // An import that fails is reported and still makes the level.
    RecordingAlerts alerts;
    ScopedAlertHandler scope(&alerts);
    ps.error = "undefined";
    // This path was never written to the folder and the interpreter is set to fail as well, so the
    // check asks for at least one alert without saying which.
    std::unique_ptr<CNode> bad(services->make_eps_node(QORString(dir.file("absent.eps").c_str())));
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(alerts.texts.empty());
}

TEST(TrueTypeTextLevels, GlyphsBecomeNonZeroFillsThatRender) {
    // "Ho": the H is one contour, the o two (a hole), each glyph one fill.
    std::unique_ptr<CNodeVector> node(
        make_truetype_text_level(QORString("Ho"), QORString(kPinnedFont), ColourValue(1, 0, 0), 40, -20, -10, 1));
    ASSERT_NE(node, nullptr);
    node->column()->adopt_frame_count(1);
    EXPECT_STREQ(node->column()->name()->c_str(), "Ho");
    const auto fills = paint_at(*node, 1);
    ASSERT_EQ(fills.size(), 2u);
    // Fills come in the order of the letters, so index 0 is the H and index 1 the o.
    const int contours[] = {1, 2};
    for (size_t i = 0; i < 2; ++i) {
        auto* f = dynamic_cast<Fill*>(fills[i]);
        ASSERT_NE(f, nullptr);
        // Under the non-zero rule a hole stays clear only if its contour runs against the outer
        // one, so that the two windings cancel: 1 - 1 = 0.
        EXPECT_TRUE(f->winding());
        EXPECT_EQ(f->curve_count(), contours[i]);
    }
    vector_test::Converted c = vector_test::convert(*node, 0, false);
    QORPixmap* p = c.image->image();
    ASSERT_NE(p, nullptr);
    // Pixels by scene point: the H's left stem is solid red, the o's hole and
    // the gap between the H's stems are clear.
    auto alpha_at = [&](double x, double y) {
        // Scene y grows upward and pixmap rows grow downward, and max_y is one past the top pixel.
        // With max_y at 20, a point at y 19 is in row 20 - 1 - 19 = 0.
        const int px = static_cast<int>(x) - c.area.rect().min_x();
        const int row = c.area.rect().max_y() - 1 - static_cast<int>(y);
        // A probe outside the pixmap gives -1, which fails against both 0 and 255 and so cannot
        // pass for a clear pixel.
        if (px < 0 || row < 0 || px >= p->width() || row >= p->height()) return -1;
        return static_cast<int>(p->row(row)[px * 4 + 3]);
    };
    // Liberation Sans at 40 units from the pen at (-20, -10): the H's left stem
    // spans x 3..6 and its bar y 12..15; the o's hole is near x 41, y 10.
    EXPECT_EQ(alpha_at(-20 + 4.5, -10 + 5), 255);
    // This point and the next share x 14, between the stems. Height 5 is below the bar and must be
    // clear, height 13 is inside it and must be solid, so an upside-down or shifted image would
    // show.
    EXPECT_EQ(alpha_at(-20 + 14, -10 + 5), 0);
    EXPECT_EQ(alpha_at(-20 + 14, -10 + 13), 255);
    EXPECT_EQ(alpha_at(-20 + 40.5, -10 + 10.5), 0);
    // Eight units left of the hole lies the wall of the o. Finding it solid proves that the clear
    // pixel before it is a hole and not a missing glyph.
    EXPECT_EQ(alpha_at(-20 + 32.5, -10 + 10.5), 255);
}

}  // namespace
