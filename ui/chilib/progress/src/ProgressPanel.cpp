/*
 * Runs the progress dialog around a long operation. The caller calls start, polls from its loop
 * and ends with stop; each poll that is due shows the dialog if the delay has passed, pumps input
 * and paints, and does idle work. Pressing Stop only sets a flag, which poll returns, so the
 * operation itself must end its loop.
 */
#include "ProgressPanel.h"

#include <ctime>
#include <time.h>

#include "DialogTemplate.h"
#include "NestedPump.h"
#include "QORApp.h"

namespace {

constexpr int kStop = 1000, kText = 1001;

// A cheap steady clock: the coarse monotonic one is read without a system
// call, in a few nanoseconds.
long long steady_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

const DialogTemplate& ProgressPanel::dialog_template() {
    static const DialogTemplate t{231, "Progress", 186, 104,
                                  {{kText, DialogItemKind::kStatic, "Text", 7, 7, 172, 66,
                                    dialog_item_flags::kWrapped | dialog_item_flags::kFramed},
                                   {kStop, DialogItemKind::kButton, "Stop", 68, 82, 50, 14, 0}}};
    return t;
}

ProgressPanel::Services ProgressPanel::platform_services() {
    Services s;
    s.now_seconds = [] { return static_cast<long long>(std::time(nullptr)); };
    s.pump = [](QWidget* dialog) { qt_nested_pump().pump_for(dialog); };
    s.idle = [](int count) {
        auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
        return app ? app->on_idle(count) : 0;
    };
    return s;
}

ProgressPanel::ProgressPanel(Services services) : ProgressPanel(dialog_template(), std::move(services)) {}

ProgressPanel::ProgressPanel(const DialogTemplate& dialog, Services services)
    : services_(std::move(services)), dialog_(std::make_unique<RealisedDialog>(dialog)) {
    dialog_->setModal(false);
    // Stop marks the operation; the dialog stays up until the loop stops.
    dialog_->set_item_action(kStop, [this] { press_stop(); });
}

ProgressPanel::~ProgressPanel() = default;

void ProgressPanel::start(float delay) {
    stopped_ = false;
    start_time_ = services_.now_seconds();
    // Drops the fraction and adds a half: a delay of 2.9 becomes 2.50001, and since elapsed time
    // is in whole seconds, the dialog comes up at 3.
    delay_ = static_cast<float>(static_cast<long long>(delay) + 0.50001);
    // Lets the first poll pump at once.
    last_pump_ms_ = -1;
    make_current();
}

void ProgressPanel::stop() {
    delay_ = -1.0f;
    if (current_progress_monitor() == this) clear_current_progress_monitor();
    reset();
    dialog_->hide();
}

void ProgressPanel::show_when_due() {
    // A delay of -1 means that nothing is waiting to be shown: the dialog is already up or no
    // operation runs.
    if (delay_ <= 0 || stopped_) return;
    const long long elapsed = services_.now_seconds() - start_time_;
    if (static_cast<double>(elapsed) > delay_) {
        dialog_->show();
        delay_ = -1.0f;
    }
}

bool ProgressPanel::poll(int) {
    if (services_.pump_interval_ms > 0) {
        const long long now = steady_ms();
        // At an interval of 15, polls at 100, 110 and 116 ms pump at the first and last only.
        if (last_pump_ms_ >= 0 && now - last_pump_ms_ < services_.pump_interval_ms) return stopped_;
        last_pump_ms_ = now;
    }
    show_when_due();
    if (services_.pump) services_.pump(dialog_.get());
    // Idle processing that never says it is done must not hold the loop.
    if (services_.idle)
        for (int count = 0; count < 64 && services_.idle(count) != 0; ++count) {
        }
    return stopped_;
}

void ProgressPanel::show_text(const QORString& text) {
    show_when_due();
    dialog_->set_item_text(kText, text.c_str() ? text.c_str() : "");
}

ProgressPanel& progress_panel() {
    // Never deleted, so no widget is destroyed during static destruction at exit.
    static ProgressPanel* panel = new ProgressPanel;
    return *panel;
}
