/*
 * Shows whether the inspected node columns are enabled and sets them from two buttons. A click
 * writes the flag with set_inspected_columns_flag() and then goes through refresh_page(), which
 * reads it back, so the buttons show the columns' state and not merely the click. register_ui()
 * enters the shared page in the registry under XSNode, and the page is built when instance() is
 * first called.
 */
#include "MFCNodeColumnInspector.h"

#include <QAbstractButton>

#include "ControlResizer.h"
#include "QORString.h"
#include "XSheetViewRegistry.h"

namespace {

using K = PageControl;
using P = MFCNodeColumnInspector;

XSNodeColumnUI* make_plain_ui() { return &PlainNodeColumnUI::instance(); }

}  // namespace

MFCNodeColumnInspector::MFCNodeColumnInspector(PlainNodeColumnUI& ui)
    : InspectorClientPage(ui, 63, 47,
                          {{kReference, K::kHiddenStatic, "Static", 0, 0, 63, 47},
                           {kGroup, K::kGroup, "Enabled", 4, 3, 55, 40},
                           {kEnabled, K::kRadioGroupStart, "Enabled", 10, 14, 45, 10},
                           {kDisabled, K::kRadio, "Disabled", 10, 28, 45, 10}}),
      ui_(ui) {
    // The argument is the disabled flag, so the Enabled button sends false.
    QObject::connect(control_as<QAbstractButton>(kEnabled), &QAbstractButton::clicked, page_widget(),
                     [this] { clicked(false); });
    QObject::connect(control_as<QAbstractButton>(kDisabled), &QAbstractButton::clicked, page_widget(),
                     [this] { clicked(true); });
    ControlResizer& r = *resizer();
    r.add_rule(new EdgeResizeRule(ResizeRule::kOwner, kReference, EdgeResizeRule::kFill, EdgeResizeRule::kFill));
    for (int id : {kGroup, kEnabled, kDisabled})
        r.add_rule(new EdgeResizeRule(kReference, id, EdgeResizeRule::kCentre, EdgeResizeRule::kLeadingEdge));
}

void MFCNodeColumnInspector::clicked(bool disabled) {
    set_inspected_columns_flag(disabled);
    ui_.refresh_page();
}

// 0 marks Enabled and 1 marks Disabled. Any other value leaves both unmarked, which is how no
// columns or a mix of states appears.
void MFCNodeColumnInspector::show_flag(int flag) {
    control_as<QAbstractButton>(kEnabled)->setChecked(flag == 0);
    control_as<QAbstractButton>(kDisabled)->setChecked(flag == 1);
}

PlainNodeColumnUI::PlainNodeColumnUI() : page_(std::make_unique<MFCNodeColumnInspector>(*this)) {}

void PlainNodeColumnUI::refresh_page() { page_->show_flag(inq_inspected_columns_flag()); }

PlainNodeColumnUI& PlainNodeColumnUI::instance() {
    // Kept for the run, as the page the inspector window holds is.
    static auto* one = new PlainNodeColumnUI;
    return *one;
}

void PlainNodeColumnUI::register_ui() {
    // A repeated call must not enter a second factory under the same name.
    static bool done = false;
    if (done) return;
    done = true;
    // The registry keeps the factory for the process.
    register_node_column_ui(new NodeColumnUIFunction(&make_plain_ui), QORString("XSNode"));
}
