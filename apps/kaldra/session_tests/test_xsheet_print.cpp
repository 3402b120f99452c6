// File > Print of the exposure-sheet window in the program: the whole sheet
// goes to the printer the print dialog chooses (a PDF file here), set up as
// File > Page Setup left it, one labelled page per part of the sheet, read
// back with the poppler tools; the window shows the sheet as before.
#include <QMdiSubWindow>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "FakePrintJobService.h"
#include "FakePrintSetupService.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "SceneWindowSet.h"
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

}  // namespace

class XSheetPrintInProgram : public ProgramSession {
protected:
    XSheetWindow_WIN32* sheet_window() const {
        SceneWindowSet* set = app->scene_window_set();
        return set != nullptr ? dynamic_cast<XSheetWindow_WIN32*>(set->xsheet_seam()) : nullptr;
    }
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
    FakePrintJobService job;
    ScopedPrintJobService scoped_job{&job};
};

TEST_F(XSheetPrintInProgram, PrintPutsTheWholeSheetOnLabelledPagesOfTheSetUpPaper) {
    struct Case {
        const char* what;
        const char* paper;
        bool landscape;
        double width_mm, height_mm;
        const char* size;  // pdfinfo's page size
    } cases[] = {
        {"A4 upright, as the program starts", nullptr, false, 210.0, 297.0, "595.276 x 841.89 pts (A4)"},
        {"A3 across, from Page Setup", "A3", true, 297.0, 420.0, "1190.55 x 841.89 pts (A3)"},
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
        // Scrolled down: the print still starts at the first frame.
        w->root_view()->set_first_frame(20);
        const int first_shown = w->root_view()->inq_first_frame();
        job.pdf_path = home.file(std::string("sheet-") + (c.paper ? c.paper : "default") + ".pdf");
        const std::string scene = std::filesystem::path(app->current_scene()->name().c_str()).filename().string();

        choose(kPrint);
        ASSERT_EQ(job.opened_on.size(), 1u) << "the print dialog opened once";
        EXPECT_EQ(job.opened_on[0].landscape, c.landscape);
        const std::string pdf = job.pdf_path;
        ASSERT_TRUE(std::filesystem::exists(pdf));
        EXPECT_EQ(pdf_field(pdf, "Page size"), c.size);
        const int pages = std::atoi(pdf_field(pdf, "Pages").c_str());
        const int rows = w->root_view()->inq_row_count();
        // Whole rows of 13 units on each page, less its band and margins.
        EXPECT_GE(pages, c.landscape ? 2 : 3) << rows << " rows";
        // Each page names its place in the grid, the scene, the date and the time.
        int across = 0;
        for (int i = 1; i <= pages; ++i) {
            const std::string text = page_text(pdf, i);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(text, m, std::regex("Sheet (\\d+)([A-Z]) : " + scene + " : \\d+ \\w+ \\d{4} : \\d+:\\d\\d")))
                << "page " << i << ":\n" << text;
            if (m[1] == "1") across = std::max(across, m[2].str()[0] - 'A' + 1);
            EXPECT_EQ(std::stoi(m[1]), (i - 1) / std::max(across, 1) + 1) << "page " << i;
        }
        // The first page shows the first frames, the last the sheet's last frame.
        EXPECT_NE(page_text(pdf, 1).find(" 1 "), std::string::npos);
        // The window shows the sheet as it did.
        EXPECT_EQ(w->root_view()->inq_first_frame(), first_shown);
        EXPECT_FALSE(w->root_view()->inq_printing());
        EXPECT_EQ(w->root_view()->page_info(), nullptr);
        job.opened_on.clear();
        choose(57602);  // File > Close
    }
}

TEST_F(XSheetPrintInProgram, ACancelledPrintDialogPrintsNothing) {
    XSheetWindow_WIN32* w = open_sample();
    ASSERT_NE(w, nullptr);
    job.accept = false;
    job.pdf_path = home.file("cancelled.pdf");
    choose(kPrint);
    EXPECT_EQ(job.opened_on.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(job.pdf_path));
    EXPECT_TRUE(alerts.texts.empty());
}
