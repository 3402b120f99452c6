// The toolkit's progress monitor: a modeless "Progress" dialog with a Stop
// button that comes up only once an operation has lasted its delay, and that
// keeps the program responsive by pumping its own input, paints and idle
// processing whenever the operation polls.
#pragma once
#include <functional>
#include <memory>

#include "ProgressMonitor.h"

class QWidget;
class RealisedDialog;
struct DialogTemplate;

class ProgressPanel : public ProgressMonitor {
public:
    // What the panel asks of the platform; tests give their own.
    struct Services {
        // The current time in whole seconds.
        std::function<long long()> now_seconds;
        // Dispatches the queued input of the dialog, then all paints.
        std::function<void(QWidget* dialog)> pump;
        // The application's idle processing for a count; 0 when it has no
        // further work.
        std::function<int(int count)> idle;
        // Pumping runs at most once in this many milliseconds of a steady
        // clock (0: at every poll), so that polling once a row costs the
        // render loops next to nothing. Stop is answered at every poll.
        int pump_interval_ms = 15;
    };
    // The program's services: the system clock, the nested pump and the
    // application's idle processing.
    static Services platform_services();

    explicit ProgressPanel(Services services = platform_services());
    ~ProgressPanel() override;

    // A new operation: not stopped, timed from now, current monitor; the
    // dialog shows once more than the whole seconds of delay and a half
    // have passed.
    void start(float delay);
    // Ends the operation: no current monitor, text reset, dialog hidden.
    void stop();
    // True when Stop was pressed since start.
    bool poll(int progress) override;
    void show_text(const QORString& text) override;

    // What the Stop button does.
    void press_stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }
    float delay() const { return delay_; }
    RealisedDialog& dialog() const { return *dialog_; }
    static const DialogTemplate& dialog_template();

protected:
    // A panel on a dialog of its own, whose item 1000 is the Stop button.
    ProgressPanel(const DialogTemplate& dialog, Services services);

private:
    void show_when_due();
    Services services_;
    std::unique_ptr<RealisedDialog> dialog_;
    long long start_time_ = 0;
    float delay_ = -1.0f;
    bool stopped_ = false;
    long long last_pump_ms_ = -1;
};

// The one panel of the program, made (hidden) on first use.
ProgressPanel& progress_panel();
