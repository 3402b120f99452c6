// The Qt application object of the toolkit: classifies every event taken from
// the event loop for the pump listener, reports idle time from the event
// dispatcher, and receives work handed over from other threads through a
// wake-up descriptor and a lock-guarded queue.
#pragma once
#include <QApplication>
#include <deque>
#include <memory>
#include <mutex>

#include "PlatformApp.h"

class QSocketNotifier;

// Sees every event the application delivers, before it is delivered, at every
// depth of sending: cheaper than an application-wide event filter, which Qt
// runs through its filter machinery for each event.
class EventObserver {
public:
    virtual ~EventObserver() = default;
    virtual void observe(QObject* receiver, QEvent* event) = 0;
};

class QtApplication : public QApplication, public PlatformApp {
public:
    // argc must outlive the object, as QApplication requires.
    QtApplication(int& argc, char** argv);
    ~QtApplication() override;
    // The one made, while it lives; null under any other application class.
    static QtApplication* running();

    bool notify(QObject* receiver, QEvent* event) override;

    void set_pump_listener(PumpListener* listener) override { listener_ = listener; }
    // One observer (null for none).
    void set_event_observer(EventObserver* observer) { observer_ = observer; }
    EventObserver* event_observer() const { return observer_; }
    int run() override;
    void post_quit(int code) override;
    void beep() override;
    void post_to_ui(std::function<void()> fn) override;

    // Runs the work handed over so far (the notifier's handler; tests call it).
    void run_posted();

private:
    PumpListener* listener_ = nullptr;
    EventObserver* observer_ = nullptr;
    int depth_ = 0;
    int wake_fd_ = -1;
    QSocketNotifier* wake_ = nullptr;
    std::mutex posted_lock_;
    std::deque<std::function<void()>> posted_;
};
