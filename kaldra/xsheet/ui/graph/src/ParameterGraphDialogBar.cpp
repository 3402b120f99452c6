/*
 * Builds a bar of check boxes, sample lists and zoom buttons and passes what the user picks to the
 * canvas of a panel. update_data moves values between the widgets and the bar's fields: true reads
 * the widgets, false writes them. The handlers save into the fields before they call the canvas,
 * so the fields are current even without a panel. Widgets are found by object name, so each
 * control must be named before update_data looks it up.
 */
#include "ParameterGraphDialogBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "ParameterGraphCanvas.h"
#include "ParameterGraphPanel.h"

namespace {

QString ctl(int id) { return QStringLiteral("ctl_%1").arg(id); }

// The order matters: samples_value holds the index into this list, entries 0 to 11 are plain
// counts, and entries 12 to 15 depend on the frame rate.
constexpr const char* kSampleNames[] = {"1's", "2's", "3's", "4's", "5's", "6s", "7's", "8's",
                                        "9's", "10's", "11's", "12's", "Frames / Sec x 1", "Frames / Sec x 2",
                                        "Frames / Sec x 3", "Frames / Sec x 4"};

}  // namespace

ParameterGraphDialogBar::ParameterGraphDialogBar(ParameterGraphPanel* panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    setObjectName(QString::fromLatin1(kResource));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    auto group = [this, row](int id, const char* title) {
        auto* g = new QGroupBox(QString::fromLatin1(title), this);
        g->setObjectName(ctl(id));
        row->addWidget(g);
        return g;
    };
    QGroupBox* display = group(kDisplayGroup, "Display Options");
    auto* grid = new QHBoxLayout(display);
    for (auto [id, name] : {std::pair{kMarks, "Marks"}, {kText, "Text"}, {kLines, "Lines"}, {kPoints, "Points"}}) {
        auto* c = new QCheckBox(QString::fromLatin1(name), display);
        c->setObjectName(ctl(id));
        grid->addWidget(c);
        // clicked fires only for the user, so the setChecked calls in update_data do not come back
        // here. The init capture copies the id, which a C++17 lambda cannot capture straight from
        // a structured binding.
        connect(c, &QCheckBox::clicked, this, [this, id = id] { option_clicked(id); });
    }
    QGroupBox* samples = group(kSamplesGroup, "Samples");
    auto* sl = new QHBoxLayout(samples);
    auto* unit = new QComboBox(samples);
    unit->setObjectName(ctl(kSamplesUnit));
    unit->addItems({QStringLiteral("Frames"), QStringLiteral("Seconds")});
    auto* value = new QComboBox(samples);
    value->setObjectName(ctl(kSamplesValue));
    for (const char* n : kSampleNames) value->addItem(QString::fromLatin1(n));
    sl->addWidget(unit);
    sl->addWidget(value);
    // Connected after both lists are filled: adding the first item moves the current index from -1
    // to 0, which would otherwise call samples_changed during construction.
    for (QComboBox* b : {unit, value})
        connect(b, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { samples_changed(); });
    auto zooms = [&](int gid, const char* title, int all, int in, int out) {
        QGroupBox* g = group(gid, title);
        auto* l = new QVBoxLayout(g);
        for (auto [id, name] : {std::pair{all, "Show All"}, {in, "Zoom In"}, {out, "Zoom Out"}}) {
            auto* b = new QPushButton(QString::fromLatin1(name), g);
            b->setObjectName(ctl(id));
            l->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, id = id] { zoom_clicked(id); });
        }
    };
    zooms(kXZoomGroup, "X Zoom", kShowAllX, kZoomInX, kZoomOutX);
    zooms(kYZoomGroup, "Y Zoom", kShowAllY, kZoomInY, kZoomOutY);
    row->addStretch(1);
    update_data(false);
}

ParameterGraphDialogBar::~ParameterGraphDialogBar() = default;

// Searches the whole child tree, since the controls sit inside the group boxes, and gives null for
// an id no widget is named after. Callers cast the result statically, so the id must belong to a
// widget of the type they expect.
QWidget* ParameterGraphDialogBar::control(int id) const { return findChild<QWidget*>(ctl(id)); }

void ParameterGraphDialogBar::update_data(bool save) {
    auto* unit = static_cast<QComboBox*>(control(kSamplesUnit));
    auto* value = static_cast<QComboBox*>(control(kSamplesValue));
    auto check = [this](int id) { return static_cast<QCheckBox*>(control(id)); };
    if (save) {
        samples_unit = unit->currentIndex();
        samples_value = value->currentIndex();
        lines = check(kLines)->isChecked();
        marks = check(kMarks)->isChecked();
        points = check(kPoints)->isChecked();
        text = check(kText)->isChecked();
        return;
    }
    // setCurrentIndex emits currentIndexChanged. Without this flag, setting the unit would run
    // samples_changed, which would read the value list, not yet updated, back into samples_value.
    exchanging_ = true;
    unit->setCurrentIndex(samples_unit);
    value->setCurrentIndex(samples_value);
    check(kLines)->setChecked(lines != 0);
    check(kMarks)->setChecked(marks != 0);
    check(kPoints)->setChecked(points != 0);
    check(kText)->setChecked(text != 0);
    grey_frame_rate_entries();
    exchanging_ = false;
}

void ParameterGraphDialogBar::grey_frame_rate_entries() {
    auto* unit = static_cast<QComboBox*>(control(kSamplesUnit));
    auto* model = qobject_cast<QStandardItemModel*>(static_cast<QComboBox*>(control(kSamplesValue))->model());
    if (unit == nullptr || model == nullptr) return;
    // With Seconds chosen (unit index 1) entries 12 to 15 of the 16 are disabled, and with Frames
    // they are enabled again. Disabling only stops a new pick: an index of 13 already chosen stays
    // current.
    constexpr int kFirstFrameRateEntry = 12;
    for (int i = kFirstFrameRateEntry; i < model->rowCount(); ++i)
        if (QStandardItem* item = model->item(i)) item->setEnabled(unit->currentIndex() != 1);
}

void ParameterGraphDialogBar::option_clicked(int id) {
    update_data(true);
    ParameterGraphCanvas* c = panel_ != nullptr ? panel_->graph_canvas() : nullptr;
    if (c == nullptr) return;
    // The case labels are this bar's control ids, while set_option takes the canvas's own
    // constants of the same names.
    switch (id) {
    case kMarks: c->set_option(ParameterGraphCanvas::kMarks, marks != 0); break;
    case kText: c->set_option(ParameterGraphCanvas::kText, text != 0); break;
    case kLines: c->set_option(ParameterGraphCanvas::kLines, lines != 0); break;
    case kPoints: c->set_option(ParameterGraphCanvas::kPoints, points != 0); break;
    default: return;
    }
    c->redraw();
}

void ParameterGraphDialogBar::samples_changed() {
    if (exchanging_) return;
    grey_frame_rate_entries();
    update_data(true);
    if (ParameterGraphCanvas* c = panel_ != nullptr ? panel_->graph_canvas() : nullptr)
        c->set_samples(samples_unit, samples_value_for(samples_value));
}

void ParameterGraphDialogBar::zoom_clicked(int id) {
    update_data(true);
    ParameterGraphCanvas* c = panel_ != nullptr ? panel_->graph_canvas() : nullptr;
    if (c == nullptr) return;
    switch (id) {
    case kShowAllX: c->show_all_x(); break;
    case kZoomInX: c->zoom_in_x(); break;
    case kZoomOutX: c->zoom_out_x(); break;
    case kShowAllY: c->show_all_y(); break;
    case kZoomInY: c->zoom_in_y(); break;
    case kZoomOutY: c->zoom_out_y(); break;
    default: break;
    }
}
