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
    // A child reaching past the client area is moved in, and shrunk to it
    // when larger; a maximised or minimised one is left alone.
    void keep_inside(QMdiSubWindow* child) const;

private:
    void tile(bool horizontally);
    QMdiArea* area_;
};
