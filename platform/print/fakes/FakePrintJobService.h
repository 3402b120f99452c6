// A print dialog for tests: records each printer it was opened on (paper
// size in millimetres, orientation) and prints to a PDF file, or cancels.
#pragma once
#include <QPageLayout>
#include <QPrinter>
#include <string>
#include <vector>

#include "PrintJobService.h"

class FakePrintJobService : public PrintJobService {
public:
    struct Opened {
        QSizeF paper_mm;
        bool landscape = false;
    };
    std::vector<Opened> opened_on;
    std::string pdf_path;  // where the job goes
    bool accept = true;
    bool run_print_dialog(QPrinter& printer) override {
        const QPageLayout layout = printer.pageLayout();
        opened_on.push_back({layout.pageSize().size(QPageSize::Millimeter), layout.orientation() == QPageLayout::Landscape});
        if (!accept) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf_path));
        return true;
    }
};

class ScopedPrintJobService {
public:
    explicit ScopedPrintJobService(PrintJobService* s) { set_print_job_service(s); }
    ~ScopedPrintJobService() { set_print_job_service(nullptr); }
    ScopedPrintJobService(const ScopedPrintJobService&) = delete;
    ScopedPrintJobService& operator=(const ScopedPrintJobService&) = delete;
};
