// The question a vector text level asks: a text, a font and a size, answered
// through the text and font dialog; the answers change only on OK.
#pragma once
#include <memory>

#include "QORString.h"

class TextFontDialog;

// A prompt of three answers, written through the pointers it is given.
class ThreeAnswerPrompt {
public:
    virtual ~ThreeAnswerPrompt() = default;
    // Stores the outputs and runs; whether the user confirmed.
    bool ask(QORString* text, QORString* font, int* size);

protected:
    virtual bool run() = 0;
    QORString* text_ = nullptr;
    QORString* font_ = nullptr;
    int* size_ = nullptr;
};

class TextFontPrompt : public ThreeAnswerPrompt {
public:
    // A nonzero flag asks for a TrueType font.
    explicit TextFontPrompt(int truetype);
    ~TextFontPrompt() override;
    TextFontDialog& dialog() const { return *dialog_; }

protected:
    bool run() override;

private:
    std::unique_ptr<TextFontDialog> dialog_;
};

// The vector module's text callback: changes the outputs only when confirmed.
void ask_text(QORString& text, QORString& font, int& size, int truetype);
