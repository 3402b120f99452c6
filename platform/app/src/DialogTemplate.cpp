#include "DialogTemplate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "QtControlValues.h"

QRect dialog_units_to_pixels(int x, int y, int w, int h) {
    return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8);
}

RealisedDialog::RealisedDialog(const DialogTemplate& t, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(t.title));
    const QRect size = dialog_units_to_pixels(0, 0, t.w, t.h);
    setFixedSize(size.width(), size.height());
    for (const DialogItem& it : t.items) {
        const QString text = QString::fromUtf8(it.text ? it.text : "");
        QWidget* w = nullptr;
        switch (it.kind) {
        case DialogItemKind::kButton:
        case DialogItemKind::kDefaultButton: {
            auto* b = new QPushButton(text, this);
            b->setDefault(it.kind == DialogItemKind::kDefaultButton);
            b->setAutoDefault(false);
            const int id = it.id;
            QObject::connect(b, &QPushButton::clicked, this, [this, id] { done(id); });
            w = b;
            break;
        }
        case DialogItemKind::kStatic: w = new QLabel(text, this); break;
        case DialogItemKind::kEdit: w = new QLineEdit(text, this); break;
        case DialogItemKind::kListBox: {
            auto* l = new QListWidget(this);
            QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this] { done(dialog_results::kOK); });
            w = l;
            break;
        }
        case DialogItemKind::kCheckBox: w = new QCheckBox(text, this); break;
        case DialogItemKind::kGroupBox: w = new QGroupBox(text, this); break;
        case DialogItemKind::kMessageEdit: {
            auto* e = new QPlainTextEdit(text, this);
            e->setReadOnly(true);
            w = e;
            break;
        }
        }
        w->setGeometry(dialog_units_to_pixels(it.x, it.y, it.w, it.h));
        items_[it.id] = w;
    }
}

QWidget* RealisedDialog::item(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

void RealisedDialog::set_item_text(int id, const std::string& text) {
    set_control_text(item(id), QString::fromStdString(text));
}

std::string RealisedDialog::item_text(int id) const { return control_text(item(id)).toStdString(); }

void RealisedDialog::set_check(int id, TickState state) { set_control_check(item(id), state); }
TickState RealisedDialog::check(int id) const { return control_check(item(id)); }

void RealisedDialog::list_add(int id, const std::string& text) {
    if (auto* l = item_as<QListWidget>(id)) l->addItem(QString::fromStdString(text));
}

void RealisedDialog::set_list_cursor(int id, int index) {
    auto* l = item_as<QListWidget>(id);
    if (l == nullptr) return;
    l->setCurrentRow(index >= 0 && index < l->count() ? index : -1);
}

int RealisedDialog::list_cursor(int id) const {
    auto* l = item_as<QListWidget>(id);
    return l != nullptr ? l->currentRow() : -1;
}

namespace {

// QDialog's reject (Escape, the close box) answers 0; the toolkit's answer
// for Escape is the Cancel id.
class ExecRunner : public DialogRunner {
public:
    int run_modal(RealisedDialog& d) override {
        const int r = d.exec();
        return r == QDialog::Rejected ? dialog_results::kCancel : r;
    }
};

DialogRunner* installed_runner = nullptr;

}  // namespace

DialogRunner& dialog_runner() {
    static ExecRunner exec_runner;
    return installed_runner ? *installed_runner : exec_runner;
}

void set_dialog_runner(DialogRunner* r) { installed_runner = r; }
