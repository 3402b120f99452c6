// The Qt controls of a panel that report more than Qt's own signals give:
// edit fields that report on losing the focus, the colour well that reports
// its colour changes, and the seam through which a canvas control offers its
// canvas.
#pragma once
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ColourWell.h"
#include "LayoutItem.h"

class GraphicCanvas;
class PanelPeer;
class QORWindow;


// The leading decimal integer of the text (after blanks), 0 when there is none.
int leading_integer(const QString& text);
// The leading real number of the text (after blanks, '.' as the point), 0 when none.
double leading_real(const QString& text);

// A tick box whose clicks go unticked, ticked, partly ticked and round again;
// made two-state, between unticked and ticked only.
class PanelTickBox : public QCheckBox {
public:
    PanelTickBox(const QString& label, QWidget* parent);

protected:
    void nextCheckState() override;
};

// A single-line field of kind string, integer or double (the layout's edit kinds).
class PanelEdit : public QLineEdit {
public:
    PanelEdit(PanelPeer* peer, int id, int kind, QWidget* parent);
    int kind() const { return kind_; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    PanelPeer* peer_;
    int id_, kind_;
};

// A multi-line text field; it reports its text without carriage returns.
class PanelMultiEdit : public QPlainTextEdit {
public:
    PanelMultiEdit(PanelPeer* peer, int id, QWidget* parent);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    PanelPeer* peer_;
    int id_;
};

class PanelColourWell : public ColourWell {
public:
    PanelColourWell(PanelPeer* peer, int id, QWidget* parent);
    void colour_changed() override;

private:
    PanelPeer* peer_;
};

// What a widget of the class "GraphicCanvasHWND" implements to be a panel's
// canvas control; the canvas toolkit provides it.
class PanelCanvasControl {
public:
    virtual ~PanelCanvasControl() = default;
    // Makes the control's canvas: a window canvas when graphic, else a glyph
    // canvas; marked for OpenGL when opengl; attached to the window that
    // holds the control.
    virtual void make_canvas(bool graphic, bool opengl, QORWindow* window) = 0;
    virtual GraphicCanvas* canvas() const = 0;
};
