// User-visible text looked up by a "domain/Name" key in the message catalogue,
// with numbered parameters filled in at "%0".."%9" markers.
#pragma once
#include <utility>
#include <vector>
#include "MessageText.h"

class QORMessage : public MessageText {
public:
    // A null key leaves the text null; callers may then set `text` directly.
    explicit QORMessage(const char* key);
    QORMessage(const char* key, const MessageText& p0);
    QORMessage(const char* key, const MessageText& p0, const MessageText& p1);
    QORMessage(const char* key, const MessageText& p0, const MessageText& p1, const MessageText& p2);
    QORMessage(const QORMessage&) = default;
    QORMessage& operator=(const QORMessage&) = default;
    ~QORMessage() override;

    // Replaces the text by the catalogue text of key, or "[Unknown: key]".
    void load(const char* key);
    // Fills p's text in at the first "%<index>" marker of the template. Text
    // already filled in is never searched again, so a parameter holding a
    // marker (a file name with "%1") stays as it is.
    void set_parameter(int index, const MessageText& p);

private:
    // Ranges [start, start + length) of text that came from parameters.
    std::vector<std::pair<int, int>> filled_;
};
