// The modal alert panel: a message and up to three buttons, the default one
// answering 1, the alternate 0 and the other -1; and the handler through
// which the program shows every alert in it.
#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "AlertHandler.h"

class RealisedDialog;
struct DialogTemplate;

class AlertPanel {
public:
    static constexpr int kDefault = 1020, kAlternate = 1021, kOther = 1022, kMessage = 1023;

    AlertPanel();
    ~AlertPanel();
    AlertPanel(const AlertPanel&) = delete;
    AlertPanel& operator=(const AlertPanel&) = delete;

    void add_message(const QString& text);
    void set_title(const QString& text);
    void set_default(const QString& text);
    void set_other(const QString& text);
    void set_alternate(const QString& text);
    // No message, "OK" as default, no alternate or other button.
    void reset();
    // What Escape or the close box answers (the alternate, 0, unless set).
    void set_escape_answer(int answer) { escape_answer_ = answer; }
    // Runs the dialog modally: 1, 0 or -1 by the button pressed.
    int run();

    RealisedDialog& dialog() const { return *dialog_; }
    static const DialogTemplate& dialog_template();

private:
    std::unique_ptr<RealisedDialog> dialog_;
    QString title_, default_, alternate_, other_, message_;
    int escape_answer_ = 0;
};

// Shows alerts in an AlertPanel. Escape answers the alternate button, except
// where the alternate goes ahead and another button turns the question down
// (for instance "Discard" beside "Cancel"): there Escape answers that one.
class AlertPanelHandler : public AlertHandler {
public:
    int show(const QORMessage* message, const QORMessage* title, const QORMessage* first, const QORMessage* second,
             const QORMessage* third) override;
    // The panel of the alert running (the innermost when one was raised while
    // another ran) or shown last; null before the first.
    AlertPanel* panel() const { return running_.empty() ? last_.get() : running_.back().get(); }
    // The answer Escape gives for these choices.
    static int escape_answer(const QORMessage* first, const QORMessage* second, const QORMessage* third);

private:
    // Each alert runs in a panel of its own, innermost last, so that one
    // raised while another runs leaves that one's panel alone.
    std::vector<std::unique_ptr<AlertPanel>> running_;
    std::unique_ptr<AlertPanel> last_;
};

// Makes the program's alert panel handler the current alert handler.
void install_alert_panel_handler();
