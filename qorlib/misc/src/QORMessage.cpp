/*
 * Builds a message text from a catalogue entry found by its key and fills the placeholders %0, %1
 * and so on with the texts of other messages. The text has to be loaded before parameters are set,
 * as the constructors do. filled_ remembers where inserted values lie, so that a later parameter
 * is matched against the template alone.
 */
#include "QORMessage.h"

#include <memory>
#include <string>
#include <string_view>

#include "MessageCatalogue.h"
#include "ProgramError.h"

QORMessage::QORMessage(const char* key) { load(key); }

QORMessage::QORMessage(const char* key, const MessageText& p0) {
    load(key);
    set_parameter(0, p0);
}

QORMessage::QORMessage(const char* key, const MessageText& p0, const MessageText& p1) {
    load(key);
    set_parameter(0, p0);
    set_parameter(1, p1);
}

QORMessage::QORMessage(const char* key, const MessageText& p0, const MessageText& p1, const MessageText& p2) {
    load(key);
    set_parameter(0, p0);
    set_parameter(1, p1);
    set_parameter(2, p2);
}

QORMessage::~QORMessage() = default;

void QORMessage::load(const char* key) {
    if (!key) return;
    filled_.clear();
    // The lookup hands over an object that must be deleted here.
    std::unique_ptr<MessageText> found(message_lookup(QORString(key)));
    if (found) {
        text = found->text;
        return;
    }
    text = QORString("[Unknown: ") + key + "]";
    program_error_stream("\\qorlib\\misc\\src\\QORMessage", 48) << "Tried to load unknown message '" << key
                                                               << "'\n";
}

void QORMessage::set_parameter(int index, const MessageText& p) {
    // Copy first: p may be this message.
    const std::string value(p.text.c_str());
    std::string current(text.c_str());
    const int length = static_cast<int>(current.size());
    for (const auto& [start, n] : filled_) {
        if (start < 0 || n < 0 || start + n > length) {  // text was changed behind our back
            filled_.clear();
            break;
        }
    }
    // With "%0 in %1" and "%1" as the first value the text reads "%1 in %1". The range (0, 2) is
    // skipped, so the next parameter goes to position 6.
    auto is_template = [&](int pos) {
        for (const auto& [start, n] : filled_)
            if (pos >= start && pos < start + n) return false;
        return true;
    };
    const char digit = static_cast<char>('0' + index);
    int pos = -1;
    for (int i = 0; i + 1 < length; ++i) {
        if (current[i] == '%' && current[i + 1] == digit && is_template(i) && is_template(i + 1)) {
            pos = i;
            break;
        }
    }
    if (pos < 0) {
        program_error_stream("\\qorlib\\misc\\src\\QORMessage", 107)
            << "Tried to set parameter " << index << " in message '" << current << "'\n";
        // Without a placeholder the value is appended in braces: pos is the first "%" of " {%%}".
        pos = static_cast<int>(current.size()) + 2;
        current += " {%%}";
    }
    current.replace(static_cast<size_t>(pos), 2, value);
    // The value replaces two characters, so ranges behind it move by its length less 2, which is
    // -2 for an empty value.
    const int grow = static_cast<int>(value.size()) - 2;
    for (auto& [start, n] : filled_)
        if (start > pos) start += grow;
    if (!value.empty()) filled_.emplace_back(pos, static_cast<int>(value.size()));
    text = QORString(current.c_str());
}
