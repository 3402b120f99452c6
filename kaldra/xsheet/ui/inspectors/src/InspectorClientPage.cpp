/*
 * Turns a table of control descriptions into a Qt page and connects its life to an inspector
 * back-end. The constructor creates each control and registers it by id with the geometry, which
 * the resizer works through. Showing the widget calls on_set_active(), from which a derived page
 * can call activated() to pass on its window and have the layout measured. Resizes change the
 * layout only after that measurement.
 */
#include "InspectorClientPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include "ControlResizer.h"
#include "DialogTemplate.h"
#include "InspectorClient.h"
#include "InspectorWindow.h"
#include "QtControlGeometry.h"

namespace {

// Only marks the window as needing a refresh; no inspection runs from here. Each page constructor
// installs this same function.
void flag_window(InspectorWindow* window) { window->set_refresh_pending(); }

}  // namespace

// The page widget: showing it is the page's activation, resizing it applies the layout.
class InspectorClientPage::Widget : public QWidget {
public:
    explicit Widget(InspectorClientPage& page) : page_(page) {}

protected:
    // Runs on each show, not just the first, so overrides of on_set_active() must bear being
    // called repeatedly.
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        page_.on_set_active();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        page_.apply_layout();
    }

private:
    InspectorClientPage& page_;
};

// The widget, geometry and resizer are built in that order, each using the one before, and
// destroyed in reverse. The order of the members in the class must therefore stay as it is.
InspectorClientPage::InspectorClientPage(InspectorClient& client, int width, int height,
                                         std::initializer_list<PageControl> controls)
    : client_(client), widget_(std::make_unique<Widget>(*this)),
      geometry_(std::make_unique<QtControlGeometry>(widget_.get())),
      resizer_(std::make_unique<ControlResizer>(geometry_.get())) {
    install_inspector_window_flagger(&flag_window);
    widget_->resize(dialog_units_to_pixels(0, 0, width, height).size());
    for (const PageControl& c : controls) {
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(c.text);
        switch (c.kind) {
        case PageControl::kRadio:
        case PageControl::kRadioGroupStart: {
            // All radios share one parent, so Qt's automatic exclusion would treat separate groups
            // as one and let a choice in one clear the other.
            auto* radio = new QRadioButton(text, widget_.get());
            // Each group is set from the back-end's choice, not exclusive by itself.
            radio->setAutoExclusive(false);
            w = radio;
            break;
        }
        case PageControl::kButton:
            w = new QPushButton(text, widget_.get());
            break;
        case PageControl::kGroup:
            w = new QGroupBox(text, widget_.get());
            w->lower();
            break;
        case PageControl::kStatic:
        case PageControl::kHiddenStatic:
            w = new QLabel(text, widget_.get());
            break;
        case PageControl::kDropList:
            w = new QComboBox(widget_.get());
            break;
        case PageControl::kCanvas:
            w = new QWidget(widget_.get());
            break;
        case PageControl::kEdit:
            w = new QLineEdit(text, widget_.get());
            break;
        case PageControl::kCheck:
            w = new QCheckBox(text, widget_.get());
            break;
        case PageControl::kList:
            w = new QListWidget(widget_.get());
            break;
        }
        w->setObjectName(QString::number(c.id));
        w->setGeometry(dialog_units_to_pixels(c.x, c.y, c.width, c.height));
        // A hidden static is still placed and registered below, so it can be looked up by its id
        // like a visible control.
        if (c.kind == PageControl::kHiddenStatic) {
            w->hide();
            w->setEnabled(false);
        }
        geometry_->add(c.id, w);
    }
    // Groups sit behind the controls they frame.
    for (const PageControl& c : controls)
        if (c.kind == PageControl::kGroup) control(c.id)->lower();
}

// Defined here because the header only forward-declares the types held by the unique_ptrs, and
// deleting them needs the full definitions.
InspectorClientPage::~InspectorClientPage() = default;

QWidget* InspectorClientPage::page_widget() { return widget_.get(); }

void InspectorClientPage::refresh() {
    // The window is passed on before inspect(), so the back-end already has it while inspecting.
    client_.set_window(window());
    client_.inspect();
}

void InspectorClientPage::removed() {
    // The back-end is told before the base class does its own removal.
    client_.page_removing();
    InspectorPage::removed();
}

QWidget* InspectorClientPage::control(int id) const { return geometry_->control(id); }

void InspectorClientPage::activated(int reference_id) {
    client_.set_window(window());
    inspector_page_activated(this);
    // Later activations keep the first measurement, so a page shown again after a resize is not
    // measured anew.
    if (!resizer_->measured()) resizer_->measure(reference_id);
}

void InspectorClientPage::apply_layout() {
    // Qt delivers the constructor's pending resize before the first show event, when nothing has
    // been measured yet; such early resizes are ignored.
    if (resizer_->measured()) resizer_->apply();
}
