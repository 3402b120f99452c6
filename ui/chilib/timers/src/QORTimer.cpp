/*
 * Runs periodic callbacks on the platform timers of the current timer_host(). Each timer joins a
 * process-wide list under its own id, and start() gives the host that id together with timer_proc.
 * An expiry brings back the id alone, which timer_proc looks up to reach the callback.
 */
#include "QORTimer.h"

#include "QORClass.h"
#include "QORLinkedList.h"
#include "TimerHost.h"

#include <climits>
#include <cmath>

QOR_DEFINE_ABSTRACT_CLASS(QORTimer_PBC, "QORObject", -1)

namespace {

int g_next_unique_id = 1;

// Non-owning; made with the first timer.
QORLinkedList* timer_list() {
    static QORLinkedList* list = new QORLinkedList(false);
    return list;
}

int period_ms(double seconds) {
    const double ms = std::floor(seconds * 1000.0);
    // 0.3333 s gives 333, and 0.0005 s gives 0. Large values are capped, as converting them to int
    // would be undefined.
    if (!(ms > 0)) return 0;  // also NaN
    return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

bool main_frame_exists() {
    TimerHost* host = timer_host();
    return host != nullptr && host->has_main_frame();
}

}  // namespace

QORTimer_PBC::QORTimer_PBC(QORTimerCallback callback, void* user_datum)
    : callback_(callback), user_datum_(user_datum) {}

QORTimer_PBC::~QORTimer_PBC() = default;

QORTimer::QORTimer(QORTimerCallback callback, void* user_datum)
    : QORTimer_PBC(callback, user_datum), unique_id_(g_next_unique_id++) {
    timer_list()->append(this);
}

QORTimer::~QORTimer() {
    stop();
    // Still marked running only when the frame went first; its timers went with it.
    timer_list()->remove(this);
}

bool QORTimer::start(double seconds) {
    if (is_running()) stop();
    if (!main_frame_exists()) return false;
    platform_timer_ = timer_host()->start_timer(unique_id_, period_ms(seconds), &QORTimer::timer_proc);
    return is_running();
}

bool QORTimer::stop() {
    // Without a frame platform_timer_ keeps its value, so stop() answers false.
    if (is_running() && main_frame_exists()) {
        timer_host()->kill_timer(unique_id_);
        platform_timer_ = 0;
    }
    return !is_running();
}

void QORTimer::timer_proc(int id) {
    for (QORLinkOb* link = timer_list()->head(); link != nullptr; link = link->next()) {
        auto* timer = static_cast<QORTimer*>(link->object());
        if (timer->unique_id_ == id) {
            timer->fire();
            // Returning at once keeps the loop off the link, which the callback may have removed
            // by destroying its timer.
            return;
        }
    }
}
