#include "DopingColumnInspectors.h"

DopingColumnInspector& DopingColumnInspector::instance() {
    static DopingColumnInspector inspector;
    return inspector;
}

DopingKeyCellInspector& DopingKeyCellInspector::instance() {
    static DopingKeyCellInspector inspector;
    return inspector;
}
