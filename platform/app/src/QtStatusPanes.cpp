/*
 * Fills a status bar with a stretching message on the left and two fixed lock panes on the right.
 * Locks are shown by setting or emptying a pane's text, not by hiding the pane, so the layout
 * stays put. The labels are children of the bar and must not be used after it is gone.
 */
#include "QtStatusPanes.h"

#include <QLabel>
#include <QStatusBar>

QtStatusPanes::QtStatusPanes(QStatusBar* bar)
    : message_(new QLabel(bar)), caps_(new QLabel(bar)), num_(new QLabel(bar)) {
    bar->addWidget(message_, 1);
    // Wide enough for their text whether lit or not, so the bar never shifts.
    for (QLabel* pane : {caps_, num_}) {
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance("CAPS") + 8);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameShape(QFrame::StyledPanel);
        bar->addPermanentWidget(pane);
    }
}

void QtStatusPanes::set_message(const std::string& text) { message_->setText(QString::fromStdString(text)); }
std::string QtStatusPanes::message() const { return message_->text().toStdString(); }

void QtStatusPanes::set_locks(bool caps, bool num) {
    caps_->setText(caps ? "CAP" : "");
    num_->setText(num ? "NUM" : "");
}
