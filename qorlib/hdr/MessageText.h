// A user-visible text: the value of message parameters and of text lists.
// Unregistered: it keeps the root's class name and operations.
#pragma once
#include "QORString.h"

class MessageText : public QORObject {
public:
    MessageText() = default;
    MessageText(const QORString& t) : text(t) {}  // NOLINT: a text stands for its string
    MessageText(const char* t) : text(t) {}       // NOLINT
    MessageText(const MessageText&) = default;
    MessageText& operator=(const MessageText&) = default;
    ~MessageText() override;

    MessageText& operator+=(const MessageText& other);
    MessageText& operator+=(const QORString& other);
    MessageText& append(const char* more);
    // Appends the decimal text of value, with no padding.
    MessageText& append_int(int value);
    bool is_empty() const { return text.is_empty(); }

    QORString text;
};
