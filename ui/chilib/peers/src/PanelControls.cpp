/*
 * Supplies the panel controls that call the peer themselves, the tick box with its own click
 * order, and the number parsing behind the edit fields. A field reports whenever it loses the
 * focus, whether or not its text changed, and its kind decides whether the peer gets an integer, a
 * real number or the text. Number fields are read leniently: what follows the number is ignored,
 * and a field without one reports 0.
 */
#include "PanelControls.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "PanelPeer.h"
#include "WindowHost.h"

namespace {
// The text from its first non-blank character, as UTF-8.
std::string trimmed_front(const QString& text) {
    std::string s = text.toStdString();
    size_t i = s.find_first_not_of(" \t\r\n");
    return i == std::string::npos ? std::string() : s.substr(i);
}
}  // namespace

// Parsed as long long first, so values beyond int are clamped instead of lost: "12 mm" gives 12
// and "-3000000000" gives INT32_MIN. Digits too many even for long long are clamped by their sign.
int leading_integer(const QString& text) {
    std::string s = trimmed_front(text);
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
    size_t start = !s.empty() && s[0] == '+' ? 1 : 0;
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
    (void)end;
    if (ec == std::errc::result_out_of_range) return s.size() > start && s[start] == '-' ? INT32_MIN : INT32_MAX;
    if (ec != std::errc()) return 0;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

// Unlike leading_integer, a number out of range gives 0, not the nearest limit.
double leading_real(const QString& text) {
    std::string s = trimmed_front(text);
    size_t start = !s.empty() && s[0] == '+' ? 1 : 0;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v, std::chars_format::general);
    (void)end;
    return ec == std::errc() ? v : 0.0;
}

PanelTickBox::PanelTickBox(const QString& label, QWidget* parent) : QCheckBox(label, parent) { setTristate(true); }

// Overridden because Qt's own three-state order puts partly ticked between unticked and ticked.
void PanelTickBox::nextCheckState() {
    if (!isTristate()) {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
    }
    switch (checkState()) {
        case Qt::Unchecked: setCheckState(Qt::Checked); break;
        case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
        default: setCheckState(Qt::Unchecked); break;
    }
}

PanelEdit::PanelEdit(PanelPeer* peer, int id, int kind, QWidget* parent)
    : QLineEdit(parent), peer_(peer), id_(id), kind_(kind) {}

void PanelEdit::focusOutEvent(QFocusEvent* event) {
    // The base class goes first, so Qt has finished its own focus handling before the peer is
    // told.
    QLineEdit::focusOutEvent(event);
    const QString t = text();
    switch (kind_) {
        case kEditInteger: peer_->integer_entered(id_, leading_integer(t)); break;
        case kEditDouble: peer_->real_entered(id_, leading_real(t)); break;
        default: peer_->text_entered(id_, QORString(t.toStdString().c_str())); break;
    }
}

PanelMultiEdit::PanelMultiEdit(PanelPeer* peer, int id, QWidget* parent)
    : QPlainTextEdit(parent), peer_(peer), id_(id) {}

void PanelMultiEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    QString t = toPlainText();
    t.remove(QLatin1Char('\r'));
    peer_->text_entered(id_, QORString(t.toStdString().c_str()));
}

PanelColourWell::PanelColourWell(PanelPeer* peer, int id, QWidget* parent) : ColourWell(parent), peer_(peer) {
    set_control_id(id);
}

void PanelColourWell::colour_changed() {
    std::fputs("colour changed\n", stderr);
    // Without a window host the change counts as made outside a drag.
    const bool in_drag = window_host() != nullptr && window_host()->in_drag();
    peer_->colour_changed(control_id(), colour(), in_drag);
}
