/*
 * Builds the modal dialog for a view's centre, size and unit, and moves values between its widgets
 * and its plain fields. The owning panel fills the fields, has update_data(false) show them, and
 * after the dialog closes calls update_data(true) to read the entries back. Choosing another unit
 * sends the entries to the panel, which converts them and rewrites the fields before they are
 * shown again.
 */
#include "SetViewDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "SetViewPanel.h"

namespace {
// The order is fixed by units_changed, which passes the list index plus 1 as the unit type:
// "Inches" at index 1 is type 2.
constexpr const char* kUnitNames[] = {"Fields", "Inches", "Hundredths", "Centimeters", "Millimeters", "No Units",
                                      "Pixels", "5000 Center", "Percent", "Degrees", "Radians"};

QString text_of(const QORString& s) { return QString::fromUtf8(s.c_str() ? s.c_str() : ""); }
QORString from_text(const QString& s) { return QORString(s.toUtf8().constData()); }
}  // namespace

SetViewDialog::SetViewDialog(SetViewPanel* panel, QWidget* parent) : QDialog(parent), panel_(panel) {
    setObjectName(QStringLiteral("305"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto field = [this, grid](int id, const char* label, int column) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), 0, column);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("ctl_%1").arg(id));
        grid->addWidget(e, 1, column);
        return e;
    };
    east_west_ = field(kEastWest, "E/W", 0);
    north_south_ = field(kNorthSouth, "N/S", 1);
    size_ = field(kSize, "Size", 2);
    auto* group = new QGroupBox(QStringLiteral("Unit Type"), this);
    auto* box = new QVBoxLayout(group);
    units_ = new QComboBox(group);
    units_->setObjectName(QStringLiteral("ctl_%1").arg(kUnits));
    for (const char* n : kUnitNames) units_->addItem(QString::fromLatin1(n));
    box->addWidget(units_);
    grid->addWidget(group, 2, 0, 1, 2);
    auto* set = new QPushButton(QStringLiteral("Set View"), this);
    set->setObjectName(QStringLiteral("ctl_%1").arg(kSetView));
    set->setDefault(true);
    grid->addWidget(set, 2, 2);
    // The panel applies the entries only when exec() returns this code, so closing the dialog with
    // Escape leaves the view as it was.
    QObject::connect(set, &QPushButton::clicked, this, [this] { done(kSetView); });
    // The activated signal comes only from a user's choice, so setCurrentIndex in update_data does
    // not start another conversion.
    QObject::connect(units_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { units_changed(); });
}

QLineEdit* SetViewDialog::edit(int id) const {
    return id == kEastWest ? east_west_ : id == kNorthSouth ? north_south_ : id == kSize ? size_ : nullptr;
}

void SetViewDialog::update_data(bool save) {
    if (save) {
        east_west = from_text(east_west_->text());
        north_south = from_text(north_south_->text());
        size = from_text(size_->text());
        unit_index = units_->currentIndex();
    } else {
        east_west_->setText(text_of(east_west));
        north_south_->setText(text_of(north_south));
        size_->setText(text_of(size));
        units_->setCurrentIndex(unit_index);
    }
}

void SetViewDialog::units_changed() {
    update_data(true);
    // change_units takes references and rewrites the dialog's fields through refresh_dialog, so it
    // is given copies that stay unchanged during the call.
    const QORString x = east_west, y = north_south;
    // A size text without a number converts to 0.
    panel_->change_units(unit_index + 1, x, y, std::atof(size.c_str() ? size.c_str() : "0"));
    update_data(false);
}
