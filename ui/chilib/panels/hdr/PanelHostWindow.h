// The toolkit window that shows panels: it realises a registered layout for a
// client, keeps the resulting peers in attach order, and owns the name under
// which the window layouts know it.
#pragma once
#include <memory>
#include <vector>

#include "GraphicWindow.h"
#include "PanelPeer.h"
#include "QORString.h"

class PanelClient;

class PanelHostWindow : public GraphicWindow {
public:
    PanelHostWindow();
    // Detaches every panel still attached.
    ~PanelHostWindow() override;

    // Called with each new peer right after realisation.
    virtual void panel_attached(PanelPeer* peer) = 0;
    // Realises the layout named layout_name for the client, unless the client
    // is attached already. A name that no layout is registered under is
    // refused with a program-error report and false; nothing is made.
    virtual bool attach_panel(const QORString& window_name, const QORString& layout_name, PanelClient* client);
    virtual void detach_panel(PanelClient* client, bool keep_window);
    // The native window that parents the controls.
    virtual void* host_wnd() const = 0;

    QORString layout_name() const override { return window_name_; }
    int peer_count() const { return static_cast<int>(peers_.size()); }
    PanelPeer* peer_at(int i) const;

protected:
    // A realiser making a new peer for this host.
    virtual std::unique_ptr<PanelRealiser> make_realiser() = 0;
    // Registration with the window layouts under the current window name,
    // taking its stored placement; and leaving them.
    virtual void join_window_layouts() {}
    virtual void leave_window_layouts() {}

private:
    std::vector<std::unique_ptr<PanelPeer>> peers_;
    QORString window_name_;
};
