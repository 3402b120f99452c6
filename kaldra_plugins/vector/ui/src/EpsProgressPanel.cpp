/*
 * Lays out and updates a progress display on top of the general progress panel. The base class
 * receives the template and realises the controls, and the constructor then adjusts them and wires
 * Stop. The setters find their controls by the ids above the template, so those ids and the
 * template must agree.
 */
#include "EpsProgressPanel.h"

#include <QLineEdit>
#include <QProgressBar>
#include <string>

#include "DialogTemplate.h"

namespace {
constexpr int kPath = 1001, kBar = 1003, kValue = 1006, kStop = 1000;
}  // namespace

const DialogTemplate& EpsProgressPanel::eps_dialog_template() {
    static const DialogTemplate t{346, "Progress", 262, 71,
                                  {{1012, DialogItemKind::kGroupBox, "Progress", 7, 7, 245, 56, 0},
                                   {kBar, DialogItemKind::kProgressBar, "", 15, 20, 230, 9, 0},
                                   {1013, DialogItemKind::kStatic, "Reading from:", 15, 34, 45, 8, 0},
                                   {kValue, DialogItemKind::kEdit, "", 207, 34, 34, 12, 0},
                                   {kPath, DialogItemKind::kEdit, "", 15, 46, 194, 12, 0},
                                   {kStop, DialogItemKind::kButton, "Stop", 211, 44, 33, 14, 0}}};
    return t;
}

EpsProgressPanel::EpsProgressPanel(Services services) : ProgressPanel(eps_dialog_template(), std::move(services)) {
    // Read-only stops typing by the user, while the setters can still change the text.
    for (int id : {kPath, kValue})
        if (auto* e = dialog().item_as<QLineEdit>(id)) e->setReadOnly(true);
    if (auto* e = dialog().item_as<QLineEdit>(kValue)) e->setAlignment(Qt::AlignRight);
    // Stop marks the operation and puts the panel away.
    dialog().set_item_action(kStop, [this] {
        press_stop();
        dialog().hide();
    });
}

void EpsProgressPanel::set_reading_from(const QORString& text) {
    // A null string shows as an empty path, since item text is not built from a null pointer.
    dialog().set_item_text(kPath, text.c_str() != nullptr ? text.c_str() : "");
}

void EpsProgressPanel::set_range(int low, int high) {
    if (auto* bar = dialog().item_as<QProgressBar>(kBar)) bar->setRange(low, high);
}

void EpsProgressPanel::set_position(int percent) {
    if (auto* bar = dialog().item_as<QProgressBar>(kBar)) {
        bar->setValue(percent);
        // setValue() alone leaves the drawing to the event loop; repaint() draws the bar before
        // returning, even while a long read keeps that loop waiting.
        bar->repaint();
    }
    dialog().set_item_text(kValue, std::to_string(percent));
}
