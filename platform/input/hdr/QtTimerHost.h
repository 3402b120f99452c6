// Timer host on Qt: one QTimer per toolkit timer, a child of the main frame,
// so that expiries arrive through the frame's event loop.
#pragma once
#include "TimerHost.h"

#include <QPointer>
#include <QTimer>

#include <map>

class QtTimerHost : public TimerHost {
public:
    explicit QtTimerHost(QObject* main_frame);
    ~QtTimerHost() override;

    bool has_main_frame() const override;
    int start_timer(int id, int ms, TimerProc proc) override;
    void kill_timer(int id) override;

private:
    QPointer<QObject> frame_;
    std::map<int, QPointer<QTimer>> timers_;
};
