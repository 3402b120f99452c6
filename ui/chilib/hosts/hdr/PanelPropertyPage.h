// A property page that is itself a panel's host, for inspector pages built
// from layouts: it tells its owner when it becomes active or inactive and
// keeps its controls in place on resizing.
#pragma once
#include <QWidget>

#include "PanelHostWindow.h"

class ControlResizer;

// The object a page reports its activation to.
class PanelPageOwner {
public:
    virtual ~PanelPageOwner() = default;
    virtual void page_activated() = 0;
    virtual void page_deactivated() = 0;
};

class PanelPropertyPage : public QWidget, public PanelHostWindow {
public:
    explicit PanelPropertyPage(PanelPageOwner* owner, QWidget* parent = nullptr);
    ~PanelPropertyPage() override;

    void panel_attached(PanelPeer* peer) override;
    void detach_panel(PanelClient* client, bool keep_window) override;
    void* host_wnd() const override { return const_cast<PanelPropertyPage*>(this); }
    GraphicCanvas* canvas() const override { return nullptr; }

    PanelPageOwner* owner() const { return owner_; }
    ControlResizer* resizer() const { return resizer_; }
    // Called by the sheet when the page is shown or left.
    void set_active(bool active);

protected:
    std::unique_ptr<PanelRealiser> make_realiser() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PanelPageOwner* owner_;
    ControlResizer* resizer_ = nullptr;
};

// A new page recording its owner.
PanelPropertyPage* make_panel_page(PanelPageOwner* owner);
