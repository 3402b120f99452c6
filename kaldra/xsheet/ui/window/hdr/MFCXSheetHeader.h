// The form above the exposure sheet: the cover sheet's production texts, and
// the current frame and the scene's length, which the user may type; leaving
// an edited box hands its value to the owning window.
#pragma once
#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class XSheetWindow;

class MFCXSheetHeader : public QWidget {
public:
    // Control identifiers of the form.
    enum {
        kFrame = 3143, kProduction = 3144, kSynopsis = 3145, kInstructions = 3146, kSequence = 3148,
        kScene = 3150, kLength = 3152, kAnimator = 3154
    };
    explicit MFCXSheetHeader(QWidget* parent = nullptr);

    // true: the controls into the members; false: the members into the controls.
    // A number box that does not read as a finite number leaves its member and
    // answers false.
    bool update_data(bool save);
    // The boxes the user may edit are enabled or not.
    void set_editable(bool on);

    // What leaving each editable box does.
    void frame_left();
    void length_left();
    void production_left();

    QLineEdit* edit(int id) const;
    QPlainTextEdit* area(int id) const;

    int frame = 0;
    QString production, sequence, scene, animator, synopsis, instructions;
    double length = 0.0;
    XSheetWindow* owner = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
