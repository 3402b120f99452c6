// The frame-number field of the drawing window's bar: Enter and the pointer
// leaving it commit the entry through the field's focus-lost handling.
#pragma once
#include <QLineEdit>
#include <functional>

class FrameNumberEdit : public QLineEdit {
public:
    explicit FrameNumberEdit(QWidget* parent = nullptr);

    // Called when the field loses the focus (and on Enter without the focus).
    std::function<void()> on_focus_lost;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void commit();
};
