#include "StringPrompt.h"

#include <QLabel>
#include <QLineEdit>

#include "DialogTemplate.h"
#include "QORMessage.h"

namespace {
QString qs(const QORString& s) { return QString::fromUtf8(s.c_str() ? s.c_str() : ""); }
}  // namespace

const DialogTemplate& StringPrompt::dialog_template() {
    static const DialogTemplate t{1030, "Dialog", 186, 95,
                                  {{dialog_results::kOK, DialogItemKind::kDefaultButton, "OK", 129, 7, 50, 14, 0},
                                   {dialog_results::kCancel, DialogItemKind::kButton, "Cancel", 129, 24, 50, 14, 0},
                                   {kPrompt, DialogItemKind::kStatic, "Input a string", 7, 7, 115, 44, 0},
                                   {kEdit, DialogItemKind::kEdit, "", 7, 62, 172, 14, 0}}};
    return t;
}

StringPrompt::StringPrompt() : dialog_(std::make_unique<RealisedDialog>(dialog_template())) {
    if (auto* l = dialog_->item_as<QLabel>(kPrompt)) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
}

StringPrompt::~StringPrompt() = default;

void StringPrompt::set_prompt(const QORString& prompt) {
    if (auto* l = dialog_->item_as<QLabel>(kPrompt)) l->setText(qs(prompt));
}

void StringPrompt::set_title(const QORString& title) { dialog_->setWindowTitle(qs(title)); }

void StringPrompt::set_text(const QORString& text) {
    text_ = text.is_empty() ? QORString("") : text;
    if (auto* e = dialog_->item_as<QLineEdit>(kEdit)) e->setText(qs(text_));
}

bool StringPrompt::run() {
    if (auto* e = dialog_->item_as<QLineEdit>(kEdit)) {
        e->setFocus();
        e->selectAll();
    }
    if (dialog_runner().run_modal(*dialog_) != dialog_results::kOK) return false;
    if (auto* e = dialog_->item_as<QLineEdit>(kEdit)) text_ = QORString(e->text().toUtf8().constData());
    return true;
}

std::unique_ptr<QORString> StringPrompt::ask(const QORMessage& message, const QORString& default_text) {
    set_title(message.text);
    set_prompt(message.text);
    set_text(default_text);
    if (!run()) return nullptr;
    return std::make_unique<QORString>(text_.is_empty() ? QORString("") : text_);
}
