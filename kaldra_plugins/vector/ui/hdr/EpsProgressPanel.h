// The progress panel of an EPS import: a bar, the percentage and the path of
// the file being read, with a Stop button.
#pragma once
#include "ProgressPanel.h"

class EpsProgressPanel : public ProgressPanel {
public:
    explicit EpsProgressPanel(Services services = platform_services());
    // The path shown as the file being read.
    void set_reading_from(const QORString& text);
    // The reporter's text is not shown: the panel shows the file being read.
    void show_text(const QORString&) override {}
    void set_range(int low, int high);
    // The bar and the value field at percent, redrawn at once.
    void set_position(int percent);
    static const DialogTemplate& eps_dialog_template();
};
