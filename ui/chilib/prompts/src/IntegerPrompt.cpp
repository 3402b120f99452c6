/*
 * Asks for an integer and lets OK end the dialog only when the text parses and lies within the
 * bounds. ask() stores the bounds and the starting value, then runs the dialog. The OK action goes
 * to check_and_close(), which either raises an alert and stays, or stores value_ and closes.
 */
#include "IntegerPrompt.h"

#include <QString>

#include "AlertHandler.h"
#include "DialogTemplate.h"
#include "QORMessage.h"

const DialogTemplate& IntegerPrompt::dialog_template() {
    static const DialogTemplate t{1040, "Dialog", 186, 58,
                                  {{dialog_results::kOK, DialogItemKind::kDefaultButton, "OK", 129, 7, 50, 14, 0},
                                   {dialog_results::kCancel, DialogItemKind::kButton, "Cancel", 129, 24, 50, 14, 0},
                                   {kPrompt, DialogItemKind::kStatic, "Prompt", 7, 10, 62, 8, dialog_item_flags::kRightAligned},
                                   {kEdit, DialogItemKind::kEdit, "", 74, 8, 48, 14, 0}}};
    return t;
}

IntegerPrompt::IntegerPrompt(const QORMessage& title, const QORMessage& prompt)
    : dialog_(std::make_unique<RealisedDialog>(dialog_template())) {
    dialog_->setWindowTitle(title.text.is_empty() ? QString("Input Integer") : QString::fromUtf8(title.text.c_str()));
    dialog_->set_item_text(kPrompt, prompt.text.is_empty() ? "Input an integer" : prompt.text.c_str());
    // Ten digits reach past the int range, and an empty field or a lone minus matches too, so
    // check_and_close() still has to test the value.
    dialog_->set_edit_pattern(kEdit, "-?[0-9]{0,10}");
    dialog_->set_item_action(dialog_results::kOK, [this] { check_and_close(); });
}

IntegerPrompt::~IntegerPrompt() = default;

void IntegerPrompt::check_and_close() {
    bool ok = false;
    const qlonglong v = QString::fromStdString(dialog_->item_text(kEdit)).toLongLong(&ok);
    // Compared as 64-bit before narrowing: 4294967298 would become 2 as an int and slip into a
    // range of 1 to 5.
    if (!ok || v < minimum_ || v > maximum_) {
        QORMessage range("chilib/IntegerRange");
        range.set_parameter(0, MessageText().append_int(minimum_));
        range.set_parameter(1, MessageText().append_int(maximum_));
        alert(range);
        dialog_->focus_item(kEdit, true);
        return;
    }
    value_ = static_cast<int>(v);
    dialog_->done(dialog_results::kOK);
}

int IntegerPrompt::ask(int value, int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = value;
    dialog_->set_item_text(kEdit, std::to_string(value));
    dialog_->focus_item(kEdit, true);
    // Any result but OK gives back the argument, whatever was typed.
    return dialog_runner().run_modal(*dialog_) == dialog_results::kOK ? value_ : value;
}
