// The platform part of the sheet's label editor: the one edit box of a
// canvas (XSheetCellEdit), laid over the cell being edited, its text read
// back when editing stops, the focus handed between box and canvas.
#pragma once
#include <QLineEdit>
#include <QPointer>

#include "CellTextEditor.h"

class CanvasHostWidget;
class CellTextEditor_WIN32;
class WindowGraphicCanvas;

// The edit box: at most 255 characters; Tab, Shift+Tab and Enter finish the
// edit, Escape stops it, the release of Up and Down stops it with their codes.
class XSheetCellEdit : public QLineEdit {
public:
    static constexpr int kMaxCharacters = 255;
    XSheetCellEdit(CellTextEditor_WIN32* owner, QWidget* parent);
    // The text, cut to kMaxCharacters.
    QString read_text() const { return text().left(kMaxCharacters); }

protected:
    bool event(QEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    CellTextEditor_WIN32* owner_;
};

class CellTextEditor_WIN32 : public CellTextEditor {
public:
    explicit CellTextEditor_WIN32(WindowGraphicCanvas* canvas) : canvas_(canvas) {}
    ~CellTextEditor_WIN32() override;

    void move_box(const QORRectangle& r) override;
    void start(const QORRectangle& r) override;
    void set_font(const XSheetTextStyle& style) override;
    // The box, made on first use; null while the canvas has no window.
    XSheetCellEdit* edit_box();

protected:
    void hide_box() override;
    QORString read_box() const override;

private:
    WindowGraphicCanvas* canvas_;
    QPointer<XSheetCellEdit> box_;  // a child of the canvas's widget, which may delete it first
};
