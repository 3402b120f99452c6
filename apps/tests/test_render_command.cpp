// The command-line render: its arguments, and whole runs over a scene built
// with the API and saved, whose written frames are compared with the driver's.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CNodeGraph.h"
#include "CoverSheet.h"
#include "ImageDataTestNodes.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "RenderScene.h"
#include "SampleScene.h"
#include "TempFolder.h"
#include "CNodeRasterImage.h"
#include "QORStringSet.h"
#include "RasterImageChooser.h"
#include "VectorNodeTypes.h"
#include "VectorImportService.h"
#include "XSheet.h"

// Every fsync of this program passes here and is counted, so a test can tell
// which frames were flushed to disk.
namespace {
// A plain counter of this process: a child process would raise its own copy. It is not reset, so a
// test takes the difference across a run.
int fsyncs = 0;
}  // namespace

// Defined in the program itself, this name is found before the C library's when symbols are
// resolved, so library code calls it too. It needs C linkage to have the same symbol name.
extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    // RTLD_NEXT looks for the definition after this one; a plain lookup could find this function
    // again and recurse without end. The static keeps the result, so the lookup is made once.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    ++fsyncs;
    // Without a real fsync to call, the wrapper reports success and the call is still counted.
    return real != nullptr ? real(fd) : 0;
}

namespace {

using Args = std::vector<std::string>;

TEST(RenderCommandArguments, GoodArgumentsFillTheOptions) {
    // Zero in an expected field means the option was not given. A single frame number fills both
    // ends of the range, a width alone leaves the height at 0, options may stand before the scene,
    // and of two --jobs the later one counts.
    struct Case {
        Args args;
        int first, last, width, height, jobs;
    } cases[] = {
        {{"scene", "out/f.####.tif"}, 0, 0, 0, 0, 0},
        {{"scene", "f.#.tga", "--frames", "3"}, 3, 3, 0, 0, 0},
        {{"--frames", "2-5", "scene", "f.#.TIFF"}, 2, 5, 0, 0, 0},
        {{"scene", "f.##.tif", "--size", "640"}, 0, 0, 640, 0, 0},
        {{"scene", "f.##.tif", "--size", "640x480", "--frames", "1-1"}, 1, 1, 640, 480, 0},
        {{"scene", "f.#.tif", "--jobs", "3"}, 0, 0, 0, 0, 3},
        {{"--jobs", "1", "scene", "f.#.tif", "--jobs", "256"}, 0, 0, 0, 0, 256},
        // Extensions in any case.
        {{"scene", "f.#.Tif"}, 0, 0, 0, 0, 0},
        {{"scene", "f.#.TGA"}, 0, 0, 0, 0, 0},
        {{"scene", "f.#.tIfF"}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // New options for each case, so no value of an earlier parse can make a zero field fail or
        // pass.
        RenderCommandOptions o;
        std::string error;
        ASSERT_TRUE(parse_render_arguments(c.args, o, error)) << error;
        EXPECT_EQ(o.scene, "scene");
        EXPECT_EQ(o.first_frame, c.first);
        EXPECT_EQ(o.last_frame, c.last);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.jobs, c.jobs);
    }
}

TEST(RenderCommandArguments, BadArgumentsAreRefusedWithTheReason) {
    // The message is a piece to be found in the error, not the whole of it, so several cases give
    // just the beginning. The job counts 0 and 257 lie just outside the allowed 1 to 256, and the
    // empty job count leaves two spaces in its message, where the value would stand.
    struct Case {
        Args args;
        const char* message;
    } cases[] = {
        {{}, "A scene folder and an output pattern are needed."},
        {{"scene"}, "A scene folder and an output pattern are needed."},
        {{"scene", "a.#.tif", "b.#.tif"}, "A scene folder and an output pattern are needed."},
        {{"scene", "a.#.tif", "--frames"}, "The option --frames needs a value."},
        {{"scene", "a.#.tif", "--fast"}, "The option --fast is not known."},
        {{"scene", "a.#.tif", "--frames", "0"}, "The frame range 0 is not valid"},
        {{"scene", "a.#.tif", "--frames", "5-2"}, "The frame range 5-2 is not valid"},
        {{"scene", "a.#.tif", "--frames", "1-"}, "The frame range 1- is not valid"},
        {{"scene", "a.#.tif", "--frames", "-3"}, "The frame range -3 is not valid"},
        {{"scene", "a.#.tif", "--frames", "x"}, "The frame range x is not valid"},
        {{"scene", "a.#.tif", "--size", "0"}, "The size 0 is not valid"},
        {{"scene", "a.#.tif", "--size", "640x"}, "The size 640x is not valid"},
        {{"scene", "a.#.tif", "--size", "20000x10"}, "The size 20000x10 is not valid"},
        {{"scene", "a.#.tif", "--jobs"}, "The option --jobs needs a value."},
        {{"scene", "a.#.tif", "--jobs", "0"}, "The job count 0 is not valid: give a whole number from 1 to 256."},
        {{"scene", "a.#.tif", "--jobs", "-2"}, "The job count -2 is not valid"},
        {{"scene", "a.#.tif", "--jobs", "two"}, "The job count two is not valid"},
        {{"scene", "a.#.tif", "--jobs", "1.5"}, "The job count 1.5 is not valid"},
        {{"scene", "a.#.tif", "--jobs", "257"}, "The job count 257 is not valid"},
        {{"scene", "a.#.tif", "--jobs", ""}, "The job count  is not valid"},
        {{"scene", "a.tif"}, "The output pattern a.tif needs one run of # for the frame number."},
        {{"scene", "a#b#.tif"}, "The output pattern a#b#.tif needs one run of #"},
        {{"scene", "f#/a.tif"}, "The output pattern f#/a.tif needs one run of #"},
        {{"scene", "a.#.png"}, "The output pattern a.#.png must end in .tif, .tiff or .tga."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RenderCommandOptions o;
        std::string error;
        EXPECT_FALSE(parse_render_arguments(c.args, o, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The whole program says the same, with the usage, and exits 2.
        std::ostringstream out, err;
        // Status 2 is kept for bad arguments; a run that fails after its arguments were accepted
        // gives 1. The same arguments go through both entrances, so the parser and the command
        // cannot drift apart in what they say.
        EXPECT_EQ(run_render_command(c.args, out, err), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos);
        EXPECT_NE(err.str().find("Usage: kaldra-render"), std::string::npos);
        EXPECT_EQ(out.str(), "");
    }
}

TEST(RenderCommandArguments, HelpAndVersionAreAnsweredOnTheOutput) {
    // The text shown is the start of the output, not a piece from its middle. For the version it
    // stops after the first number, so later numbers can change without touching the test.
    struct Case {
        Args args;
        const char* shown;
    } cases[] = {
        {{"--help"}, "Usage: kaldra-render SCENE_FOLDER OUTPUT_PATTERN"},
        {{"-h"}, "Usage: kaldra-render SCENE_FOLDER OUTPUT_PATTERN"},
        // Wherever it stands, and whatever else is wrong.
        {{"scene", "--frames", "x", "-h"}, "Usage: kaldra-render"},
        {{"nothing", "a.tif", "--help"}, "Usage: kaldra-render"},
        {{"--version"}, "kaldra-render 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::ostringstream out, err;
        EXPECT_EQ(run_render_command(c.args, out, err), 0);
        // With position 0, rfind tries the start of the string alone, which makes this a test of
        // the prefix.
        EXPECT_EQ(out.str().rfind(c.shown, 0), 0u) << out.str();
        EXPECT_EQ(err.str(), "");
    }
}

TEST(RenderCommandArguments, FrameNumbersArePaddedToTheRun) {
    // The run of # gives the least number of digits: four pad 7 to 0007, two pad 5 to 05, and one
    // lets 123 through uncut. The digit in the folder name d.1 is left as it is.
    EXPECT_EQ(frame_file_name("a.####.tif", 7), "a.0007.tif");
    EXPECT_EQ(frame_file_name("a.#.tga", 123), "a.123.tga");
    EXPECT_EQ(frame_file_name("d.1/x##y.tif", 5), "d.1/x05y.tif");
}

// Gives each test a small scene twice over: in memory, where direct() renders it, and stored in a
// folder, from which run() has the command render it. A test may compare the two as long as it
// leaves the scene in memory as it was stored.
class RenderCommandRun : public testing::Test {
protected:
    void SetUp() override {
        render_command_start_up();
        // A flat red source as the graph's output over a 4:3 camera, three frames long.
        scene.graph()->stop_type_checking();
        scene.cover_sheet()->set_camera_ratio(4.0 / 3.0);
        scene.xsheet()->adopt_frame_count(3);
        auto* flat = imagetest::add_node<imagetest::FlatSource>(*scene.graph());
        scene.graph()->set_output_node(flat);
        scene_dir = dir.file("shot");
        // Stored last, when graph, camera shape and length are set, as the command sees just what
        // is in the folder. The text form also lets the test of damaged scenes find and change
        // class names in the Graph file.
        ASSERT_TRUE(scene.store(scene_dir.c_str(), QORScene::kText));
        std::filesystem::create_directory(dir.file("out"));
    }
    // Both streams are emptied first, so after a call they hold the words of that run alone. The
    // result is the exit status of the command.
    int run(const Args& args) {
        out.str("");
        err.str("");
        return run_render_command(args, out, err);
    }
    // The frame as the driver renders it from the scene in memory.
    std::unique_ptr<QORPixmap> direct(int w, int h, int frame) {
        // The size must be the one the command is expected to settle on; it is not worked out from
        // the camera here, so a wrong height in the command shows up as a difference in size.
        RenderScene r(&scene, w, h, 1.0, 0, 0, 8, 0, false);
        r.set_field_view();
        return std::unique_ptr<QORPixmap>(r.render_frame(frame, nullptr, 1));
    }
    // The ASSERT macros need a function that returns nothing. A failed one leaves this helper but
    // not the test that called it.
    static void expect_same_pixels(const QORPixmap& file, const QORPixmap& want) {
        // Sizes and samples are compared first, because the loops below use the measures of one
        // picture to address both.
        ASSERT_EQ(file.width(), want.width());
        ASSERT_EQ(file.height(), want.height());
        ASSERT_EQ(file.samples_per_pixel(), want.samples_per_pixel());
        // Differences are counted and tested once at the end, so two unlike pictures give one
        // failure and not one for each sample.
        int differing = 0, lit = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                const unsigned char* a = file.pixel_address(x, y);
                const unsigned char* b = want.pixel_address(x, y);
                for (unsigned s = 0; s < want.samples_per_pixel(); ++s) {
                    if (a[s] != b[s]) ++differing;
                    if (b[s] != 0) ++lit;
                }
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(lit, 0);  // the source shows: the comparison is not of two blank frames
    }

    TempFolder dir;
    std::string scene_dir;
    QORScene scene;
    std::ostringstream out, err;
};

TEST_F(RenderCommandRun, TheWholeSheetIsWrittenAtTheCameraShape) {
    const std::string pattern = dir.file("out/shot.####.tif");
    // With neither --frames nor --size given, the range has to come from the sheet and the size
    // from the defaults.
    ASSERT_EQ(run({scene_dir, pattern}), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        const std::string file = frame_file_name(pattern, frame);
        EXPECT_NE(out.str().find("frame " + std::to_string(frame) + ": "), std::string::npos);
        EXPECT_NE(out.str().find(file), std::string::npos);
        QORPixmap written{QORString(file.c_str())};
        // The default width is 720, and the 4:3 camera makes the height 720 * 3 / 4 = 540.
        std::unique_ptr<QORPixmap> want = direct(720, 540, frame);
        ASSERT_NE(want, nullptr);
        expect_same_pixels(written, *want);
    }
    EXPECT_NE(out.str().find("3 frames rendered in "), std::string::npos);
    // The sheet has three frames, so a fourth file would mean the range ran past its end.
    EXPECT_FALSE(std::filesystem::exists(frame_file_name(pattern, 4)));
}

TEST_F(RenderCommandRun, ARangeAndAWidthAreHonouredInTarga) {
    const std::string pattern = dir.file("out/f.#.tga");
    // The pattern's ending picks the format, here Targa. Two of the three frames are asked for, at
    // a width that is not the default.
    ASSERT_EQ(run({scene_dir, pattern, "--frames", "2-3", "--size", "360"}), 0) << err.str();
    // Frame 1 is on the sheet but before the range, so it must not appear.
    EXPECT_FALSE(std::filesystem::exists(frame_file_name(pattern, 1)));
    for (int frame : {2, 3}) {
        QORPixmap written{QORString(frame_file_name(pattern, frame).c_str())};
        // The height follows the 4:3 camera.
        std::unique_ptr<QORPixmap> want = direct(360, 270, frame);
        ASSERT_NE(want, nullptr);
        expect_same_pixels(written, *want);
    }
    EXPECT_NE(out.str().find("2 frames rendered in "), std::string::npos);
}

// A saved scene of one frame of a raster level of image, a red square; empty
// when it cannot be made.
std::string raster_scene(const std::string& image) {
    // Answers the node's request for files with one fixed name, so no person has to choose. The
    // name is filled in once the image is on disk.
    struct OneFile : RasterImageChooser {
        std::vector<QORString> choose_files(const QORStringSet&, bool) override { return {file}; }
        void offer_lengthen(XSheet&, int, int) override {}
        QORString file;
    } chooser;
    QORPixmap red(40, 40, QORPixmap::RGBA8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            unsigned char* q = red.pixel_address(x, y);
            // The fourth sample is full, so the square is opaque and nothing behind it can tint
            // the colour tested later.
            q[0] = 255, q[1] = 0, q[2] = 0, q[3] = 255;
        }
    if (!red.write_file(image.c_str(), 0, 0.0, 0)) return "";
    chooser.file = QORString(image.c_str());
    // A scene of its own, apart from the fixture's, so that the tests comparing with direct() are
    // not touched by it.
    QORScene level_scene;
    level_scene.xsheet()->adopt_frame_count(1);
    RasterImageChooser::install(&chooser);
    unsigned char result = 1;
    CNode* n = CNodeRasterImage::node_descriptor()->make_node(level_scene.graph(), &result);
    // The chooser is a local object, so its pointer is taken out before the function can return.
    // The node has asked for its files by then.
    RasterImageChooser::install(nullptr);
    if (n == nullptr) return "";
    n->add_to_graph(level_scene.graph());
    level_scene.graph()->set_output_node(n);
    // The scene goes beside its image, red.tif giving red.tif.scene. The scene still depends on
    // that image: once it is removed, loading fails, which the test of damaged scenes makes use
    // of.
    const std::string level_dir = image + ".scene";
    return level_scene.store(level_dir.c_str(), QORScene::kText) ? level_dir : "";
}

// A raster level's cells bind to their files only in a scene loaded for
// writing; a render of one loaded read-only drew nothing but the background.
TEST_F(RenderCommandRun, RasterLevelsOfTheSavedSceneAreDrawn) {
    const std::string level_dir = raster_scene(dir.file("red.tif"));
    ASSERT_FALSE(level_dir.empty());

    const std::string pattern = dir.file("out/red.#.tif");
    ASSERT_EQ(run({level_dir, pattern}), 0) << err.str();
    QORPixmap written{QORString(frame_file_name(pattern, 1).c_str())};
    ASSERT_GT(written.width(), 0);
    // The square lies over the middle of the field, so the centre is a sure place to look,
    // whatever size the run chose by default.
    const unsigned char* centre = written.pixel_address(written.width() / 2, written.height() / 2);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
}

// A saved scene of one frame of an EPS Import level of a green page-filling
// square drawn by a PostScript program; empty when it cannot be made.
std::string eps_scene(const std::string& eps) {
    // Keeps the default import service and replaces just the choice of files; returning true says
    // that a choice was made.
    struct OneFile : DefaultVectorImportService {
        bool choose_files(QORStringSet& files) override {
            files.add(file.c_str());
            return true;
        }
        std::string file;
    } chooser;
    {
        // Written and closed before the node is made: text still in the stdio buffer would be
        // missing from the file when the import reads it.
        std::FILE* f = std::fopen(eps.c_str(), "wb");
        if (f == nullptr) return "";
        // This is fputs and not printf, so both percent signs of the BoundingBox line reach the
        // file, as PostScript's structure comments need. The square covers the declared box
        // exactly, from -400 to 400 each way.
        std::fputs("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: -400 -400 400 400\n"
                   "0 0.8 0 setrgbcolor -400 -400 800 800 rectfill\n",
                   f);
        std::fclose(f);
    }
    chooser.file = eps;
    QORScene level_scene;
    level_scene.xsheet()->adopt_frame_count(1);
    // The install call hands back the service that was there before. It is put back straight after
    // the node is made, ahead of the null check, so that both ways out leave the program's service
    // in place.
    VectorImportService* saved = VectorImportService::install(&chooser);
    unsigned char result = 1;
    CNode* n = CNodeFileVector::node_descriptor()->make_node(level_scene.graph(), &result);
    VectorImportService::install(saved);
    if (n == nullptr) return "";
    n->add_to_graph(level_scene.graph());
    level_scene.graph()->set_output_node(n);
    const std::string level_dir = eps + ".scene";
    return level_scene.store(level_dir.c_str(), QORScene::kText) ? level_dir : "";
}

TEST_F(RenderCommandRun, EpsLevelsOfTheSavedSceneAreDrawn) {
    const std::string level_dir = eps_scene(dir.file("square.eps"));
    ASSERT_FALSE(level_dir.empty());
    const std::string pattern = dir.file("out/eps.#.tif");
    ASSERT_EQ(run({level_dir, pattern}), 0) << err.str();
    QORPixmap written{QORString(frame_file_name(pattern, 1).c_str())};
    ASSERT_GT(written.width(), 0);
    const unsigned char* centre = written.pixel_address(written.width() / 2, written.height() / 2);
    EXPECT_EQ(centre[0], 0);
    // The green of 0.8 is 0.8 * 255 = 204; the margin of 2 allows for rounding on the way through
    // the PostScript renderer.
    EXPECT_NEAR(centre[1], 204, 2);
    EXPECT_EQ(centre[2], 0);
}

// Loading enters the scene folder; a relative output pattern still names the
// folder it named when the command started.
TEST_F(RenderCommandRun, ARelativeOutputPatternKeepsItsFolder) {
    // The current folder belongs to the whole process, so it is put back before the first ASSERT,
    // which could otherwise leave the test with later tests running in the wrong place.
    const auto started_in = std::filesystem::current_path();
    std::filesystem::current_path(dir.file(""));
    const int status = run({scene_dir, "out/rel.#.tif", "--frames", "1"});
    std::filesystem::current_path(started_in);
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/rel.1.tif")));
    // Had the pattern been resolved after the scene folder was entered, its out folder would be
    // looked for in there.
    EXPECT_FALSE(std::filesystem::exists(scene_dir + "/out"));
}

// The frame files take the names given, whatever the case of their extension,
// and only they are left in the folder.
TEST_F(RenderCommandRun, FramesKeepTheNamesGiven) {
    struct Case {
        const char* pattern;
        bool tiff;
    } cases[] = {{"a.#.TIF", true}, {"b.#.Tif", true}, {"c.#.TIFF", true}, {"d.#.tiff", true}, {"e.#.TGA", false}};
    // Filled in the order of the cases, whose first letters run from a to e, so it is already
    // sorted for the comparison at the end.
    std::vector<std::string> want;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string pattern = dir.file("out/") + c.pattern;
        ASSERT_EQ(run({scene_dir, pattern, "--frames", "2", "--size", "64"}), 0) << err.str();
        const std::string file = frame_file_name(pattern, 2);
        EXPECT_NE(out.str().find("frame 2: "), std::string::npos);
        EXPECT_NE(out.str().find(file), std::string::npos);
        const std::string bytes = TempFolder::contents(file);
        ASSERT_GE(bytes.size(), 4u);
        const std::string magic = bytes.substr(0, 4);
        // A TIFF file opens with II*0 or MM0* by its byte order, where 0 is a zero byte. The
        // length 4 is given because a string built from the bare literal would end at that byte.
        // The Targa file must match neither.
        EXPECT_EQ(magic == std::string("II*\0", 4) || magic == std::string("MM\0*", 4), c.tiff);
        want.push_back(frame_file_name(c.pattern, 2));
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("out")))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Equal lists mean more than the right names: a temporary or staging entry left by one of the
    // five runs would be an extra name.
    EXPECT_EQ(names, want);
}

// What a killed run left in the output folder is swept: its own hidden
// staging folders, of processes that are gone, holding only frames. Nothing
// else, whatever its name.
TEST_F(RenderCommandRun, StagingFoldersOfKilledRunsAreSweptAndNothingElse) {
    const std::string out_dir = dir.file("out");
    // A swept name is .kaldra-render-, a process number, a dash and six characters. The numbers
    // near 999999999 are above the highest that Linux gives out, 4194304, so no such process runs.
    // Entries to be kept break one condition each: a suffix of five, a number that is not one or
    // is absent, no leading dot, a live process, a plain file, or contents that are not frames,
    // such as frame-x.tif.
    struct Entry {
        std::string name;
        std::vector<std::string> files;  // what the folder holds
        bool is_file, swept;             // is_file: a plain file of that name
    } made[] = {
        {".kaldra-render-999999999-aB3dE9", {"frame.tif", ".frame.tif.tmp-Xy12Zw"}, false, true},
        {".kaldra-render-999999998-Qwerty", {}, false, true},
        {".kaldra-render-999999997-Tga123", {"frame.tga"}, false, true},
        // The slots of a run that rendered frames side by side.
        {".kaldra-render-999999992-Slots1", {"frame-3.tif", ".frame-11.tif.tmp-Ab12Cd", "frame.tif"}, false, true},
        {".kaldra-render-999999991-Slots2", {"frame-x.tif"}, false, false},
        {".kaldra-render-999999990-Slots3", {"frame-.tga"}, false, false},
        // A run still going: this very process.
        {".kaldra-render-" + std::to_string(::getpid()) + "-Alive1", {"frame.tif"}, false, false},
        // A folder holding anything but frames is not ours to empty.
        {".kaldra-render-999999996-Mine12", {"frame.tif", "notes.txt"}, false, false},
        {".kaldra-render-999999995-abcdef", {}, true, false},
        {".kaldra-render-999999994-short", {}, false, false},
        {".kaldra-render-12x-abcdef", {}, false, false},
        {".kaldra-render--abcdef", {}, false, false},
        {"kaldra-render-999999993-abcdef", {}, false, false},
        {".f.0001.tif.tmp-abcdef", {}, true, false},
    };
    for (const Entry& e : made) {
        const std::string path = out_dir + "/" + e.name;
        if (e.is_file) {
            dir.write("out/" + e.name, "user data");
            continue;
        }
        std::filesystem::create_directory(path);
        for (const std::string& f : e.files) dir.write("out/" + e.name + "/" + f, "x");
    }
    // An ordinary run into the same folder does the sweeping; one tiny frame is enough to set it
    // off.
    ASSERT_EQ(run({scene_dir, out_dir + "/f.#.tif", "--frames", "1", "--size", "32"}), 0) << err.str();
    for (const Entry& e : made) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(std::filesystem::exists(out_dir + "/" + e.name), !e.swept);
        if (!e.swept) {
            // A folder that stays must stay whole. The one with frame.tif beside notes.txt would
            // show a sweep that deleted the frames first and then stopped at the other file.
            for (const std::string& f : e.files) EXPECT_TRUE(std::filesystem::exists(out_dir + "/" + e.name + "/" + f));
        }
    }
    EXPECT_TRUE(std::filesystem::exists(out_dir + "/f.1.tif"));
}

// Every message, with its cause, goes to the error stream; nothing reaches the
// process's standard output, and no text meant for developers reaches the user.
TEST_F(RenderCommandRun, ADamagedSceneIsReportedWithItsCauseOnTheErrorStream) {
    const std::string graph = TempFolder::contents(scene_dir + "/Graph");
    ASSERT_FALSE(graph.empty());
    // The search starts at position 1, so a class name at the very start of the file is passed
    // over and a later one is damaged.
    const size_t class_at = graph.find("#CNode", 1);
    ASSERT_NE(class_at, std::string::npos);
    std::string unknown = graph, bad_delimiter = graph;
    // The five letters of CNode after the # are replaced, so #CNode followed by a name becomes
    // #Nonesuch followed by it: still well formed, but of no known class.
    unknown.replace(class_at + 1, 5, "Nonesuch");
    // Here the name stays good and the # in front of it is lost, so the fault is in the form of
    // the file.
    bad_delimiter[class_at] = '!';
    const std::string image = dir.file("lost.tif");
    const std::string lost = raster_scene(image);
    ASSERT_FALSE(lost.empty());
    // Removed after the scene was stored, so the scene itself is whole and just the file it refers
    // to is gone.
    ASSERT_TRUE(std::filesystem::remove(image));
    struct Case {
        // An empty graph text means that the scene folder is used as it stands; otherwise the text
        // replaces the Graph file in a copy of the fixture's scene.
        std::string what, scene, graph, cause;
    } cases[] = {
        {"truncated", dir.file("truncated"), graph.substr(0, graph.size() / 2),
         "The end of the file was reached before all of its contents were read."},
        {"unknown class", dir.file("unknown"), unknown, "The file contains a kind of object that this program does not know."},
        {"bad delimiter", dir.file("delimiter"), bad_delimiter, "The file contains an object that cannot be read"},
        {"missing file", lost, "", "The file " + image + " that the scene uses cannot be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.graph.empty()) {
            // Working on a copy keeps the stored scene sound for the cases that follow.
            std::filesystem::copy(scene_dir, c.scene);
            // The write helper takes a path inside the temporary folder, so the front part, as
            // long as that folder's own path, is cut off.
            dir.write(c.scene.substr(dir.file("").size()) + "/Graph", c.graph);
        }
        // The capture works on the process's standard output itself, so it also catches text
        // printed past the streams handed to run(), by library code for example.
        testing::internal::CaptureStdout();
        EXPECT_EQ(run({c.scene, dir.file("out/f.#.tif")}), 1);
        const std::string stdout_text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(stdout_text, "");
        EXPECT_EQ(out.str(), "");
        // Two things are required of the error stream: the cause, which differs from case to case,
        // and the line naming the scene folder, which is the same for the four.
        EXPECT_NE(err.str().find(c.cause), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("The scene folder " + c.scene + " cannot be read as a scene."), std::string::npos);
        for (const char* developers : {"delimeter", "set_cmdline_args", "Alert: ", "***"})
            EXPECT_EQ(err.str().find(developers), std::string::npos) << err.str();
    }
    // The four runs shared this output folder, so one look covers them together.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
}

// Entries of a folder, names only, hidden ones included.
std::vector<std::string> entries(const std::string& folder) {
    // A directory iterator gives its entries in no set order, so they are sorted to be compared
    // with a list. It leaves out the . and .. entries but not other names that begin with a dot,
    // so forgotten staging folders show.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The frame numbers of the progress lines, in the order they were printed.
std::vector<int> frames_reported(const std::string& out) {
    std::vector<int> frames;
    std::istringstream lines(out);
    // A progress line such as "frame 12: ..." has its number from position 6, and stoi stops at
    // the colon. The closing line, "3 frames rendered in ...", starts with a digit and is passed
    // over.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("frame ", 0) == 0) frames.push_back(std::stoi(line.substr(6)));
    return frames;
}

// Frames rendered side by side are the bytes one process writes, and are
// named and reported in frame order, however the frames fall to the workers.
TEST_F(RenderCommandRun, FramesRenderedSideBySideAreTheSequentialFrames) {
    const std::string sample = dir.file("sample.scene");
    std::string error;
    ASSERT_TRUE(write_sample_scene(sample, error)) << error;
    const std::string reference = dir.file("out/one.##.tga");
    // The run with one job sets the standard. Its size of 96 has to be the same in the runs below,
    // as whole files are compared byte for byte.
    ASSERT_EQ(run({sample, reference, "--size", "96", "--jobs", "1"}), 0) << err.str();
    std::vector<std::string> want;
    // Frame numbers start at 1 and the list at 0, so frame n is found at want[n - 1].
    for (int frame = 1; frame <= kSampleFrames; ++frame) want.push_back(TempFolder::contents(frame_file_name(reference, frame)));
    // The sample moves: frames given to the wrong number would differ.
    ASSERT_NE(want[0], want[kSampleFrames - 1]);
    // Besides whole sheets, one range does not divide evenly, 3-9 being 7 frames for 4 jobs, and
    // one has fewer frames than jobs, 7-8 for 8.
    struct Case {
        const char* jobs;
        int first, last;
    } cases[] = {{"2", 1, kSampleFrames}, {"3", 1, kSampleFrames}, {"5", 1, kSampleFrames}, {"4", 3, 9}, {"8", 7, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs, frames " << c.first << "-" << c.last);
        // Job count and first frame together differ in every case, giving 2-1, 3-1, 5-1, 4-3 and
        // 8-7, so no run finds files of another in its folder.
        const std::string folder = dir.file("out/" + std::string(c.jobs) + "-" + std::to_string(c.first));
        std::filesystem::create_directory(folder);
        const std::string pattern = folder + "/f.##.tga";
        const std::string range = std::to_string(c.first) + "-" + std::to_string(c.last);
        ASSERT_EQ(run({sample, pattern, "--size", "96", "--jobs", c.jobs, "--frames", range}), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        std::vector<int> order, names;
        std::vector<std::string> files;
        for (int frame = c.first; frame <= c.last; ++frame) {
            order.push_back(frame);
            // Two-digit padding makes the order by name the order by number, f.09 before f.10, so
            // this list matches the sorted entries without sorting.
            files.push_back(frame_file_name("f.##.tga", frame));
            EXPECT_EQ(TempFolder::contents(frame_file_name(pattern, frame)), want[frame - 1]) << "frame " << frame;
        }
        EXPECT_EQ(frames_reported(out.str()), order);
        // Nothing else is left: no slot of the workers.
        EXPECT_EQ(entries(folder), files);
        EXPECT_NE(out.str().find(std::to_string(c.last - c.first + 1) + " frames rendered in "), std::string::npos);
    }
}

// A frame that takes a new name is written without flushing it to disk: a
// crash can lose only that frame. One that replaces a frame already there is
// flushed before it does, and replaces it whole.
TEST_F(RenderCommandRun, OnlyFramesThatReplaceAFrameOnDiskAreFlushed) {
    const std::string pattern = dir.file("out/shot.#.tif");
    // The cases build on each other and must keep their order. Frames 1 and 2 are new at first, so
    // nothing is flushed; then they are replaced while 3 is new, which gives 2; in the last run
    // the three are replaced, which gives 3.
    struct Case {
        const char* frames;
        int last, flushed;
    } cases[] = {{"1-2", 2, 0}, {"1-3", 3, 2}, {"1-3", 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const int before = fsyncs;
        // One job is asked for because the counter sees the calls of this process and not those of
        // a worker process.
        ASSERT_EQ(run({scene_dir, pattern, "--frames", c.frames, "--size", "64", "--jobs", "1"}), 0) << err.str();
        EXPECT_EQ(fsyncs - before, c.flushed);
        for (int frame = 1; frame <= c.last; ++frame) {
            SCOPED_TRACE(frame);
            QORPixmap written{QORString(frame_file_name(pattern, frame).c_str())};
            // The pictures are compared after each run, so a flushed replacement is shown to hold
            // the full frame as well; 64 wide makes 48 high.
            std::unique_ptr<QORPixmap> want = direct(64, 48, frame);
            ASSERT_NE(want, nullptr);
            expect_same_pixels(written, *want);
        }
    }
    EXPECT_EQ(entries(dir.file("out")), (std::vector<std::string>{"shot.1.tif", "shot.2.tif", "shot.3.tif"}));
}

// A frame that cannot take its name ends the run there, with the frames
// before it written, whatever the number of jobs: none after it is named,
// and no worker's slot is left.
TEST_F(RenderCommandRun, AFrameThatCannotBeWrittenEndsTheRunAsInOneProcess) {
    const std::string folder = dir.file("out");
    const std::string pattern = folder + "/f.#.tif";
    const std::string blocked = frame_file_name(pattern, 2);
    for (const char* jobs : {"1", "2", "3"}) {
        SCOPED_TRACE(jobs);
        // Each job count starts from an empty place, otherwise frame 1 of the run before would
        // make the check of the written files meaningless.
        std::filesystem::remove_all(folder);
        // A folder sits under the name of frame 2, and a file cannot be renamed over a folder.
        // This call also makes the output folder again, which was removed with its contents.
        std::filesystem::create_directories(blocked);
        dir.write("out/f.2.tif/kept", "user data");
        // Frame 1 can still be written, so the run gets under way and fails in the middle, with
        // status 1.
        EXPECT_EQ(run({scene_dir, pattern, "--size", "32", "--jobs", jobs}), 1);
        EXPECT_NE(err.str().find("Frame 2 could not be written to " + blocked + "."), std::string::npos) << err.str();
        EXPECT_EQ(frames_reported(out.str()), std::vector<int>{1});
        EXPECT_EQ(out.str().find("frames rendered"), std::string::npos);
        // There must be no f.3.tif, even though with more jobs another worker may have rendered
        // frame 3 by the time frame 2 fails.
        EXPECT_EQ(entries(folder), (std::vector<std::string>{"f.1.tif", "f.2.tif"}));
        // The folder in the way keeps its file: failing must not cost the user what was there.
        EXPECT_EQ(entries(blocked), std::vector<std::string>{"kept"});
    }
}

TEST_F(RenderCommandRun, FailuresExitWithAClearMessageAndWriteNothing) {
    std::filesystem::create_directory(dir.file("empty"));
    dir.write("notafolder", "x");
    const std::string ok = dir.file("out/f.#.tif");
    // Each case breaks one thing and leaves the rest good, so the message can have just one
    // source. The range 2-4 lies partly on the sheet of 3 frames and is refused as a whole, not
    // cut down to 2-3.
    struct Case {
        Args args;
        std::string message;
    } cases[] = {
        {{dir.file("nothing"), ok}, "The scene folder " + dir.file("nothing") + " cannot be found."},
        {{dir.file("empty"), ok}, "The scene folder " + dir.file("empty") + " cannot be read as a scene."},
        {{dir.file("notafolder"), ok}, "The scene " + dir.file("notafolder") + " is not a folder"},
        {{scene_dir, ok, "--frames", "2-4"}, "The frames 2 to 4 lie outside the scene's sheet of 3 frames."},
        {{scene_dir, dir.file("missing/f.#.tif")},
         "The output folder " + dir.file("missing") + " does not exist or cannot be written."},
        {{scene_dir, dir.file("notafolder/f.#.tif")},
         "The output folder " + dir.file("notafolder") + " does not exist or cannot be written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The arguments are well formed, so the status is 1, for a run that failed, and not the 2
        // of a usage error.
        EXPECT_EQ(run(c.args), 1);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // No progress line has been printed either, so the failure came before a first frame was
        // reported.
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
}

}  // namespace
