#include "PlatformApp.h"

#include <QEvent>

PumpEventKind classify_event_type(int type) {
    if (type == command_event_type()) return PumpEventKind::kTrigger;
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::SockAct:  // work handed over from another thread
        return PumpEventKind::kTrigger;
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::Expose:
        return PumpEventKind::kPaint;
    default:
        return PumpEventKind::kOther;
    }
}

int command_event_type() {
    static const int type = QEvent::registerEventType();
    return type;
}

PlatformApp*& current_platform_app() {
    static PlatformApp* app = nullptr;
    return app;
}
