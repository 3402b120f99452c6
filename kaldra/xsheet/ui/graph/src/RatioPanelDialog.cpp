/*
 * Lays out the ratio dialog and moves values between its widgets and its plain fields, leaving the
 * work on the link to the owning RatioPanel. Apply, Revert and changes of unit or source first
 * call update_data(true) to fill the fields, then a method of the owner. The owner's reload writes
 * new field values and calls update_data(false) to show them. OK and Cancel only close the dialog
 * with their id as the result.
 */
#include "RatioPanelDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "NumericSubColumn.h"
#include "RatioPanel.h"

namespace {

// The row plus 1 is the measure type, so the order must not change: row 9, Degrees, is type 10.
constexpr const char* kUnitNames[] = {"Fields", "Inches", "Hundredths", "Centimeters", "Millimeters", "No Units",
                                      "Pixels", "5000 center", "Percent", "Degrees", "Radians"};

QString ctl(int id) { return QStringLiteral("ctl_%1").arg(id); }
// QORString text is taken as UTF-8 in both directions.
QString text_of(const QORString& s) { return QString::fromUtf8(s.c_str()); }
QORString from_text(const QString& s) { return QORString(s.toUtf8().constData()); }

}  // namespace

RatioPanelDialog::RatioPanelDialog(RatioPanel* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName(QStringLiteral("314"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto label = [this, grid](int id, const char* text, int row, int column) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(ctl(id));
        grid->addWidget(l, row, column);
    };
    auto edit = [this, grid](int id, int row, int column) {
        auto* e = new QLineEdit(this);
        e->setObjectName(ctl(id));
        grid->addWidget(e, row, column);
    };
    label(kHeadX, "X", 0, 1);
    label(kHeadY, "Y", 0, 2);
    label(kHeadZ, "Z", 0, 3);
    label(kRatioLabel, "Ratio", 1, 0);
    edit(kRatioX, 1, 1);
    edit(kRatioY, 1, 2);
    edit(kRatioZ, 1, 3);
    label(kLockLabel, "Lock Value", 2, 0);
    edit(kLockX, 2, 1);
    edit(kLockY, 2, 2);
    edit(kLockZ, 2, 3);
    label(kLockFrameLabel, "Lock Frame", 3, 0);
    auto* frame = new QSpinBox(this);
    frame->setObjectName(ctl(kLockFrame));
    // A spin box holds 0 to 99 by default and clamps setValue, so a lock frame of 120 would
    // otherwise show as 99.
    frame->setRange(-999999, 999999);
    grid->addWidget(frame, 3, 1);
    auto* units = new QComboBox(this);
    units->setObjectName(ctl(kUnits));
    for (const char* n : kUnitNames) units->addItem(QString::fromLatin1(n));
    grid->addWidget(units, 3, 2, 1, 2);
    label(kSourceLabel, "Source Column", 4, 0);
    sources_ = new QListWidget(this);
    sources_->setObjectName(ctl(kSources));
    grid->addWidget(sources_, 5, 0, 1, 4);
    int column = 0;
    for (auto [id, text] : {std::pair{kApply, "Apply"}, {kRevert, "Revert"}, {kCancel, "Cancel"}, {kOK, "OK"}}) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(ctl(id));
        // Keeps Enter in a line edit from clicking one of these buttons, as a dialog does with
        // auto-default buttons.
        b->setAutoDefault(false);
        grid->addWidget(b, 6, column++);
        connect(b, &QPushButton::clicked, this, [this, id = id] {
            switch (id) {
            case kApply: apply_clicked(); break;
            case kRevert: revert_clicked(); break;
            case kCancel: done(kCancel); break;
            default: done(kOK); break;
            }
        });
    }
    connect(units, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (!exchanging_) unit_changed();
    });
    connect(sources_, &QListWidget::currentRowChanged, this, [this] {
        if (!exchanging_) source_changed();
    });
}

RatioPanelDialog::~RatioPanelDialog() = default;

QWidget* RatioPanelDialog::control(int id) const { return findChild<QWidget*>(ctl(id)); }

void RatioPanelDialog::enable_columns(int n) {
    // The X column is left alone: two components grey only Z, one component greys Y and Z.
    for (int id : {kHeadY, kRatioY, kLockY}) control(id)->setEnabled(n >= 2);
    for (int id : {kHeadZ, kRatioZ, kLockZ}) control(id)->setEnabled(n >= 3);
}

void RatioPanelDialog::update_data(bool save) {
    auto line = [this](int id) { return static_cast<QLineEdit*>(control(id)); };
    auto* frame = static_cast<QSpinBox*>(control(kLockFrame));
    auto* units = static_cast<QComboBox*>(control(kUnits));
    // The chosen source is not read here; source_changed passes its row to the owner directly.
    if (save) {
        ratio_x = from_text(line(kRatioX)->text());
        ratio_y = from_text(line(kRatioY)->text());
        ratio_z = from_text(line(kRatioZ)->text());
        lock_x = from_text(line(kLockX)->text());
        lock_y = from_text(line(kLockY)->text());
        lock_z = from_text(line(kLockZ)->text());
        lock_frame = frame->value();
        unit = units->currentIndex();
        return;
    }
    // Setting the unit or rebuilding the source list emits change signals. Unguarded, a unit
    // signal would lead through the owner's reload back into this method while it is only half
    // done.
    exchanging_ = true;
    line(kRatioX)->setText(text_of(ratio_x));
    line(kRatioY)->setText(text_of(ratio_y));
    line(kRatioZ)->setText(text_of(ratio_z));
    line(kLockX)->setText(text_of(lock_x));
    line(kLockY)->setText(text_of(lock_y));
    line(kLockZ)->setText(text_of(lock_z));
    frame->setValue(lock_frame);
    units->setCurrentIndex(unit);
    sources_->clear();
    for (NumericSubColumn* c : owner_->candidates()) sources_->addItem(text_of(c->full_name()));
    // With an index of -1 no row is selected after the clear.
    if (owner_->source_index() >= 0) sources_->setCurrentRow(owner_->source_index());
    enable_columns(owner_->components());
    exchanging_ = false;
}

void RatioPanelDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The fields are filled on showing rather than in the constructor, because the dialog is built
    // inside the RatioPanel constructor, before the owner's dialog pointer that reload uses is
    // set.
    opened();
}

void RatioPanelDialog::opened() {
    owner_->reload();
    owner_->fill_source_list();
}

void RatioPanelDialog::apply_clicked() {
    update_data(true);
    owner_->apply_from_dialog(true);
}

// reload overwrites the texts just saved with the link's values, so text typed but not applied is
// dropped.
void RatioPanelDialog::revert_clicked() {
    update_data(true);
    owner_->reload();
}

void RatioPanelDialog::unit_changed() {
    update_data(true);
    owner_->set_unit(unit + 1);
    owner_->reload();
}

void RatioPanelDialog::source_changed() {
    update_data(true);
    owner_->choose_source(sources_->currentRow());
}
