/*
 * Runs a one-line text dialog and keeps the result in text_. ask() fills title, prompt and field,
 * then calls run(), which copies the field into text_ on OK. The setters and run() also work
 * without ask(), with the texts set first.
 */
#include "StringPrompt.h"

#include "DialogTemplate.h"
#include "QORMessage.h"

namespace {
// Stands in for a null c_str(), so that the dialog calls get a real string.
const char* text_of(const QORString& s) { return s.c_str() ? s.c_str() : ""; }
}  // namespace

const DialogTemplate& StringPrompt::dialog_template() {
    static const DialogTemplate t{1030, "Dialog", 186, 95,
                                  {{dialog_results::kOK, DialogItemKind::kDefaultButton, "OK", 129, 7, 50, 14, 0},
                                   {dialog_results::kCancel, DialogItemKind::kButton, "Cancel", 129, 24, 50, 14, 0},
                                   {kPrompt, DialogItemKind::kStatic, "Input a string", 7, 7, 115, 44, dialog_item_flags::kWrapped},
                                   {kEdit, DialogItemKind::kEdit, "", 7, 62, 172, 14, 0}}};
    return t;
}

StringPrompt::StringPrompt() : dialog_(std::make_unique<RealisedDialog>(dialog_template())) {}

StringPrompt::~StringPrompt() = default;

void StringPrompt::set_prompt(const QORString& prompt) {
    dialog_->set_item_text(kPrompt, text_of(prompt));
}

void StringPrompt::set_title(const QORString& title) { dialog_->setWindowTitle(QString::fromUtf8(text_of(title))); }

void StringPrompt::set_text(const QORString& text) {
    text_ = text.is_empty() ? QORString("") : text;
    dialog_->set_item_text(kEdit, text_of(text_));
}

bool StringPrompt::run() {
    dialog_->focus_item(kEdit, true);
    // On Cancel text_ keeps its earlier value, not what was typed.
    if (dialog_runner().run_modal(*dialog_) != dialog_results::kOK) return false;
    text_ = QORString(dialog_->item_text(kEdit).c_str());
    return true;
}

std::unique_ptr<QORString> StringPrompt::ask(const QORMessage& message, const QORString& default_text) {
    set_title(message.text);
    set_prompt(message.text);
    set_text(default_text);
    if (!run()) return nullptr;
    // An accepted empty field still gives an object, which sets it apart from the null of a
    // Cancel.
    return std::make_unique<QORString>(text_.is_empty() ? QORString("") : text_);
}
