/*
 * Gives pages a way to ask their window for a refresh, and builds the page that shows one text.
 * Activation only sets a flag on the window; nothing is redrawn here.
 */
#include "InspectorPage.h"

#include <QLabel>
#include <QWidget>

#include "DialogTemplate.h"
#include "InspectorWindow.h"

InspectorPage::~InspectorPage() = default;

InspectorWindow* InspectorPage::activate() {
    if (window_) window_->set_refresh_pending();
    return window_;
}

MessagePage::MessagePage(const QORString& name) : name_(name), page_(std::make_unique<QWidget>()) {
    // The message page's template: 235 by 156 units, the text centred in a
    // band across the middle.
    const QRect page = dialog_units_to_pixels(0, 0, 235, 156);
    page_->resize(page.size());
    // The label is a child of the page widget, which deletes it; label_ only refers to it.
    label_ = new QLabel(QString::fromUtf8(name.c_str()), page_.get());
    label_->setAlignment(Qt::AlignCenter);
    // The band leaves 53 units above and 156 - 102 = 54 below.
    label_->setGeometry(dialog_units_to_pixels(0, 53, 235, 49));
}

MessagePage::~MessagePage() = default;

QWidget* MessagePage::page_widget() { return page_.get(); }

void MessagePage::set_text(const QORString& text) { label_->setText(QString::fromUtf8(text.c_str())); }

QORString MessagePage::text() const { return QORString(label_->text().toUtf8().constData()); }
