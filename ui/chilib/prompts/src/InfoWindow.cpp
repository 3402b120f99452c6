#include "InfoWindow.h"

#include <QLabel>

#include "DialogTemplate.h"

const DialogTemplate& InfoWindow::dialog_template() {
    static const DialogTemplate t{6000, "Info", 241, 118,
                                  {{kName, DialogItemKind::kStatic, "", 7, 20, 227, 10, 0},
                                   {kVersion, DialogItemKind::kStatic, "", 7, 40, 227, 10, 0},
                                   {kDate, DialogItemKind::kStatic, "", 7, 60, 227, 10, 0},
                                   {dialog_results::kCancel, DialogItemKind::kDefaultButton, "Dismiss", 95, 97, 50,
                                    14, 0}}};
    return t;
}

InfoWindow::InfoWindow() : dialog_(std::make_unique<RealisedDialog>(dialog_template())) {
    for (int id : {kName, kVersion, kDate})
        if (auto* l = dialog_->item_as<QLabel>(id)) l->setAlignment(Qt::AlignCenter);
}

InfoWindow::~InfoWindow() = default;

void InfoWindow::run() { dialog_runner().run_modal(*dialog_); }

void InfoWindow::set_name_line(const QString& text) {
    if (auto* l = dialog_->item_as<QLabel>(kName)) l->setText(text);
}

void InfoWindow::set_version_line(const QString& text) {
    if (auto* l = dialog_->item_as<QLabel>(kVersion)) l->setText(text);
}

void InfoWindow::set_date_line(const QString& text) {
    if (auto* l = dialog_->item_as<QLabel>(kDate)) l->setText(text);
}

QString InfoWindow::version_line() const {
    auto* l = dialog_->item_as<QLabel>(kVersion);
    return l ? l->text() : QString();
}
