/*
 * Runs a modal Qt dialog on a temporary printer and reads the result back into the caller's
 * PageSetup. The set-up goes in through apply_page_setup and comes out through setup_of, so a
 * field must be handled in both to survive the trip. An installed service, which is not owned,
 * takes the place of the dialog.
 */
#include <memory>

#include <QDialogButtonBox>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include "PrintJobService.h"
#include "PrintSetupService.h"

namespace {

// The page size is read upright whatever the orientation: A4 landscape gives 210 by 297 with
// landscape true.
PageSetup setup_of(const QPrinter& printer) {
    PageSetup s;
    s.printer = printer.printerName().toStdString();
    const QPageLayout layout = printer.pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    s.paper = layout.pageSize().name().toStdString();
    s.landscape = layout.orientation() == QPageLayout::Landscape;
    s.paper_width_mm = mm.width();
    s.paper_height_mm = mm.height();
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    s.margin_left_mm = m.left();
    s.margin_top_mm = m.top();
    s.margin_right_mm = m.right();
    s.margin_bottom_mm = m.bottom();
    return s;
}

class QtPrintSetupService : public PrintSetupService {
public:
    bool run_page_setup(PageSetup& setup) override {
        // Declared before the dialog, which points at it and so must be destroyed first.
        QPrinter printer;
        apply_page_setup(printer, setup);
        // The page dialog takes system printers only; without one the print
        // dialog sets up the file printer (its paper and orientation).
        std::unique_ptr<QDialog> dialog;
        if (printer.outputFormat() == QPrinter::NativeFormat) {
            dialog = std::make_unique<QPageSetupDialog>(&printer);
        } else {
            auto* print = new QPrintDialog(&printer);
            print->setOptions(QAbstractPrintDialog::PrintDialogOptions());
            // It sets up; it does not print.
            for (QDialogButtonBox* box : print->findChildren<QDialogButtonBox*>())
                if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
            dialog.reset(print);
        }
        dialog->setWindowTitle(QStringLiteral("Page Setup"));
        // Until here only the local printer has changed, so cancelling leaves the caller's set-up
        // as it was.
        if (dialog->exec() != QDialog::Accepted) return false;
        // The values are the printer's, so a fuzzy paper match can return slightly different sizes
        // from those given.
        setup = setup_of(printer);
        return true;
    }
};

PrintSetupService*& installed() {
    static PrintSetupService* service = nullptr;
    return service;
}

}  // namespace

PrintSetupService& print_setup_service() {
    static QtPrintSetupService qt;
    return installed() ? *installed() : qt;
}

void set_print_setup_service(PrintSetupService* service) { installed() = service; }
