// The status bar panes on a QStatusBar: a stretching message pane, then the
// Caps Lock and Num Lock indicators, which show their text while the lock is on.
#pragma once
#include "MdiHost.h"

class QLabel;
class QStatusBar;

class QtStatusPanes : public StatusPanes {
public:
    explicit QtStatusPanes(QStatusBar* bar);
    void set_message(const std::string& text) override;
    std::string message() const override;
    void set_locks(bool caps, bool num) override;
    QLabel* caps_pane() const { return caps_; }
    QLabel* num_pane() const { return num_; }

private:
    QLabel* message_;
    QLabel* caps_;
    QLabel* num_;
};
