// The MDI client on a QMdiArea.
#pragma once
#include "MdiHost.h"

class QMdiArea;
class QMdiSubWindow;

class QtMdiHost : public MdiHost {
public:
    explicit QtMdiHost(QMdiArea* area) : area_(area) {}
    std::vector<std::string> visible_titles() const override;
    bool activate_visible(int k) override;
    void cascade() override;
    void tile_horizontally() override;
    void tile_vertically() override;

    // The visible children, the topmost first.
    std::vector<QMdiSubWindow*> visible_children() const;

private:
    void tile(bool horizontally);
    QMdiArea* area_;
};
