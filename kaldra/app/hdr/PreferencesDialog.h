// The modeless Preferences dialog: the eleven colour wells of the colour
// preferences, the numbered window layouts to store and apply, the XSheet's
// automatic column order and saving the preference files. Closing hides it.
#pragma once
#include <map>

#include "ColourWell.h"
#include "DialogTemplate.h"
#include "QORColour.h"

class KaldraColourPrefs;

class PreferencesDialog : public RealisedDialog, public ColourWellObserver {
public:
    enum : int {
        kFirstLayout = 1001, kStore = 1002, kApply = 1011, kAutoColumnOrder = 1017, kSave = 1031
    };
    struct WellColour {
        int id, colour;
    };
    static constexpr int kWells = 11;
    // Well id to colour number, in the order the colours are applied back.
    static const WellColour* well_colours();
    // The radio ids of layouts 0 ("def") to 9.
    static const int* layout_ids();
    static const DialogTemplate& dialog_template();

    // The fields start from the colour preferences; layout choice 0.
    explicit PreferencesDialog(KaldraColourPrefs& prefs, QWidget* parent = nullptr);

    // Data exchange: saving copies the controls into the fields, otherwise
    // the fields go to the controls.
    void update_data(bool saving);

    void apply_clicked();
    void store_clicked();
    void auto_column_order_clicked();
    void save_clicked();
    // Every colour goes back to the preferences, then the two selection colours.
    void colour_well_changed(ColourWell* well) override;

    ColourWell* well(int id) const;
    // A colour well or layout radio button, or any item of the template.
    QWidget* control(int id) const;
    int layout_choice() const { return layout_choice_; }
    bool auto_column_order() const { return check_ != 0; }
    const QORColour& colour(int n) const { return colours_[n]; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void take_over(int id, void (PreferencesDialog::*handler)());
    std::map<int, QWidget*> added_;  // wells and radio buttons, owned as children
    KaldraColourPrefs& prefs_;
    int check_ = 0;
    int layout_choice_ = 0;
    QORColour colours_[kWells];
};
