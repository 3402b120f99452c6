/*
 * Shows messages and asks the user to choose between up to three answers. The alert functions all
 * go through show, which prefers the installed handler and otherwise falls back to the console.
 * Whoever answers, the result is coded alike: 1 for the first choice, 0 for the second and -1 for
 * the third. A message without at least two choices is only displayed and gives 1.
 */
#include <iostream>
#include <memory>
#include <string>

#include "AlertHandler.h"
#include "MessageCatalogue.h"
#include "QORMessage.h"

namespace {

std::ostream* console_out = nullptr;
std::istream* console_in = nullptr;

const char* text_of(const QORMessage* m) { return m ? m->text.c_str() : ""; }

// "A [1], B [2]" and ", C [3]" when there is a third choice.
void write_choices(std::ostream& out, const QORMessage& first, const QORMessage& second, const QORMessage* third) {
    out << first.text.c_str() << " [1], " << second.text.c_str() << " [2]";
    if (third) out << ", " << third->text.c_str() << " [3]";
}

bool declines(const QORMessage* choice) { return alert_choice_declines(choice); }

int console_alert(const QORMessage* message, const QORMessage* title, const QORMessage* first,
                  const QORMessage* second, const QORMessage* third) {
    std::ostream& out = console_out ? *console_out : std::cout;
    std::istream& in = console_in ? *console_in : std::cin;
    out << (title ? title->text.c_str() : "Alert") << ": " << text_of(message) << "\n";
    if (!first || !second) {
        out.flush();
        return 1;
    }
    out << "\a\a  --> ";
    write_choices(out, *first, *second, third);
    out << " >";
    out.flush();
    // The answer is the first character of the line; the rest of the line goes
    // too, so that it does not answer the next prompt.
    std::string line;
    // End of input and an empty line both count as the first choice, as does any text not starting
    // with 2 or 3.
    if (!std::getline(in, line) || line.empty()) return 1;
    if (line[0] == '2') return 0;
    if (line[0] == '3') return -1;
    return 1;
}

int show(const QORMessage* message, const QORMessage* title, const QORMessage* first, const QORMessage* second,
         const QORMessage* third) {
    if (AlertHandler* h = current_alert_handler()) return h->show(message, title, first, second, third);
    return console_alert(message, title, first, second, third);
}

}  // namespace

int UnattendedAlertHandler::show(const QORMessage* message, const QORMessage* title, const QORMessage* first,
                                 const QORMessage* second, const QORMessage* third) {
    if (title) out_ << title->text.c_str() << ": ";
    out_ << text_of(message) << "\n";
    if (!first || !second) {
        out_.flush();
        return 1;
    }
    // The number the choice has at the console.
    int typed = 1;
    // Nobody is there to agree to anything, so the first declining choice is taken: with "Save
    // [1], Cancel [2]" typed becomes 2 and the result is 0. If the first choice declines, or none
    // does, typed stays 1.
    if (!declines(first)) {
        if (declines(second))
            typed = 2;
        else if (declines(third))
            typed = 3;
    }
    out_ << "  --> ";
    write_choices(out_, *first, *second, third);
    out_ << " > " << typed << " (unattended)\n";
    out_.flush();
    return typed == 1 ? 1 : typed == 2 ? 0 : -1;
}

// By the catalogue's words, looked up quietly: a domain not loaded yet is no
// reason for a report.
bool alert_choice_declines(const QORMessage* choice) {
    if (!choice) return false;
    for (const char* key : {"base/Cancel", "base/No", "base/Ignore"}) {
        // The finished texts are compared, so a choice counts as declining only when its wording
        // equals the catalogue's entry exactly. A key that is not found is passed over.
        const std::unique_ptr<MessageText> word(message_lookup(key));
        if (word && word->text == choice->text) return true;
    }
    return false;
}

// Returns a reference so that callers can install a handler by assigning to it; null brings the
// console back. The local static is set up before its first use, even during start-up of other
// statics.
AlertHandler*& current_alert_handler() {
    static AlertHandler* handler = nullptr;
    return handler;
}

void alert(const QORMessage& message) { show(&message, nullptr, nullptr, nullptr, nullptr); }

void alert2(const QORMessage& message, const QORMessage& title) { show(&message, &title, nullptr, nullptr, nullptr); }

void alert3(const QORMessage& message, const QORMessage& title, const QORMessage& first) {
    show(&message, &title, &first, nullptr, nullptr);
}

int alert_choice3(const QORMessage& message, const QORMessage& title, const QORMessage& first,
                  const QORMessage& second) {
    return show(&message, &title, &first, &second, nullptr);
}

int alert5(const QORMessage& message, const QORMessage& title, const QORMessage& first, const QORMessage& second,
           const QORMessage& third) {
    return show(&message, &title, &first, &second, &third);
}

// Only the pointers are kept, so both streams must outlive their use here. Null returns that side
// to std::cout or std::cin.
void set_alert_console(std::ostream* out, std::istream* in) {
    console_out = out;
    console_in = in;
}
