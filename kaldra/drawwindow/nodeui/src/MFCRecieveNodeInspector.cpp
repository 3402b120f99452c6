#include "MFCRecieveNodeInspector.h"

#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "ControlResizer.h"
#include "InspectorWindow.h"
#include "QtControlGeometry.h"
#include "ReceiverColumnUI.h"
#include "ResizeRule.h"

class MFCRecieveNodeInspector::Widget : public QWidget {
public:
    explicit Widget(MFCRecieveNodeInspector& page) : page_(page) {}

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        page_.on_set_active();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (page_.resizer_->measured()) page_.resizer_->apply();
    }

private:
    MFCRecieveNodeInspector& page_;
};

MFCRecieveNodeInspector::MFCRecieveNodeInspector(ReceiverColumnUI& owner)
    : owner_(owner), page_(std::make_unique<Widget>(*this)) {
    page_->resize(160, 140);
    auto* group = new QGroupBox(QStringLiteral("Transmitter"), page_.get());
    group->setObjectName(QString::number(kGroup));
    group->setGeometry(7, 7, 146, 126);
    list_ = new QListWidget(page_.get());
    list_->setObjectName(QString::number(kList));
    list_->setGeometry(14, 26, 132, 100);
    geometry_ = std::make_unique<QtControlGeometry>(page_.get());
    geometry_->add(kGroup, group);
    geometry_->add(kList, list_);
    resizer_ = std::make_unique<ControlResizer>(geometry_.get());
    resizer_->add_rule(new EdgeResizeRule(-1, kGroup, 3, 3));
    resizer_->add_rule(new EdgeResizeRule(-1, kList, 3, 3));
    // Measured at the page's design size: the window may have grown the page before it is first shown.
    resizer_->measure(-1);
    QObject::connect(list_, &QListWidget::currentRowChanged, page_.get(), [this](int row) {
        if (!filling_) selection_changed(row);
    });
}

MFCRecieveNodeInspector::~MFCRecieveNodeInspector() = default;

QWidget* MFCRecieveNodeInspector::page_widget() { return page_.get(); }

void MFCRecieveNodeInspector::refresh() {
    owner_.set_window(window());
    owner_.inspect();
}

void MFCRecieveNodeInspector::on_set_active() {
    inspector_page_activated(this);
    resizer_->measure(-1);
    resizer_->apply();
}

void MFCRecieveNodeInspector::fill_list() {
    filling_ = true;
    list_->clear();
    owner_.read_transmitters();
    const int count = owner_.transmitter_count();
    for (int i = 0; i < count; ++i) list_->addItem(QString::fromUtf8(owner_.display_name(i).c_str()));
    list_->addItem(QStringLiteral("Not Connected"));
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
