// The MDI child frame of a palette window and its form (dialog 344): the
// canvas (1031), the "Selected Attribute" group (1040) with the attribute
// editor in place of 1041, and the palette's name (1032), laid out by rules.
// Closing the frame only hides the window.
#pragma once
#include <QMdiSubWindow>
#include <QWidget>
#include <memory>

class ControlResizer;
class PaletteSwatchCanvas;
class PaletteWindow;
class QLabel;
class QLineEdit;
class QtControlGeometry;

class MFCKaldraPaletteWindowFormView : public QWidget {
public:
    enum : int { kCanvas = 1031, kName = 1032, kGroup = 1040, kAttributeHolder = 1041, kNameLabel = 1039 };
    explicit MFCKaldraPaletteWindowFormView(PaletteWindow* owner, QWidget* parent = nullptr);
    ~MFCKaldraPaletteWindowFormView() override;

    PaletteSwatchCanvas* canvas() const { return canvas_; }
    QLineEdit* name_field() const { return name_; }
    QLabel* attribute_editor() const { return editor_; }
    ControlResizer& layout() const { return *resizer_; }
    // Records the controls' offsets (once).
    void record_layout();
    void set_name_text(const QString& text);
    // The name field lost the focus: its text goes to the controller.
    void name_edited();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    PaletteWindow* owner_;
    std::unique_ptr<QtControlGeometry> geometry_;
    std::unique_ptr<ControlResizer> resizer_;
    PaletteSwatchCanvas* canvas_;
    QLineEdit* name_;
    QLabel* editor_;
};

class PaletteWindowFrame : public QMdiSubWindow {
public:
    explicit PaletteWindowFrame(PaletteWindow* owner);
    MFCKaldraPaletteWindowFormView* form() const { return form_; }
    // The form's size, and the smallest one its layout allows.
    void fit_to_form();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    PaletteWindow* owner_;
    MFCKaldraPaletteWindowFormView* form_;
};
