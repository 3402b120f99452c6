// The program's EPS import client and services: DOS EPS files run from a
// private copy that is gone after the run, plain files run as they are, the
// image question is asked once per file and names one TIFF file per image,
// the panel follows the file being read, and errors come back as
// "vector/PostscriptError" with the path and the interpreter's text.
#include <gtest/gtest.h>

#include <QPixmap>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "DialogTemplate.h"
#include "EpsImportClient.h"
#include "EpsProgressPanel.h"
#include "FileRequester.h"
#include "FrameSet.h"
#include "PaintList.h"
#include "PaintTable.h"
#include "QORFileDialog.h"
#include "QORMessage.h"
#include "QORStringSet.h"
#include "RecordingAlerts.h"
#include "TempFolder.h"
#include "QORPixmap.h"
#include "TiffReader.h"
#include "VectorUiServices.h"

namespace {

const std::string kTriangle = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                              "1 0 0 setrgbcolor 10 10 moveto 90 10 lineto 50 90 lineto closepath fill\n";

// A DOS EPS file: the binary header, a preview of junk, then the section.
std::string dos_eps(const std::string& section, uint32_t offset, uint32_t length) {
    std::string out = "\xC5\xD0\xD3\xC6";
    for (uint32_t v : {offset, length})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    out.resize(30, '\0');
    out += std::string(offset - 30, '\x7F');
    return out + section;
}

// Records the file each run opens, and its size and mode at that moment.
class WatchedClient : public EpsImportClient {
public:
    using EpsImportClient::EpsImportClient;
    void file_opened(const char* path) override {
        EpsImportClient::file_opened(path);
        struct stat st{};
        opened.push_back(path);
        if (::stat(path, &st) == 0) {
            sizes.push_back(static_cast<long>(st.st_size));
            modes.push_back(st.st_mode & 0777);
        }
    }
    std::vector<std::string> opened;
    std::vector<long> sizes;
    std::vector<unsigned> modes;
};

struct Dialogs : FileDialogRunner {
    QString answer;
    int runs = 0;
    QString title;
    int run(QORFileDialog& d) override {
        ++runs;
        title = d.windowTitle();
        if (answer.isEmpty()) return int(QDialog::Rejected);
        d.selectFile(answer);
        d.accept();
        return d.result();
    }
};

struct EpsImportClientTest : ::testing::Test {
    TempFolder dir;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped{&alerts};
    Dialogs dialogs;
    QORStringSetToString memory{QORString("/")};
    PaintTable table;
    FrameSet curves;
    PaintFrame paint{&table};
    void SetUp() override {
        memory.set_fallback(QORString(dir.path.c_str()));
        set_requester_folder_memory(&memory);
        set_file_dialog_runner(&dialogs);
    }
    void TearDown() override {
        set_file_dialog_runner(nullptr);
        set_requester_folder_memory(nullptr);
    }
};

TEST_F(EpsImportClientTest, DosEpsRunsFromAPrivateCopyThatIsRemoved) {
    // A section of exactly 10000 bytes: the triangle, then a comment to fill.
    std::string section = kTriangle + "%";
    section += std::string(10000 - section.size() - 1, 'x') + "\n";
    ASSERT_EQ(section.size(), 10000u);
    const std::string path = dir.write("logo.eps", dos_eps(section, 64, 10000) + "trailing preview");
    WatchedClient client(&curves, &paint);
    EXPECT_EQ(client.import_file(path.c_str()), nullptr);
    EXPECT_EQ(paint.count(), 1);
    ASSERT_EQ(client.opened.size(), 1u);
    const std::string copy = client.opened[0];
    EXPECT_NE(copy, path);
    EXPECT_NE(copy.find("/logo-"), std::string::npos) << copy;
    EXPECT_EQ(copy.substr(copy.size() - 4), ".eps");
    ASSERT_EQ(client.sizes.size(), 1u);
    EXPECT_EQ(client.sizes[0], 10000);
    EXPECT_EQ(client.modes[0], 0600u);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(EpsImportClientTest, WhatRunsAsItIs) {
    const struct {
        const char* name;
        std::string bytes;
        bool runs;
    } cases[] = {
        {"plain", kTriangle, true},
        // A header whose section lies past the end of the file is not trusted.
        {"past the end", dos_eps(kTriangle, 64, 100000), true},
        {"missing", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".eps");
        if (c.runs) dir.write(std::string(c.name) + ".eps", c.bytes);
        WatchedClient client(&curves, &paint);
        const char* error = client.import_file(path.c_str());
        if (!c.runs) {
            EXPECT_EQ(error, nullptr);
            EXPECT_TRUE(client.opened.empty());
        } else {
            ASSERT_EQ(client.opened.size(), 1u);
            EXPECT_EQ(client.opened[0], path);
        }
    }
}

TEST_F(EpsImportClientTest, ImageNames) {
    const struct {
        const char* chosen;
        const char* next;
    } cases[] = {
        {"/d/pic.tiff", "/d/pic1.tiff"},   {"/d/pic1.tiff", "/d/pic2.tiff"},
        {"/d/scan9.tiff", "/d/scan10.tiff"}, {"/d/pic7.tif", "/d/pic8.tiff"},
        {"/d/scan009.tiff", "/d/scan10.tiff"},
        {"/d/x99999999999999999999.tiff", "/d/x100000000000000000000.tiff"},
        // Without an extension the image stays in the chosen folder.
        {"/d.v2/pic", "/d.v2/pic1.tiff"},  {"12", "13.tiff"},
    };
    for (const auto& c : cases) EXPECT_EQ(next_image_file_name(c.chosen), c.next) << c.chosen;
}

TEST_F(EpsImportClientTest, TheImageQuestionIsAskedOncePerClient) {
    {
        // Save, with scan9.tiff chosen: scan10.tiff, then scan11.tiff.
        alerts.answer = 1;
        dialogs.answer = QString::fromStdString(dir.file("scan9.tiff"));
        EpsImportClient client(&curves, &paint);
        EXPECT_EQ(std::string(client.image_file_path()), dir.file("scan10.tiff"));
        EXPECT_EQ(std::string(client.image_file_path()), dir.file("scan11.tiff"));
        EXPECT_EQ(alerts.texts.size(), 1u);
        EXPECT_EQ(alerts.texts[0], QORMessage("vector/EPSBitmap").text.c_str());
        EXPECT_EQ(alerts.titles[0], QORMessage("vector/EPSConversion").text.c_str());
        EXPECT_EQ(dialogs.title, "Save TIFF image");
    }
    {
        // Ignore: no image is kept, and no question follows.
        alerts.answer = 0;
        EpsImportClient client(&curves, &paint);
        EXPECT_EQ(client.image_file_path(), nullptr);
        EXPECT_EQ(client.image_file_path(), nullptr);
        EXPECT_EQ(alerts.texts.size(), 2u);
        EXPECT_EQ(dialogs.runs, 1);
    }
    // Through a run: two images, one question.
    alerts.answer = 0;
    const std::string path = dir.write("images.eps", "%!PS\n2 2 8 [2 0 0 2 0 0] {<00ff00ff>} image\n"
                                                     "2 2 8 [2 0 0 2 0 0] {<ff00ff00>} image\n");
    EpsImportClient client(&curves, &paint);
    EXPECT_EQ(client.import_file(path.c_str()), nullptr);
    EXPECT_EQ(alerts.texts.size(), 3u);
}

TEST_F(EpsImportClientTest, SavedImagesAreWrittenOneTiffEach) {
    alerts.answer = 1;
    dialogs.answer = QString::fromStdString(dir.file("scan9.tiff"));
    const std::string path = dir.write("saved.eps", "%!PS\n2 2 8 [2 0 0 2 0 0] {<00ff00ff>} image\n"
                                                    "2 1 8 [2 0 0 1 0 0] {<40c0>} image\n");
    {
        EpsImportClient client(&curves, &paint);
        EXPECT_EQ(client.import_file(path.c_str()), nullptr);
    }
    const struct {
        const char* name;
        int width, height;
        std::vector<int> grey;
    } cases[] = {{"scan10.tiff", 2, 2, {0, 255, 0, 255}}, {"scan11.tiff", 2, 1, {0x40, 0xc0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::filesystem::exists(dir.file(c.name)));
        QORPixmap back(1, 1, QORPixmap::GREY8);
        TiffReader reader{QORString(dir.file(c.name).c_str())};
        reader.read(&back, false);
        ASSERT_EQ(reader.error_code(), 0);
        ASSERT_EQ(back.width(), c.width);
        ASSERT_EQ(back.height(), c.height);
        for (int i = 0; i < c.width * c.height; ++i) {
            const unsigned char* px = back.row(i / c.width) + (i % c.width) * back.bytes_per_row() / c.width;
            EXPECT_EQ(px[0], c.grey[i]) << "pixel " << i;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("scan12.tiff")));
}

TEST_F(EpsImportClientTest, ThePanelFollowsTheFileBeingRead) {
    EpsImportClient client(&curves, &paint);
    RealisedDialog& d = client.progress_panel().dialog();
    client.file_opened("/x/a.eps");
    EXPECT_EQ(d.item_text(1001), "/x/a.eps");
    EXPECT_EQ(d.item_text(1006), "0");
    // The first call and every eighth after it move the bar.
    std::vector<std::string> shown;
    for (int call = 0; call < 17; ++call) {
        client.file_progress("/x/a.eps", call + 1);
        shown.push_back(d.item_text(1006));
    }
    EXPECT_EQ(shown[0], "1");
    EXPECT_EQ(shown[7], "1");
    EXPECT_EQ(shown[8], "9");
    EXPECT_EQ(shown[15], "9");
    EXPECT_EQ(shown[16], "17");
    // Closing the file leaves the path in view.
    client.file_closed("/x/a.eps");
    EXPECT_EQ(d.item_text(1001), "/x/a.eps");
    EXPECT_EQ(EpsProgressPanel::eps_dialog_template().id, 346);
    // The panel's picture, for a person to look at.
    d.show();
    d.grab().save(KALDRA_TEST_OUTPUT "/eps_progress_panel.png");
}

TEST_F(EpsImportClientTest, ServicesChooseAndImport) {
    // Cancelling the requester leaves the list as it was.
    QORStringSet files;
    EXPECT_FALSE(choose_vector_files(files));
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(dialogs.title, "Open Vector Files");
    const std::string good = dir.write("good.eps", kTriangle);
    dialogs.answer = QString::fromStdString(good);
    EXPECT_TRUE(choose_vector_files(files));
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(std::string(files.at(0)), good);

    EXPECT_EQ(std::string(import_vector_file(good.c_str(), curves, paint).c_str()), "");
    const std::string bad = dir.write("bad.eps", "%!PS\nnosuchoperator\n");
    EXPECT_EQ(std::string(import_vector_file(bad.c_str(), curves, paint).c_str()),
              QORMessage("vector/PostscriptError", bad.c_str(),
                         "%%[ Error: undefined; OffendingCommand: nosuchoperator ]%%\n")
                  .text.c_str());
}

}  // namespace
