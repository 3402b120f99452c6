/*
 * Shows three lines of text in a fixed modal dialog. The setters write straight into the dialog's
 * items and version_line() reads one back, so the dialog itself is the only store. The lines have
 * to be set before run(), which returns once the dialog has ended.
 */
#include "InfoWindow.h"

#include "DialogTemplate.h"

const DialogTemplate& InfoWindow::dialog_template() {
    static const DialogTemplate t{6000, "Info", 241, 118,
                                  {{kName, DialogItemKind::kStatic, "", 7, 20, 227, 10, dialog_item_flags::kCentred},
                                   {kVersion, DialogItemKind::kStatic, "", 7, 40, 227, 10, dialog_item_flags::kCentred},
                                   {kDate, DialogItemKind::kStatic, "", 7, 60, 227, 10, dialog_item_flags::kCentred},
                                   {dialog_results::kCancel, DialogItemKind::kDefaultButton, "Dismiss", 95, 97, 50,
                                    14, 0}}};
    return t;
}

InfoWindow::InfoWindow() : dialog_(std::make_unique<RealisedDialog>(dialog_template())) {}

InfoWindow::~InfoWindow() = default;

// The result is dropped: the one button carries the Cancel id, so there is no answer to pass on.
void InfoWindow::run() { dialog_runner().run_modal(*dialog_); }

void InfoWindow::set_name_line(const QString& text) {
    dialog_->set_item_text(kName, text.toStdString());
}

void InfoWindow::set_version_line(const QString& text) {
    dialog_->set_item_text(kVersion, text.toStdString());
}

void InfoWindow::set_date_line(const QString& text) {
    dialog_->set_item_text(kDate, text.toStdString());
}

QString InfoWindow::version_line() const {
    return QString::fromStdString(dialog_->item_text(kVersion));
}
