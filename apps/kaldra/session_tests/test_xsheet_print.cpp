// File > Print of the exposure-sheet window in the program: the whole sheet
// goes to the printer the print dialog chooses (a PDF file here), set up as
// File > Page Setup left it, one labelled page per part of the sheet, read
// back with the poppler tools; the window shows the sheet as before.
#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "FakePrintJobService.h"
#include "FakePrintSetupService.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "QtMenuModel.h"
#include "SceneWindowSet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

constexpr int kPageSetup = 51050, kPrint = 57607;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    return out;
}

// A field of pdfinfo's answer ("Pages", "Page size"), trimmed.
std::string pdf_field(const std::string& pdf, const std::string& field) {
    const std::string info = run("pdfinfo '" + pdf + "' 2>/dev/null");
    std::smatch m;
    if (!std::regex_search(info, m, std::regex(field + ":\\s*([^\\n]*)"))) return "";
    return m[1];
}

std::string page_text(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    return run("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null");
}

// Page 1 of the PDF at 72 dpi in greys (one pixel to the point), row by row; empty when it cannot be read.
std::vector<std::vector<unsigned char>> first_page_grey(const std::string& pdf, const std::string& stem) {
    run("pdftoppm -r 72 -gray -f 1 -l 1 '" + pdf + "' '" + stem + "' 2>/dev/null");
    std::vector<std::vector<unsigned char>> rows;
    for (const char* suffix : {"-1.pgm", "-01.pgm"}) {
        FILE* f = std::fopen((stem + suffix).c_str(), "rb");
        if (f == nullptr) continue;
        int w = 0, h = 0, max = 0;
        if (std::fscanf(f, "P5 %d %d %d", &w, &h, &max) == 3 && w > 0 && h > 0 && max == 255) {
            std::fgetc(f);
            rows.assign(static_cast<std::size_t>(h), std::vector<unsigned char>(static_cast<std::size_t>(w)));
            for (auto& r : rows)
                if (std::fread(r.data(), 1, r.size(), f) != r.size()) rows.clear();
        }
        std::fclose(f);
        break;
    }
    return rows;
}

}  // namespace

class XSheetPrintInProgram : public ProgramSession {
protected:
    // The sample open with its sheet window in front.
    XSheetWindow_WIN32* open_sample() {
        if (!open(sample_copy())) return nullptr;
        settle();
        XSheetWindow_WIN32* w = sheet_window();
        if (w == nullptr) return nullptr;
        w->to_front();
        settle();
        return w;
    }
    // File > Print as the user picks it: the File menu opens (its items
    // updated) and the item, which must be enabled, is triggered.
    bool print_from_menu() {
        QAction* item = app->main_frame()->menu_model().find(kPrint);
        if (item == nullptr) return false;
        for (QObject* p = item->parent(); p != nullptr; p = p->parent())
            if (auto* menu = qobject_cast<QMenu*>(p); menu && !qobject_cast<QMenu*>(menu->parent())) {
                menu->aboutToShow();
                break;
            }
        if (!app->main_frame()->menu_model().is_enabled(kPrint)) return false;
        item->trigger();
        settle();
        return true;
    }
    FakePrintJobService job;
    ScopedPrintJobService scoped_job{&job};
};

TEST_F(XSheetPrintInProgram, PrintPutsTheWholeSheetOnLabelledPagesOfTheSetUpPaper) {
    struct Case {
        const char* what;
        const char* paper;
        bool landscape;
        double width_mm, height_mm;
        std::vector<std::string> sheets;  // the sheet page of each printed page
    } cases[] = {
        // 44 of the sheet's 17-point rows (112 of them) fit the height of A4
        // with its 10 mm margins and the label's band, upright or A3 across;
        // the sample's columns need two pages across upright A4, one across A3.
        {"A4 upright, as the program starts", nullptr, false, 210.0, 297.0, {"1A", "1B", "2A", "2B", "3A", "3B"}},
        {"A3 across, from Page Setup", "A3", true, 297.0, 420.0, {"1A", "2A", "3A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XSheetWindow_WIN32* w = open_sample();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->root_view(), nullptr);
        FakePrintSetupService setup;
        ScopedPrintSetupService scoped_setup(&setup);
        if (c.paper != nullptr) {
            setup.answer.paper = c.paper;
            setup.answer.landscape = c.landscape;
            setup.answer.paper_width_mm = c.width_mm;
            setup.answer.paper_height_mm = c.height_mm;
            choose(kPageSetup);
            w->to_front();
            settle();
        }
        // 100 frames, 112 rows with the header and the trailing rows.
        ASSERT_TRUE(w->set_length(100));
        settle();
        // Scrolled down: the print still starts at the first frame.
        w->root_view()->set_first_frame(20);
        const int first_shown = w->root_view()->inq_first_frame();
        job.pdf_path = home.file(std::string("sheet-") + (c.paper ? c.paper : "default") + ".pdf");
        const std::string scene = std::filesystem::path(app->current_scene()->name().c_str()).filename().string();

        ASSERT_TRUE(print_from_menu()) << "File > Print is enabled with the sheet window in front";
        ASSERT_EQ(job.opened_on.size(), 1u) << "the print dialog opened once";
        EXPECT_EQ(job.opened_on[0].landscape, c.landscape);
        const std::string pdf = job.pdf_path;
        ASSERT_TRUE(std::filesystem::exists(pdf));
        // For a person to look at (pdftoppm renders it).
        std::filesystem::create_directories(KALDRA_TEST_OUTPUT);
        std::filesystem::copy_file(pdf, std::string(KALDRA_TEST_OUTPUT "/") + std::filesystem::path(pdf).filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
        std::smatch size;
        const std::string size_text = pdf_field(pdf, "Page size");
        ASSERT_TRUE(std::regex_search(size_text, size, std::regex("([0-9.]+) x ([0-9.]+) pts"))) << size_text;
        const double long_pt = std::max(c.width_mm, c.height_mm) * 72.0 / 25.4;
        const double short_pt = std::min(c.width_mm, c.height_mm) * 72.0 / 25.4;
        EXPECT_NEAR(std::stod(size[1]), c.landscape ? long_pt : short_pt, 1.0) << size_text;
        EXPECT_NEAR(std::stod(size[2]), c.landscape ? short_pt : long_pt, 1.0) << size_text;
        const int pages = std::atoi(pdf_field(pdf, "Pages").c_str());
        ASSERT_EQ(w->root_view()->inq_row_height(), 17.0);
        ASSERT_EQ(pages, static_cast<int>(c.sheets.size()));
        // Each page names its place in the grid, the scene, the date and the time.
        for (int i = 1; i <= pages; ++i) {
            const std::string text = page_text(pdf, i);
            const std::string want = "Sheet " + c.sheets[static_cast<std::size_t>(i - 1)] + " : " + scene +
                                     " : \\d+ \\w+ \\d{4} : \\d+:\\d\\d";
            EXPECT_TRUE(std::regex_search(text, std::regex(want))) << "page " << i << ":\n" << text;
        }
        // The first page starts at the first frame, though the window shows frame 20 first.
        const std::string first = page_text(pdf, 1);
        EXPECT_TRUE(std::regex_search(first, std::regex("Ball 1\\s"))) << first;
        EXPECT_NE(first.find("Ball 21"), std::string::npos) << first;
        // The band at the bottom of the first page, a full page of rows, is
        // left to the label: beside the label nothing of the sheet enters it,
        // though the first frames' holds run on down the sheet.
        const auto grey = first_page_grey(pdf, home.file("page"));
        ASSERT_FALSE(grey.empty());
        const double margin_pt = 10.0 * 72.0 / 25.4, rows_pt = 44 * 17.0 + 2.0;
        const auto band_top = static_cast<std::size_t>(std::lround(margin_pt + rows_pt + 1.0));
        const std::size_t band_bottom = band_top + 18, width = grey.front().size();
        ASSERT_LT(band_bottom, grey.size());
        auto dark_in = [&](std::size_t y, std::size_t x0, std::size_t x1) {
            return std::count_if(grey[y].begin() + static_cast<long>(x0), grey[y].begin() + static_cast<long>(x1),
                                 [](unsigned char v) { return v < 160; });
        };
        // The label is centred on the page's part of the sheet, which the
        // columns' widths decide: the band's dark pixels span the label's
        // width only, where a sheet line entering the band spans the sheet.
        std::size_t left = width, right = 0;
        for (std::size_t y = band_top; y < band_bottom; ++y)
            for (std::size_t x = 0; x < width; ++x)
                if (grey[y][x] < 160) left = std::min(left, x), right = std::max(right, x);
        ASSERT_LE(left, right) << "the label is in the band";
        EXPECT_LT(right - left, 300u) << "pixels of the band beside the label, from " << left << " to " << right;
        EXPECT_GT(dark_in(band_top - 4, 0, width / 2 - 150), 5) << "the sheet's last row above it";
        // The window shows the sheet as it did.
        EXPECT_EQ(w->root_view()->inq_first_frame(), first_shown);
        EXPECT_FALSE(w->root_view()->inq_printing());
        EXPECT_EQ(w->root_view()->page_info(), nullptr);
        job.opened_on.clear();
        choose(57602);  // File > Close
    }
}

// A cancelled dialog prints nothing; a printer that cannot be opened neither,
// and the window goes on showing the sheet as it was.
TEST_F(XSheetPrintInProgram, ACancelledOrFailedPrintLeavesTheSheetAsItWas) {
    struct Case {
        const char* what;
        bool accept;
        const char* file;  // in the home folder, or absolute
    } cases[] = {
        {"cancelled", false, "cancelled.pdf"},
        {"no such folder", true, "/nonexistent-folder/sheet.pdf"},
    };
    XSheetWindow_WIN32* w = open_sample();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->root_view(), nullptr);
    w->root_view()->set_first_frame(3);
    const int first = w->root_view()->inq_first_frame();
    const QORRectangle bounds = w->root_view()->bounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        job.opened_on.clear();
        job.accept = c.accept;
        job.pdf_path = c.file[0] == '/' ? std::string(c.file) : home.file(c.file);
        choose(kPrint);
        EXPECT_EQ(job.opened_on.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(job.pdf_path));
        EXPECT_TRUE(alerts.texts.empty());
        EXPECT_EQ(w->root_view()->inq_first_frame(), first);
        EXPECT_EQ(w->root_view()->bounds(), bounds);
        EXPECT_FALSE(w->root_view()->inq_printing());
        EXPECT_FALSE(w->xsheet_canvas()->is_printing());
    }
}
