// Alerts: messages shown to the user, optionally with up to three choices,
// through the installed handler, or on the console when none is installed.
#pragma once
#include <iosfwd>

class QORMessage;

// The application installs its dialog-based handler at start-up. Any message
// but the first may be null. The result is 1 for the first choice, 0 for the
// second and -1 for the third.
class AlertHandler {
public:
    virtual ~AlertHandler() = default;
    virtual int show(const QORMessage* message, const QORMessage* title, const QORMessage* first,
                     const QORMessage* second, const QORMessage* third) = 0;
};

// The process's current handler, null when alerts go to the console.
// User-interface thread only.
AlertHandler*& current_alert_handler();

// Installs a handler for the life of the object and then puts the previous
// one back, for code that must answer alerts itself for a while.
class ScopedAlertHandler {
public:
    explicit ScopedAlertHandler(AlertHandler* handler) : saved_(current_alert_handler()) {
        current_alert_handler() = handler;
    }
    ~ScopedAlertHandler() { current_alert_handler() = saved_; }
    ScopedAlertHandler(const ScopedAlertHandler&) = delete;
    ScopedAlertHandler& operator=(const ScopedAlertHandler&) = delete;

private:
    AlertHandler* saved_;
};

// For programs run without anyone to answer (a command in a script, a pipe
// that never closes): shows each alert on the stream, never reads input, and
// answers every question with its declining choice (the one reading as
// "base/Cancel", "base/No" or "base/Ignore"; the first when none does),
// writing the answer after the choices.
class UnattendedAlertHandler : public AlertHandler {
public:
    explicit UnattendedAlertHandler(std::ostream& out) : out_(out) {}
    int show(const QORMessage* message, const QORMessage* title, const QORMessage* first,
             const QORMessage* second, const QORMessage* third) override;

private:
    std::ostream& out_;
};

// Whether a choice turns the question down: its text is the catalogue's
// "base/Cancel", "base/No" or "base/Ignore". False for null.
bool alert_choice_declines(const QORMessage* choice);

void alert(const QORMessage& message);
void alert2(const QORMessage& message, const QORMessage& title);
void alert3(const QORMessage& message, const QORMessage& title, const QORMessage& first);
int alert_choice3(const QORMessage& message, const QORMessage& title, const QORMessage& first,
                  const QORMessage& second);
int alert5(const QORMessage& message, const QORMessage& title, const QORMessage& first,
           const QORMessage& second, const QORMessage& third);

// Console streams of the fallback (standard output and input when null).
void set_alert_console(std::ostream* out, std::istream* in);
