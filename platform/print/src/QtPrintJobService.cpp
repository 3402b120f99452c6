/*
 * Shows the Qt print dialog unless another service is installed, and carries a page set-up over to
 * a QPrinter. The installed service is a plain pointer that is not owned, so it must stay alive
 * until it is replaced or removed.
 */
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "PrintJobService.h"
#include "PrintSetupService.h"

namespace {

class QtPrintJobService : public PrintJobService {
public:
    bool run_print_dialog(QPrinter& printer) override {
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(QStringLiteral("Print"));
        return dialog.exec() == QDialog::Accepted;
    }
};

PrintJobService*& installed() {
    static PrintJobService* service = nullptr;
    return service;
}

}  // namespace

PrintJobService& print_job_service() {
    static QtPrintJobService qt;
    return installed() ? *installed() : qt;
}

void set_print_job_service(PrintJobService* service) { installed() = service; }

void apply_page_setup(QPrinter& printer, const PageSetup& s) {
    // An unknown printer name is ignored and the printer keeps its own. This comes before the
    // layout, since switching printers can alter the page size.
    if (!s.printer.empty() && !QPrinterInfo::printerInfo(QString::fromStdString(s.printer)).isNull())
        printer.setPrinterName(QString::fromStdString(s.printer));
    // Fuzzy matching lets sizes that are slightly off still count as the standard paper.
    const QPageSize size(QSizeF(s.paper_width_mm, s.paper_height_mm), QPageSize::Millimeter,
                         QString::fromStdString(s.paper), QPageSize::FuzzyMatch);
    printer.setPageLayout(QPageLayout(size, s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(s.margin_left_mm, s.margin_top_mm, s.margin_right_mm,
                                                s.margin_bottom_mm),
                                      QPageLayout::Millimeter));
}
