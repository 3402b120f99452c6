/*
 * Builds the modeless dialogs that edit a colour correction, one for each mode, on a base that
 * holds the dialog and the handling of sliders and edits. Loading a key copies its values into the
 * panel's fields, and refreshing writes them to the controls with slider, edit and button signals
 * held back, so that filling the dialog isn't taken for input. User input goes the other way,
 * through the owner's change methods to the inspected keys. A derived constructor has to call
 * make_dialog before it adds or connects controls, because these depend on the dialog.
 */
#include "CCorrectorPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "CCorrectorCellData.h"
#include "CCorrectorChanges.h"
#include "CCorrectorCurveEditor.h"
#include "CCorrectorKeyCellInspector.h"
#include "CallbackColourWell.h"
#include "ColourGraph.h"

namespace {

QString id_name(int id) { return QString::number(id); }

// Returns the widget with its own type, so creating and naming it fit in one expression. The name
// is the id in decimal.
template <class W>
W* named(W* w, int id) {
    w->setObjectName(id_name(id));
    return w;
}

// A push-like exclusive button of a choice, as the dialogs' bitmap buttons are.
QPushButton* choice_button(const char* text, int id, const char* tip) {
    auto* b = named(new QPushButton(QString::fromUtf8(text)), id);
    b->setCheckable(true);
    b->setToolTip(QString::fromUtf8(tip));
    b->setMinimumWidth(26);
    return b;
}

// The percentage or value of an edit; false for text that is no number.
bool edit_value(const QLineEdit* edit, double& out) {
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(v)) out = v;
    return ok && std::isfinite(v);
}

// Six significant digits are shown, so 12.3456789 appears as 12.3457, and that shorter number is
// what a later read gets.
void set_edit(QLineEdit* edit, double value) {
    const QSignalBlocker hold(edit);
    edit->setText(QString::number(value, 'g', 6));
}

// The signals are blocked ahead of setRange, because a new range can itself move the value. A
// position of 250 in a range of -100 to 100 ends at 100.
void set_slider(QSlider* slider, int low, int high, int position) {
    const QSignalBlocker hold(slider);
    slider->setRange(low, high);
    slider->setPageStep(10);
    slider->setTickInterval(10);
    // While the user holds the handle it stays where it is, so a refresh can't pull it away from
    // the mouse.
    if (!slider->isSliderDown()) slider->setValue(std::clamp(position, low, high));
}

// The index is the button's id in the group. An exclusive group keeps its checked button until
// another one is checked, so an index that matches no button leaves the mark where it was.
void check(QButtonGroup* group, int index) {
    for (QAbstractButton* b : group->buttons()) {
        const QSignalBlocker hold(b);
        b->setChecked(group->id(b) == index);
    }
}

const CCorrectorCellData* key_data(KeyCell* key) { return ccorrector_data(key); }

}  // namespace

// ---- Base --------------------------------------------------------------------

CCorrectorPanel::CCorrectorPanel(const char* layout_name, CCorrectorKeyCellInspector& owner)
    : owner_(owner), layout_name_(layout_name) {}

CCorrectorPanel::~CCorrectorPanel() = default;

// The dialog has no Qt parent, so this unique_ptr is its sole owner. show_panel, hide_panel and
// shown use dialog_ without a test and need this call first.
void CCorrectorPanel::make_dialog(int resource, const char* caption) {
    dialog_ = std::make_unique<QDialog>();
    dialog_->setObjectName(id_name(resource));
    dialog_->setWindowTitle(QString::fromUtf8(caption));
    dialog_->setModal(false);
}

void CCorrectorPanel::show_panel() {
    dialog_->show();
    dialog_->raise();
}

void CCorrectorPanel::hide_panel() { dialog_->hide(); }

bool CCorrectorPanel::shown() const { return dialog_->isVisible(); }

QSlider* CCorrectorPanel::add_slider(QWidget* parent, int id, int low, int high) {
    auto* s = named(new QSlider(Qt::Horizontal, parent), id);
    s->setTickPosition(QSlider::TicksBelow);
    set_slider(s, low, high, 0);
    s->setMinimumWidth(160);
    return s;
}

QLineEdit* CCorrectorPanel::add_percent(QWidget* parent, int id) {
    auto* e = named(new QLineEdit(parent), id);
    e->setMaximumWidth(60);
    return e;
}

// During a drag only the follower edit moves along, and the release then reports the final value.
// Dragging from 0 to 30 therefore makes one edit, not thirty. Changes made with the handle up, by
// keyboard or by setValue, are reported at once. The dialog is the context object, so both
// connections end with it.
void CCorrectorPanel::on_slider(QSlider* slider, QLineEdit* follower, std::function<void(int)> scrolled) {
    QObject::connect(slider, &QSlider::valueChanged, dialog_.get(), [slider, follower, scrolled](int v) {
        if (slider->isSliderDown()) {
            if (follower != nullptr) set_edit(follower, v);
        } else {
            scrolled(v);
        }
    });
    QObject::connect(slider, &QSlider::sliderReleased, dialog_.get(),
                     [slider, scrolled] { scrolled(slider->value()); });
}

// Text that is no finite number isn't passed on; the refresh puts the value in force back into the
// edit.
void CCorrectorPanel::on_edit(QLineEdit* edit, std::function<void(double)> edited) {
    QObject::connect(edit, &QLineEdit::editingFinished, dialog_.get(), [this, edit, edited] {
        double v = 0.0;
        if (edit_value(edit, v)) edited(v);
        else refresh_dialog();
    });
}

// The slider counts whole percent while keys store a fraction, so position 30 becomes 0.3. The
// refresh then reads the factor back from the keys, which makes slider and edit agree.
void CCorrectorPanel::factor_scrolled(int position) {
    owner_.change_factor(position * 0.01);
    refresh_dialog();
}

// A typed percentage is passed on as it is, without being held to the slider's range.
void CCorrectorPanel::factor_edited(double percent) {
    owner_.change_factor(percent * 0.01);
    refresh_dialog();
}

// Keys with differing factors show as 0. A factor of 0.125 reads 12.5 in the edit and puts the
// slider at 13, as lround takes halves away from zero. A percentage outside the range leaves the
// slider at its nearer end.
void CCorrectorPanel::show_factor(QSlider* slider, QLineEdit* edit, int low, int high) {
    const double percent = owner_.common_factor() * 100.0;
    set_edit(edit, percent);
    set_slider(slider, low, high, static_cast<int>(std::lround(percent)));
}

// Ids run from 0 in the order of the list and are stored in the keys as selector and contrast
// values, so reordering the buttons would change what stored values mean.
QButtonGroup* CCorrectorPanel::add_group(std::initializer_list<QAbstractButton*> buttons) {
    auto* group = new QButtonGroup(dialog_.get());
    group->setExclusive(true);
    int i = 0;
    for (QAbstractButton* b : buttons) group->addButton(b, i++);
    return group;
}

namespace {

// The factor row of the RGB, HSV and tint dialogs: slider, edit, "%".
QHBoxLayout* factor_row(QSlider* slider, QLineEdit* edit) {
    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(edit);
    row->addWidget(new QLabel(QStringLiteral("%")));
    return row;
}

}  // namespace

// ---- RGB -----------------------------------------------------------------------

RGBCCorrectorPanel::RGBCCorrectorPanel(CCorrectorKeyCellInspector& owner)
    : CCorrectorPanel("RGBCCorrectorPanel", owner) {
    make_dialog(331, "RGB Color Correction");
    QDialog* d = &dialog();
    auto* layout = new QVBoxLayout(d);
    QSlider* slider = add_slider(d, kSlider, -100, 100);
    QLineEdit* edit = add_percent(d, kEdit);
    layout->addLayout(factor_row(slider, edit));
    static const char* const kLetters[] = {"R", "G", "B", "C", "M", "Y", "W"};
    static const char* const kTips[] = {"Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "White"};
    auto* row = new QHBoxLayout;
    // A new QButtonGroup is exclusive by default. Its ids 0 to 6 are the selector sent to
    // change_rgb: R is 0 and W is 6.
    channels_ = new QButtonGroup(d);
    for (int i = 0; i < 7; ++i) {
        QPushButton* b = choice_button(kLetters[i], kFirstChannel + i, kTips[i]);
        channels_->addButton(b, i);
        row->addWidget(b);
    }
    row->addSpacing(12);
    QPushButton* a = choice_button("A", kContrastA, "Brightness");
    QPushButton* b = choice_button("B", kContrastB, "Contrast");
    contrasts_ = add_group({a, b});
    row->addWidget(a);
    row->addWidget(b);
    layout->addLayout(row);
    on_slider(slider, edit, [this](int v) { factor_scrolled(v); });
    on_edit(edit, [this](double v) { factor_edited(v); });
    // idClicked follows a click but not setChecked, so refresh_dialog can move the marks without
    // causing an edit.
    for (QButtonGroup* g : {channels_, contrasts_})
        QObject::connect(g, &QButtonGroup::idClicked, d, [this](int) { clicked(); });
}

// A key without corrector data leaves both fields as they were. The refresh runs regardless, since
// the factor comes from the inspected keys and not from this one.
void RGBCCorrectorPanel::load(KeyCell* key) {
    if (const CCorrectorCellData* data = key_data(key)) selector = data->rgb_selector, contrast = data->rgb_contrast;
    refresh_dialog();
}

void RGBCCorrectorPanel::refresh_dialog() {
    show_factor(control<QSlider>(kSlider), control<QLineEdit>(kEdit), -100, 100);
    check(channels_, selector);
    check(contrasts_, contrast);
}

// Both groups are read whichever was clicked, because the change takes the pair. The click has
// already moved the mark, so no refresh follows.
void RGBCCorrectorPanel::clicked() {
    selector = channels_->checkedId();
    contrast = contrasts_->checkedId();
    owner_.change_rgb(selector, contrast);
}

// ---- HSV -----------------------------------------------------------------------

HSVCCorrectorPanel::HSVCCorrectorPanel(CCorrectorKeyCellInspector& owner)
    : CCorrectorPanel("HSVCCorrectorPanel", owner) {
    make_dialog(330, "HSV Color Correction");
    QDialog* d = &dialog();
    auto* layout = new QVBoxLayout(d);
    auto* top = new QHBoxLayout;
    auto* saturation = named(new QRadioButton(QStringLiteral("Saturation")), kSaturation);
    auto* value = named(new QRadioButton(QStringLiteral("Value")), kValue);
    // Saturation has id 0 and Value id 1, the numbers kept in hsv_selector.
    selectors_ = add_group({saturation, value});
    top->addWidget(saturation);
    top->addWidget(value);
    top->addStretch(1);
    QPushButton* gamma = choice_button("B1", kGamma, "Gamma");
    QPushButton* gain = choice_button("B2", kGain, "Gain");
    contrasts_ = add_group({gamma, gain});
    top->addWidget(gamma);
    top->addWidget(gain);
    layout->addLayout(top);
    // Until the first refresh the slider runs 0 to 100 in steps of 5, pages of 25.
    QSlider* slider = add_slider(d, kSlider, 0, 100);
    slider->setSingleStep(5);
    slider->setPageStep(25);
    QLineEdit* edit = add_percent(d, kEdit);
    layout->addLayout(factor_row(slider, edit));
    on_slider(slider, edit, [this](int v) { factor_scrolled(v); });
    on_edit(edit, [this](double v) { factor_edited(v); });
    for (QButtonGroup* g : {selectors_, contrasts_})
        QObject::connect(g, &QButtonGroup::idClicked, d, [this](int) { clicked(); });
}

void HSVCCorrectorPanel::load(KeyCell* key) {
    if (const CCorrectorCellData* data = key_data(key)) selector = data->hsv_selector, contrast = data->hsv_contrast;
    refresh_dialog();
}

void HSVCCorrectorPanel::refresh_dialog() {
    // This replaces the constructor's range and its page step of 25 with a page step of 10. The
    // single step of 5 stays, as set_slider doesn't touch it.
    show_factor(control<QSlider>(kSlider), control<QLineEdit>(kEdit), -100, 100);
    check(selectors_, selector);
    check(contrasts_, contrast);
}

void HSVCCorrectorPanel::clicked() {
    selector = selectors_->checkedId();
    contrast = contrasts_->checkedId();
    owner_.change_hsv(selector, contrast);
}

// ---- Tint ----------------------------------------------------------------------

TintCCorrectorPanel::TintCCorrectorPanel(CCorrectorKeyCellInspector& owner)
    : CCorrectorPanel("TintCCorrectorPanel", owner) {
    make_dialog(332, "Tint Color Correction");
    QDialog* d = &dialog();
    auto* layout = new QVBoxLayout(d);
    auto* top = new QHBoxLayout;
    // The well and the check box share one handler, since colour and flag are sent together.
    well_ = named(new CallbackColourWell(d, [this] { tint_changed(); }), kWell);
    well_->set_control_id(kWell);
    well_->setMinimumSize(48, 32);
    well_->register_drop_target();
    top->addWidget(well_);
    top->addWidget(new QLabel(QStringLiteral("Place a tint in the well")), 1);
    layout->addLayout(top);
    auto* preserve = named(new QCheckBox(QStringLiteral("Preserve Contrast")), kPreserve);
    layout->addWidget(preserve);
    QSlider* slider = add_slider(d, kSlider, 0, 100);
    QLineEdit* edit = add_percent(d, kEdit);
    layout->addLayout(factor_row(slider, edit));
    on_slider(slider, edit, [this](int v) { factor_scrolled(v); });
    on_edit(edit, [this](double v) { factor_edited(v); });
    QObject::connect(preserve, &QCheckBox::clicked, d, [this] { tint_changed(); });
}

void TintCCorrectorPanel::load(KeyCell* key) {
    if (const CCorrectorCellData* data = key_data(key))
        colour = data->tint_colour, preserve_contrast = data->preserve_contrast;
    refresh_dialog();
}

// The tint slider has no negative half: a factor of -0.25 reads -25 in the edit while the slider
// stands at 0.
void TintCCorrectorPanel::refresh_dialog() {
    show_factor(control<QSlider>(kSlider), control<QLineEdit>(kEdit), 0, 100);
    auto* preserve = control<QCheckBox>(kPreserve);
    const QSignalBlocker hold(preserve);
    preserve->setChecked(preserve_contrast);
    well_->set_colour(colour);
}

// Both values are read from the controls and sent as a pair, so a click on the flag also gives the
// inspected keys the colour in the well.
void TintCCorrectorPanel::tint_changed() {
    colour = well_->colour();
    preserve_contrast = control<QCheckBox>(kPreserve)->isChecked();
    owner_.change_tint(colour, preserve_contrast);
}

// ---- Graph ---------------------------------------------------------------------

GraphCCorrectorPanel::GraphCCorrectorPanel(CCorrectorKeyCellInspector& owner)
    : CCorrectorPanel("GraphCCorrectorPanel", owner) {
    make_dialog(333, "Graph Color Correction");
    QDialog* d = &dialog();
    auto* grid = new QGridLayout(d);
    auto* sample_group = new QGroupBox(QStringLiteral("Sample"));
    auto* sample_layout = new QVBoxLayout(sample_group);
    sample_ = named(new CallbackColourWell(sample_group, [this] { sample_changed(); }), kSample);
    sample_->set_control_id(kSample);
    sample_->setMinimumSize(60, 40);
    sample_->register_drop_target();
    sample_->set_colour(QORColour(0.0, 0.0, 0.0, 1.0, false));
    sample_layout->addWidget(sample_);
    grid->addWidget(sample_group, 0, 0);

    struct Curve {
        const char* title;
        int id;
        QORColour colour;
    };
    // The position in this table is the curve index used throughout: load copies data->curve(n)
    // into curves_[n], and graph_changed sends the curves in the same order. A row moved here
    // alone would join a title to another channel's curve.
    const Curve curves[] = {{"Brightness", kBrightness, QORColour(0.33)}, {"Opacity", kOpacity, QORColour(0.33)},
                            {"Red", kRed, QORColour(1.0, 0.0, 0.0)},       {"Green", kGreen, QORColour(0.0, 1.0, 0.0)},
                            {"Blue", kBlue, QORColour(0.0, 0.0, 1.0)}};
    // The grid: Sample, Brightness, Opacity above; Red, Green, Blue below.
    const int places[5][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (int n = 0; n < 5; ++n) {
        // The panel owns a working copy of each curve, and the editor holds a plain pointer to it.
        // Later loads must therefore write into this object and not replace it.
        curves_[n] = std::make_unique<ColourGraph>();
        auto* group = new QGroupBox(QString::fromUtf8(curves[n].title));
        auto* inner = new QVBoxLayout(group);
        auto* canvas = named(new QWidget(group), curves[n].id);
        canvas->setMinimumSize(110, 110);
        inner->addWidget(canvas);
        grid->addWidget(group, places[n][0], places[n][1]);
        editors_[n] = make_ccorrector_curve_editor();
        editors_[n]->attach(canvas, curves_[n].get());
        editors_[n]->set_colour(curves[n].colour);
        editors_[n]->set_marker(1.0);
        editors_[n]->set_change_callback([this] { graph_changed(); });
    }
    auto* saturation = new QGroupBox(QStringLiteral("Saturation Change (%)"));
    auto* row = new QHBoxLayout(saturation);
    QSlider* slider = add_slider(saturation, kSlider, -100, 100);
    QLineEdit* edit = add_percent(saturation, kEdit);
    row->addWidget(slider, 1);
    row->addWidget(edit);
    grid->addWidget(saturation, 2, 0, 1, 3);
    on_slider(slider, edit, [this](int v) { saturation_scrolled(v); });
    on_edit(edit, [this](double v) { saturation_edited(v); });
}

// Defined where the curve and editor types are complete, as the unique_ptr members need for
// deletion.
GraphCCorrectorPanel::~GraphCCorrectorPanel() = default;

// assign_to writes into its argument, so the key's curves are copied into the panel's and the key
// isn't touched. A curve the key lacks leaves the panel's copy unchanged.
void GraphCCorrectorPanel::load(KeyCell* key) {
    if (CCorrectorCellData* data = ccorrector_data(key)) {
        saturation_change = data->saturation_change;
        for (int n = 0; n < 5; ++n)
            if (ColourGraph* c = data->curve(n)) c->assign_to(*curves_[n]);
    }
    refresh_dialog();
}

void GraphCCorrectorPanel::refresh_dialog() {
    // The edit keeps the fraction that the slider loses: 12.9 puts the slider at 12 and -12.9 at
    // -12, where the factor rows would round to 13 and -13. Clamping comes before the cast,
    // because converting a double too large for int is undefined.
    set_edit(control<QLineEdit>(kEdit), saturation_change);
    // The fraction dropped, inside the slider's range.
    set_slider(control<QSlider>(kSlider), -100, 100,
               static_cast<int>(std::trunc(std::clamp(saturation_change, -100.0, 100.0))));
    for (auto& e : editors_) e->show_curve();
}

// Curve drags, slider moves and typed saturation all end here. The edit is the source of the
// saturation, and unreadable text keeps the last good value, which the refresh then shows again.
// Saturation and the five curves go out as one change, so a key gets a single undo step.
void GraphCCorrectorPanel::graph_changed() {
    double v = saturation_change;
    if (edit_value(control<QLineEdit>(kEdit), v)) saturation_change = v;
    owner_.change_graph(saturation_change, {curves_[0].get(), curves_[1].get(), curves_[2].get(), curves_[3].get(),
                                            curves_[4].get()});
    refresh_dialog();
}

void GraphCCorrectorPanel::saturation_scrolled(int position) {
    // graph_changed reads the saturation from the edit, so the position has to be written there
    // first.
    set_edit(control<QLineEdit>(kEdit), position);
    graph_changed();
}

// The number is ignored because graph_changed reads the same edit again.
void GraphCCorrectorPanel::saturation_edited(double) { graph_changed(); }

// Moves the markers without editing a key. A sample of red 0.2, green 0.8, blue 0.4 and alpha 1
// puts the brightness marker at 0.8, the largest of the three, opacity at 1, and the colour curves
// at 0.2, 0.8 and 0.4.
void GraphCCorrectorPanel::sample_changed() {
    const QORColour c = sample_->colour();
    const double value = std::max({c.red(), c.green(), c.blue()});
    const double markers[5] = {value, c.alpha(), c.red(), c.green(), c.blue()};
    for (int n = 0; n < 5; ++n) editors_[n]->set_marker(markers[n]);
}
