// Toolkit timers: a callback with a user datum every period, on the main
// frame's platform timers; the platform finds a timer again by its unique id.
#pragma once
#include "QORObject.h"

using QORTimerCallback = int (*)(void* user_datum);

// The platform-free part: the callback, its datum and a flag for the owner.
class QORTimer_PBC : public QORObject {
    QOR_DECLARE_CLASS(QORTimer_PBC)
public:
    QORTimer_PBC(QORTimerCallback callback, void* user_datum);
    ~QORTimer_PBC() override;
    QORTimer_PBC(const QORTimer_PBC&) = delete;
    QORTimer_PBC& operator=(const QORTimer_PBC&) = delete;

    // Period in seconds; true when the timer runs afterwards.
    virtual bool start(double seconds) = 0;
    // True when the timer is not running afterwards.
    virtual bool stop() = 0;
    virtual bool is_running() const = 0;

    // Kept for the owner; the timer never looks at it.
    void set_flag(bool on) { flag_ = on; }
    bool flag() const { return flag_; }

    // Calls the callback with the datum; 0 without a callback.
    int fire() const { return callback_ != nullptr ? callback_(user_datum_) : 0; }

private:
    QORTimerCallback callback_;
    void* user_datum_;
    bool flag_ = false;
};

class QORTimer : public QORTimer_PBC {
public:
    // Takes the next unique id (from 1) and enters the process-wide timer list.
    QORTimer(QORTimerCallback callback, void* user_datum);
    // Stops the timer and leaves the list.
    ~QORTimer() override;

    // Restarts when running. Whole milliseconds, the fraction dropped; nothing
    // starts without a main frame.
    bool start(double seconds) override;
    bool stop() override;
    bool is_running() const override { return platform_timer_ != 0; }

    int unique_id() const { return unique_id_; }

    // The toolkit's timer procedure: calls the first listed timer with this
    // unique id; an id that matches none is ignored.
    static void timer_proc(int id);

private:
    int platform_timer_ = 0;
    int unique_id_;
};
