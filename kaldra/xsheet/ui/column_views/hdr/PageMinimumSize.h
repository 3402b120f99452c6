// The resizer of a page laid out by Qt layouts: no rules, its reference the
// page's size hint, so that the Properties window keeps the page at least
// that big.
#pragma once
#include <memory>

class ControlResizer;
class QWidget;

std::unique_ptr<ControlResizer> page_minimum_size(QWidget& page);
