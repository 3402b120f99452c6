/*
 * Passes a dialog's answers to the caller's variables: ask() stores the three pointers, and run()
 * writes through them after OK.
 */
#include "TextFontPrompt.h"

#include "DialogTemplate.h"
#include "TextFontDialog.h"

bool ThreeAnswerPrompt::ask(QORString* text, QORString* font, int* size) {
    text_ = text;
    font_ = font;
    size_ = size;
    return run();
}

TextFontPrompt::TextFontPrompt(int truetype) : dialog_(std::make_unique<TextFontDialog>(truetype)) {}
TextFontPrompt::~TextFontPrompt() = default;

bool TextFontPrompt::run() {
    if (dialog_->run_modal() != dialog_results::kOK) return false;
    // A null pointer skips that answer; the others are still written.
    if (text_) *text_ = QORString(dialog_->text.c_str());
    if (font_) *font_ = QORString(dialog_->font_name.c_str());
    if (size_) *size_ = dialog_->size;
    return true;
}

void ask_text(QORString& text, QORString& font, int& size, int truetype) {
    // Each call builds a new dialog, so nothing typed earlier carries over.
    TextFontPrompt prompt(truetype);
    prompt.ask(&text, &font, &size);
}
