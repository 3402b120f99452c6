/*
 * Builds the alert dialog, runs it modally and turns the button pressed into 1, 0 or -1.
 * AlertPanel only collects texts until run copies them into the dialog, so they must be set before
 * it. AlertPanelHandler::show fills in missing choices, works out what Escape should answer, and
 * gives each alert a panel on a stack, which keeps nested alerts apart.
 */
#include "AlertPanel.h"

#include <QEvent>
#include <QKeyEvent>
#include <iostream>

#include "DialogTemplate.h"
#include "QORApp_PBC.h"
#include "QORMessage.h"

namespace {

// Digits typed while an alert is up must not answer it: the default button
// swallows them.
class DigitKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type t = e->type();
        // Qt delivers these three types as QKeyEvent, which the cast below relies on.
        if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key >= Qt::Key_0 && key <= Qt::Key_9) {
                // An accepted override keeps a shortcut from taking the digit.
                e->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }
};

QString text_of(const QORMessage* m) { return m ? QString::fromUtf8(m->text.c_str()) : QString(); }

}  // namespace

const DialogTemplate& AlertPanel::dialog_template() {
    static const DialogTemplate t{0, "Alert", 237, 118,
                                  {{kMessage, DialogItemKind::kMessageEdit, "", 5, 7, 228, 71, 0},
                                   {kOther, DialogItemKind::kButton, "Other", 12, 92, 60, 14, 0},
                                   {kAlternate, DialogItemKind::kButton, "Alternate", 89, 92, 60, 14, 0},
                                   {kDefault, DialogItemKind::kDefaultButton, "Default", 166, 92, 60, 14, 0}}};
    return t;
}

AlertPanel::AlertPanel() : dialog_(std::make_unique<RealisedDialog>(dialog_template())) {
    dialog_->setObjectName("IdMFCAlertPanel");
    // The button is the filter's parent and deletes it.
    if (auto* b = dialog_->item(kDefault)) b->installEventFilter(new DigitKeyFilter(b));
    reset();
}

AlertPanel::~AlertPanel() = default;

void AlertPanel::add_message(const QString& text) { message_ += text; }
void AlertPanel::set_title(const QString& text) { title_ = text; }
void AlertPanel::set_default(const QString& text) { default_ = text; }
void AlertPanel::set_other(const QString& text) { other_ = text; }
void AlertPanel::set_alternate(const QString& text) { alternate_ = text; }

// The title and the escape answer are left as they were; show sets both after calling this.
void AlertPanel::reset() {
    message_.clear();
    default_ = "OK";
    alternate_.clear();
    other_.clear();
}

int AlertPanel::run() {
    RealisedDialog& d = *dialog_;
    d.setWindowTitle(title_);
    // An alternate or other button with no text is hidden, so an empty string means the choice is
    // not offered.
    auto label = [&d](int id, const QString& text, bool shown) {
        d.set_item_text(id, text.toStdString());
        d.show_item(id, shown);
    };
    label(kDefault, default_, true);
    label(kAlternate, alternate_, !alternate_.isEmpty());
    label(kOther, other_, !other_.isEmpty());
    d.set_item_text(kMessage, message_.toStdString());
    d.focus_item(kDefault);
    switch (dialog_runner().run_modal(d)) {
    case kDefault: return 1;
    case kAlternate: return 0;
    case kOther: return -1;
    case dialog_results::kCancel: return escape_answer_;
    default: return escape_answer_;
    }
}

int AlertPanelHandler::escape_answer(const QORMessage* first, const QORMessage* second, const QORMessage* third) {
    // For "Discard" beside "Cancel" the alternate goes ahead and the third declines, giving -1;
    // for "No" with the alternate "Yes" the first declines, giving 1. The third is asked first, so
    // it wins when both decline.
    if (second && !alert_choice_declines(second)) {
        if (alert_choice_declines(third)) return -1;
        if (alert_choice_declines(first)) return 1;
    }
    return 0;
}

int AlertPanelHandler::show(const QORMessage* message, const QORMessage* title, const QORMessage* first,
                            const QORMessage* second, const QORMessage* third) {
    static const QORMessage default_title("base/Alert");
    static const QORMessage default_button("base/OK");
    if (!title) title = &default_title;
    if (!first) first = &default_button;
    QORApp_PBC* app = QORApp_PBC::instance();
    // Without an application no dialog can run, so the text goes to standard output and the
    // default is taken as the answer.
    if (!app) {
        std::cout << (message ? message->text.c_str() : "") << "\n";
        std::cout.flush();
        return 1;
    }
    // The panel is pushed before it runs, so panel() finds it and a nested show stacks its own
    // above. The reference stays valid then, because a growing vector moves only the pointers and
    // not the panels.
    running_.push_back(std::make_unique<AlertPanel>());
    AlertPanel& panel = *running_.back();
    panel.reset();
    panel.add_message(text_of(message));
    panel.set_title(text_of(title));
    panel.set_default(text_of(first));
    if (second) panel.set_alternate(text_of(second));
    if (third) panel.set_other(text_of(third));
    panel.set_escape_answer(escape_answer(first, second, third));
    // Nothing redraws behind the alert; what was pending still is afterwards.
    const bool pending = app->updates_pending();
    app->set_updates_pending(false);
    const int answer = panel.run();
    app->set_updates_pending(pending);
    // Alerts end innermost first: this one's panel is the last running.
    last_ = std::move(running_.back());
    running_.pop_back();
    return answer;
}

void install_alert_panel_handler() {
    // Made once and never deleted; a later call installs the same handler again.
    static AlertPanelHandler* handler = new AlertPanelHandler;
    current_alert_handler() = handler;
}
