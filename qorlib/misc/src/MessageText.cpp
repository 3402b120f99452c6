/*
 * Builds up a message's text in place; the appending methods return the object itself, so calls
 * can be chained.
 */
#include "MessageText.h"

MessageText::~MessageText() = default;

MessageText& MessageText::operator+=(const MessageText& other) {
    if (&other == this) {
        // Appending a message to itself goes through a copy, so the source does not change while
        // text grows.
        const QORString copy(other.text);
        text += copy;
    } else {
        text += other.text;
    }
    return *this;
}

MessageText& MessageText::operator+=(const QORString& other) {
    text += other;
    return *this;
}

MessageText& MessageText::append(const char* more) {
    text.append(more);
    return *this;
}

MessageText& MessageText::append_int(int value) {
    text += QORString(value, 0);
    return *this;
}
