// The window in which one palette of a level is edited: its controller, its
// MDI frame with the form of canvas, name field and attribute editor, and the
// current palette window and model reference that the "&Palette" commands use.
#pragma once
#include <QPointer>
#include <memory>

#include "PaletteWindowFrame.h"
#include "QORObject.h"
#include "QORString.h"

class PalPalette;
class PaletteSubColumn;
class PaletteSwatchCanvas;
class PaletteWindowController;
class QORFileReference;

// Owns the controller, and makes the window's model reference current.
class PaletteWindowBase : public QORObject {
public:
    PaletteWindowBase(PalPalette* palette, QORFileReference* model);
    ~PaletteWindowBase() override;
    PaletteWindowController& controller() const { return *controller_; }
    QORFileReference* model() const { return model_; }

protected:
    QORFileReference* model_;  // the repository folder's
    std::unique_ptr<PaletteWindowController> controller_;
    bool closing_ = false;
    bool active_ = false;
    bool shown_once_ = false;
};

class PaletteWindow : public PaletteWindowBase {
public:
    PaletteWindow(PalPalette* palette, QORFileReference* model);
    // Deletes the canvas and the frame, then the controller.
    ~PaletteWindow() override;

    void update();
    bool is_closing() const { return closing_; }
    void activate();
    void deactivate();
    PaletteSwatchCanvas* canvas() const { return canvas_; }
    // No renames after this.
    void begin_close();
    // Restores, shows and brings the window to the top; true when shown.
    bool raise();
    void hide();
    bool is_active() const { return active_; }

    PaletteWindowFrame& frame() const { return *frame_; }
    QString title() const;
    PaletteSubColumn* palette_column() const { return palette_column_; }
    void set_palette_column(PaletteSubColumn* column) { palette_column_ = column; }
    // Keys 60 and 61 without modifiers clear the selection; false for others.
    bool key_down(int code, int flags);

    // The window last activated, and the model reference of the window last
    // made or activated; null for none.
    static PaletteWindow* current();
    static QORFileReference* current_model();

private:
    PaletteSubColumn* palette_column_ = nullptr;
    // Owned; the pointer clears itself should the main frame's area delete it first.
    QPointer<PaletteWindowFrame> frame_;
    PaletteSwatchCanvas* canvas_ = nullptr;  // the form's child
};
