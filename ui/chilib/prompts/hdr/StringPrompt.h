// A modal prompt for one line of text.
#pragma once
#include <memory>

#include "QORString.h"

class QORMessage;
class RealisedDialog;
struct DialogTemplate;

class StringPrompt {
public:
    StringPrompt();
    ~StringPrompt();
    StringPrompt(const StringPrompt&) = delete;
    StringPrompt& operator=(const StringPrompt&) = delete;

    // The message as title and prompt, the default in the field; the text
    // entered on OK (empty when nothing was), null on Cancel.
    std::unique_ptr<QORString> ask(const QORMessage& message, const QORString& default_text);

    void set_prompt(const QORString& prompt);
    void set_title(const QORString& title);
    void set_text(const QORString& text);
    const QORString& text() const { return text_; }
    // True exactly on OK, which takes the field's text.
    bool run();

    RealisedDialog& dialog() const { return *dialog_; }
    static const DialogTemplate& dialog_template();
    static constexpr int kPrompt = 1031, kEdit = 1032;

private:
    QORString text_{""};
    std::unique_ptr<RealisedDialog> dialog_;
};
