/*
 * Handles the pending events from inside code that is still busy, while an application-wide filter
 * holds back user input. Input is swallowed, not kept for later, unless its target is the allowed
 * widget or lies inside it; paints, timers and other events pass.
 */
#include "NestedPump.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool is_user_input(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// Swallows user input not aimed at the allowed widget and notes quits.
class InputGate : public QObject {
public:
    explicit InputGate(QWidget* allowed) : allowed_(allowed) {}
    bool quit_seen = false;
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Quit) {
            quit_seen = true;
            return true;
        }
        if (!is_user_input(event->type())) return false;
        auto* w = qobject_cast<QWidget*>(target);
        return !(allowed_ && w && (w == allowed_ || allowed_->isAncestorOf(w)));
    }

private:
    QWidget* allowed_;
};

class QtNestedPump : public NestedPump {
public:
    void pump_for(QWidget* allowed) override {
        InputGate gate(allowed);
        qApp->installEventFilter(&gate);
        QApplication::processEvents();
        qApp->removeEventFilter(&gate);
        // Posted only once the filter is off and the round is over, so the outer loop gets the
        // quit; reposted from within the filter, it could come straight back to it.
        if (gate.quit_seen) QApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    }
    // With no widget allowed, the filter swallows every input event it meets.
    void drop_pending_input() override { pump_for(nullptr); }
};

}  // namespace

NestedPump& qt_nested_pump() {
    static QtNestedPump pump;
    return pump;
}
