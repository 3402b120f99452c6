#include "QtApplication.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace {
QtApplication* the_running = nullptr;
}  // namespace

QtApplication* QtApplication::running() { return the_running; }

QtApplication::QtApplication(int& argc, char** argv) : QApplication(argc, argv) {
    current_platform_app() = this;
    the_running = this;
    // The worker side only writes to the descriptor: no Qt object is touched
    // from another thread, and the wake-up is seen by the event loop as a
    // socket event on the user-interface thread.
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ >= 0) {
        wake_ = new QSocketNotifier(wake_fd_, QSocketNotifier::Read, this);
        QObject::connect(wake_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t n = 0;
            while (::read(wake_fd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
            }
            run_posted();
        });
    }
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (listener_ && depth_ == 0) listener_->idle();
        });
    }
}

QtApplication::~QtApplication() {
    delete wake_;
    if (wake_fd_ >= 0) ::close(wake_fd_);
    if (current_platform_app() == this) current_platform_app() = nullptr;
    if (the_running == this) the_running = nullptr;
}

bool QtApplication::notify(QObject* receiver, QEvent* event) {
    if (observer_) observer_->observe(receiver, event);
    // An event taken from the loop: events sent while it is dispatched (its
    // propagation to parents, paints inside an update request) are not counted
    // again.
    PumpListener* const listener = depth_ == 0 ? listener_ : nullptr;
    const PumpEventKind kind = listener ? classify_event_type(event->type()) : PumpEventKind::kOther;
    if (listener) listener->before_dispatch(kind);
    ++depth_;
    const bool r = QApplication::notify(receiver, event);
    --depth_;
    if (listener) listener->after_dispatch(kind);
    return r;
}

int QtApplication::run() { return exec(); }

void QtApplication::post_quit(int code) { exit(code); }

void QtApplication::beep() { QApplication::beep(); }

void QtApplication::post_to_ui(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> hold(posted_lock_);
        posted_.push_back(std::move(fn));
    }
    std::uint64_t one = 1;
    if (wake_fd_ >= 0) {
        [[maybe_unused]] ssize_t w = ::write(wake_fd_, &one, sizeof one);
    }
}

void QtApplication::run_posted() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> hold(posted_lock_);
            if (posted_.empty()) return;
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        fn();
    }
}
