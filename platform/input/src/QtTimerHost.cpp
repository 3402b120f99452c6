#include "QtTimerHost.h"

QtTimerHost::QtTimerHost(QObject* main_frame) : frame_(main_frame) {}

QtTimerHost::~QtTimerHost() {
    for (auto& [id, timer] : timers_) delete timer.data();  // none is firing now
}

bool QtTimerHost::has_main_frame() const { return !frame_.isNull(); }

int QtTimerHost::start_timer(int id, int ms, TimerProc proc) {
    if (frame_.isNull() || proc == nullptr) return 0;
    kill_timer(id);
    auto* timer = new QTimer(frame_.data());
    timer->setInterval(ms < 0 ? 0 : ms);
    QObject::connect(timer, &QTimer::timeout, timer, [proc, id] { proc(id); });
    timer->start();
    timers_[id] = timer;
    return id;
}

void QtTimerHost::kill_timer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // Null when the frame already took it. A timer may be killed from its own
    // expiry, so it is stopped now and deleted once that call has returned.
    if (QTimer* timer = it->second.data()) {
        timer->stop();
        timer->deleteLater();
    }
    timers_.erase(it);
}
