/*
 * Shows the transmitters as list rows and passes the user's choice to the owner's tune(). Rows 0
 * to count - 1 are transmitters, row count is "Not Connected", and "(Multiple Selection)" may
 * follow. The filling_ flag separates row changes made by the code from those made by the user.
 */
#include "MFCRecieveNodeInspector.h"

#include <QListWidget>

#include "ControlResizer.h"
#include "ReceiverColumnUI.h"
#include "ResizeRule.h"

MFCRecieveNodeInspector::MFCRecieveNodeInspector(ReceiverColumnUI& owner)
    : InspectorClientPage(owner, 120, 110,
                          {{kGroup, PageControl::kGroup, "Transmitter", 4, 4, 112, 102},
                           {kList, PageControl::kList, "", 10, 16, 100, 84}}),
      owner_(owner),
      list_(control_as<QListWidget>(kList)) {
    resizer()->add_rule(new EdgeResizeRule(-1, kGroup, 3, 3));
    resizer()->add_rule(new EdgeResizeRule(-1, kList, 3, 3));
    // Measured at the page's design size: the window may have grown the page before it is first shown.
    resizer()->measure(-1);
    QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int row) {
        if (!filling_) selection_changed(row);
    });
}

MFCRecieveNodeInspector::~MFCRecieveNodeInspector() = default;

void MFCRecieveNodeInspector::fill_list() {
    // Clearing the list and setting its row emit currentRowChanged; without the flag, filling the
    // page would tune the receivers.
    filling_ = true;
    list_->clear();
    owner_.read_transmitters();
    const int count = owner_.transmitter_count();
    for (int i = 0; i < count; ++i) list_->addItem(QString::fromUtf8(owner_.display_name(i).c_str()));
    list_->addItem(QStringLiteral("Not Connected"));
    // With three transmitters, -1 becomes row 3, "Not Connected", and kMultiple becomes row 4.
    int selection = owner_.current_index();
    if (selection == -1) selection = count;
    if (selection == ReceiverColumnUI::kMultiple) {
        list_->addItem(QStringLiteral("(Multiple Selection)"));
        selection = count + 1;
    }
    if (selection >= 0) list_->setCurrentRow(selection);
    filling_ = false;
}

void MFCRecieveNodeInspector::selection_changed(int row) {
    // Qt reports -1 when the list has no current row.
    if (row < 0) return;
    if (row <= owner_.transmitter_count()) {
        owner_.tune(row);
        return;
    }
    // The "(Multiple Selection)" row: nothing changes and it stays selected.
    const int current = owner_.current_index();
    filling_ = true;
    list_->setCurrentRow(current >= 0 ? current : row);
    filling_ = false;
}
