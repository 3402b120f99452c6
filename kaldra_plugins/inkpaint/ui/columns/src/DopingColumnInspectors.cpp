#include "DopingColumnInspectors.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "CNodeInkPaint.h"
#include "ControlResizer.h"
#include "DopingSubColumn.h"
#include "InspectedSubColumns.h"
#include "LevelDialogHooks.h"
#include "PageMinimumSize.h"

MFCDopingColumnInspector::MFCDopingColumnInspector(DopingColumnInspector& owner) {
    setObjectName(QStringLiteral("MFCDopingColumnInspector"));
    setWindowTitle(QStringLiteral("Property Page"));
    auto* layout = new QVBoxLayout(this);
    auto* naming = new QPushButton(QStringLiteral("Naming Panel..."), this);
    naming->setObjectName(QString::number(kNamingPanel));
    layout->addWidget(naming);
    layout->addStretch(1);
    QObject::connect(naming, &QPushButton::clicked, this, [&owner] { owner.open_naming_panel(); });
}

DopingColumnInspector& DopingColumnInspector::instance() {
    static auto* one = new DopingColumnInspector;  // kept for the process, as the inspector's pages are
    return *one;
}

DopingColumnInspector::DopingColumnInspector()
    : page_(std::make_unique<MFCDopingColumnInspector>(*this)), resizer_(page_minimum_size(*page_)) {}

DopingColumnInspector::~DopingColumnInspector() = default;

std::vector<DopingSubColumn*> DopingColumnInspector::inspected() const {
    std::vector<DopingSubColumn*> out;
    for (SubColumn* s : subcolumns_of(this, inspected_subcolumns()))
        if (auto* d = dynamic_cast<DopingSubColumn*>(s)) out.push_back(d);
    return out;
}

void DopingColumnInspector::open_naming_panel() {
    LevelDialogHooks* hooks = LevelDialogHooks::installed();
    if (hooks == nullptr) return;
    for (DopingSubColumn* column : inspected()) {
        auto* node = dynamic_cast<CNodeInkPaint*>(column->level());
        if (node != nullptr && node->drawing_list() != nullptr) hooks->set_up_key_naming(*column, *node->drawing_list(), true);
    }
    inspect();
}

DopingKeyCellInspector& DopingKeyCellInspector::instance() {
    static DopingKeyCellInspector inspector;
    return inspector;
}
