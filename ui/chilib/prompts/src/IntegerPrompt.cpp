#include "IntegerPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "AlertHandler.h"
#include "DialogTemplate.h"
#include "QORMessage.h"

const DialogTemplate& IntegerPrompt::dialog_template() {
    static const DialogTemplate t{1040, "Dialog", 186, 58,
                                  {{dialog_results::kOK, DialogItemKind::kDefaultButton, "OK", 129, 7, 50, 14, 0},
                                   {dialog_results::kCancel, DialogItemKind::kButton, "Cancel", 129, 24, 50, 14, 0},
                                   {kPrompt, DialogItemKind::kStatic, "Prompt", 7, 10, 62, 8, 0},
                                   {kEdit, DialogItemKind::kEdit, "", 74, 8, 48, 14, 0}}};
    return t;
}

IntegerPrompt::IntegerPrompt(const QORMessage& title, const QORMessage& prompt)
    : dialog_(std::make_unique<RealisedDialog>(dialog_template())) {
    dialog_->setWindowTitle(title.text.is_empty() ? QString("Input Integer") : QString::fromUtf8(title.text.c_str()));
    if (auto* l = dialog_->item_as<QLabel>(kPrompt)) {
        l->setText(prompt.text.is_empty() ? QString("Input an integer") : QString::fromUtf8(prompt.text.c_str()));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (auto* e = dialog_->item_as<QLineEdit>(kEdit))
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,10}"), e));
    if (auto* ok = dialog_->item_as<QPushButton>(dialog_results::kOK)) {
        QObject::disconnect(ok, &QPushButton::clicked, dialog_.get(), nullptr);
        QObject::connect(ok, &QPushButton::clicked, dialog_.get(), [this] { check_and_close(); });
    }
}

IntegerPrompt::~IntegerPrompt() = default;

void IntegerPrompt::check_and_close() {
    auto* e = dialog_->item_as<QLineEdit>(kEdit);
    bool ok = false;
    const qlonglong v = e ? e->text().toLongLong(&ok) : 0;
    if (!ok || v < minimum_ || v > maximum_) {
        QORMessage range("chilib/IntegerRange");
        range.set_parameter(0, MessageText().append_int(minimum_));
        range.set_parameter(1, MessageText().append_int(maximum_));
        alert(range);
        if (e) {
            e->setFocus();
            e->selectAll();
        }
        return;
    }
    value_ = static_cast<int>(v);
    dialog_->done(dialog_results::kOK);
}

int IntegerPrompt::ask(int value, int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = value;
    if (auto* e = dialog_->item_as<QLineEdit>(kEdit)) {
        e->setText(QString::number(value));
        e->setFocus();
        e->selectAll();
    }
    return dialog_runner().run_modal(*dialog_) == dialog_results::kOK ? value_ : value;
}
