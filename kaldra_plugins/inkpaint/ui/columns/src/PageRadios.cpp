#include "PageRadios.h"

#include <QAbstractButton>
#include <QButtonGroup>

void check_radio(QButtonGroup* buttons, int index) {
    if (QAbstractButton* b = index >= 0 ? buttons->button(index) : nullptr) {
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: none only outside it.
    buttons->setExclusive(false);
    for (QAbstractButton* each : buttons->buttons()) each->setChecked(false);
    buttons->setExclusive(true);
}
