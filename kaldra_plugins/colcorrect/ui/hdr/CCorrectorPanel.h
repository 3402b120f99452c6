// The colour-correction panels of colour-corrector keys, one per mode: a
// modeless dialog showing the current key's settings and the inspected keys'
// common factor, whose edits go through the key-cell inspector as undo steps.
// Trackbars are sliders (page 10, ticks 10); a slider drag changes the keys
// once, on release.
#pragma once
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "QORColour.h"
#include "QORString.h"
#include "QORWindow.h"

class CCorrectorCurveEditor;
class CCorrectorKeyCellInspector;
class CallbackColourWell;
class ColourGraph;
class KeyCell;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSlider;

class CCorrectorPanel : public QORWindow {
public:
    CCorrectorPanel(const char* layout_name, CCorrectorKeyCellInspector& owner);
    ~CCorrectorPanel() override;
    QORString layout_name() const override { return layout_name_; }

    // The working values from the key's settings, then the dialog refreshed.
    virtual void load(KeyCell* key) = 0;
    // The controls from the working values and the common factor.
    virtual void refresh_dialog() = 0;
    void show_panel();
    void hide_panel();
    bool shown() const;
    QDialog& dialog() const { return *dialog_; }
    // The control of the id (its object name); null for none.
    template <class W>
    W* control(int id) const {
        return dialog_->findChild<W*>(QString::number(id));
    }

protected:
    // The dialog of the resource, with its caption.
    void make_dialog(int resource, const char* caption);
    // A slider with ticks every 10 and a page of 10 over the range.
    QSlider* add_slider(QWidget* parent, int id, int low, int high);
    // The percentage edit; editing it ends with the value given to the function.
    QLineEdit* add_percent(QWidget* parent, int id);
    // The slider's position is handed over when not dragged, and once at the
    // end of a drag (the edit follows the drag meanwhile).
    void on_slider(QSlider* slider, QLineEdit* follower, std::function<void(int)> scrolled);
    void on_edit(QLineEdit* edit, std::function<void(double)> edited);
    // The factor edits of the RGB, HSV and tint panels.
    void factor_scrolled(int position);
    void factor_edited(double percent);
    // The edit shows the common factor as a percentage, the slider its
    // nearest integer in the range.
    void show_factor(QSlider* slider, QLineEdit* edit, int low, int high);
    // A group of checkable buttons, exclusive, ids their indices.
    QButtonGroup* add_group(std::initializer_list<QAbstractButton*> buttons);

    CCorrectorKeyCellInspector& owner_;

private:
    QORString layout_name_;
    std::unique_ptr<QDialog> dialog_;
};

// Mode 0, dialog 331.
class RGBCCorrectorPanel : public CCorrectorPanel {
public:
    enum Id { kSlider = 1033, kEdit = 1034, kFirstChannel = 1024, kContrastA = 1031, kContrastB = 1032 };
    explicit RGBCCorrectorPanel(CCorrectorKeyCellInspector& owner);
    void load(KeyCell* key) override;
    void refresh_dialog() override;
    int selector = 6, contrast = 0;

private:
    void clicked();
    QButtonGroup* channels_;
    QButtonGroup* contrasts_;
};

// Mode 1, dialog 330.
class HSVCCorrectorPanel : public CCorrectorPanel {
public:
    enum Id { kSaturation = 1005, kValue = 1006, kSlider = 1009, kEdit = 1010, kGamma = 1028, kGain = 1029 };
    explicit HSVCCorrectorPanel(CCorrectorKeyCellInspector& owner);
    void load(KeyCell* key) override;
    void refresh_dialog() override;
    int selector = 0, contrast = 0;

private:
    void clicked();
    QButtonGroup* selectors_;
    QButtonGroup* contrasts_;
};

// Mode 2, dialog 332.
class TintCCorrectorPanel : public CCorrectorPanel {
public:
    enum Id { kWell = 1036, kPreserve = 1026, kSlider = 1040, kEdit = 1039 };
    explicit TintCCorrectorPanel(CCorrectorKeyCellInspector& owner);
    void load(KeyCell* key) override;
    void refresh_dialog() override;
    CallbackColourWell& well() const { return *well_; }
    QORColour colour{0.0, 0.0, 0.0, 0.0, false};
    bool preserve_contrast = true;

private:
    void tint_changed();
    CallbackColourWell* well_;
};

// Mode 3, dialog 333: five curve editors on their working curves.
class GraphCCorrectorPanel : public CCorrectorPanel {
public:
    enum Id { kSample = 1025, kSlider = 1021, kEdit = 1022, kBrightness = 1046, kOpacity = 1048, kRed = 1047,
              kGreen = 1049, kBlue = 1050 };
    explicit GraphCCorrectorPanel(CCorrectorKeyCellInspector& owner);
    ~GraphCCorrectorPanel() override;
    void load(KeyCell* key) override;
    void refresh_dialog() override;
    CallbackColourWell& sample_well() const { return *sample_; }
    // In the stored order: brightness, opacity, red, green, blue.
    CCorrectorCurveEditor& editor(int n) const { return *editors_[static_cast<std::size_t>(n)]; }
    ColourGraph& curve(int n) const { return *curves_[static_cast<std::size_t>(n)]; }
    double saturation_change = 0.0;

private:
    // The dialog's saturation change and the working curves to the keys.
    void graph_changed();
    void saturation_scrolled(int position);
    void saturation_edited(double value);
    void sample_changed();
    CallbackColourWell* sample_;
    std::array<std::unique_ptr<ColourGraph>, 5> curves_;
    std::array<std::unique_ptr<CCorrectorCurveEditor>, 5> editors_;
};
