#include "PlatformApp.h"

#include <QEvent>

namespace {

// Qt's own event types are all below 256; registered ones (the command
// events) lie above. One look-up per event instead of a chain of tests.
constexpr int kTableSize = 256;

struct KindTable {
    PumpEventKind kinds[kTableSize] = {};
    constexpr KindTable() {
        for (int t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                      QEvent::MouseMove, QEvent::Wheel, QEvent::KeyPress, QEvent::KeyRelease,
                      QEvent::ShortcutOverride, QEvent::Shortcut, QEvent::Move, QEvent::Resize,
                      QEvent::SockAct})  // SockAct: work handed over from another thread
            kinds[t] = PumpEventKind::kTrigger;
        for (int t : {QEvent::Paint, QEvent::UpdateRequest, QEvent::Expose}) kinds[t] = PumpEventKind::kPaint;
    }
};
constexpr KindTable kKinds;
static_assert(QEvent::Expose < kTableSize && QEvent::Shortcut < kTableSize && QEvent::UpdateRequest < kTableSize);

}  // namespace

PumpEventKind classify_event_type(int type) {
    if (static_cast<unsigned>(type) < static_cast<unsigned>(kTableSize)) return kKinds.kinds[type];
    return type == command_event_type() ? PumpEventKind::kTrigger : PumpEventKind::kOther;
}

int command_event_type() {
    static const int type = QEvent::registerEventType();
    return type;
}

PlatformApp*& current_platform_app() {
    static PlatformApp* app = nullptr;
    return app;
}
