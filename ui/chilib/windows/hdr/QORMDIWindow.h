// The MDI child frame that toolkit windows of the canvas piece live in: made
// under the main frame with a title and a placement, optionally with its own
// status bar (the canvas piece implements it).
#pragma once
#include "QORWindow.h"

class QORMDIWindow : public QORWindow {
public:
    virtual bool create(const QORString& title, const WindowRect& placement) = 0;
    // A status bar with the indicator panes.
    virtual void create_status_bar(const int* indicator_ids, int count) = 0;
};
