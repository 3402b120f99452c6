/*
 * Returns a new resizer, owned by the caller, measured with the size hint of the finished page.
 */
#include "PageMinimumSize.h"

#include <QWidget>

#include "ControlResizer.h"

std::unique_ptr<ControlResizer> page_minimum_size(QWidget& page) {
    auto resizer = std::make_unique<ControlResizer>(nullptr);
    const QSize hint = page.sizeHint();
    resizer->measure_with_size(hint.width(), hint.height());
    return resizer;
}
