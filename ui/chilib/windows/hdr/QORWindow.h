// The toolkit window over one platform window: title, status text, placement
// in the main frame's client area, showing, raising and activation, and the
// cursor of its controller's tool.
#pragma once
#include <memory>

#include "MdiHost.h"
#include "QORWindow_PBC.h"

class QORWindow : public QORWindow_PBC {
    QOR_DECLARE_CLASS(QORWindow)
public:
    QORWindow();
    // Stored after the platform-free part: the status text and a reserved int.
    explicit QORWindow(QORIStream& in);
    void storer(QOROStream& out) const override;
    ~QORWindow() override;

    WindowRect placement() const override;
    bool is_visible() const override;
    // Moves and sizes (only moves when the window is not resizable), then
    // shows without activating, or hides.
    void set_placement(const WindowRect& r, bool visible) override;
    // Changes the platform title only when the text differs.
    void set_title(const QORString& title) override;
    QORString title() const override;
    void update_cursor() override;

    void show_no_activate();
    // Makes this the current window, and the active one when none is;
    // returns the active window.
    QORWindow* activate();
    void deactivate();
    void make_active();
    void clear_active();
    // In the window's own status bar when it has one, else the main frame's.
    void set_status_text(const QORString& text);
    const QORString& status_text() const { return status_text_; }
    void raise_no_activate();
    void hide();
    void enable(bool on);
    void bring_to_front();
    void minimise();
    void show_normal();

    WindowPrimitives* platform_window() const { return platform_; }
    // Set by the subclass that makes the platform window; not owned.
    void set_platform_window(WindowPrimitives* w) { platform_ = w; }
    // Owned.
    void set_own_status_bar(std::unique_ptr<StatusPanes> bar) { own_status_ = std::move(bar); }
    StatusPanes* own_status_bar() const { return own_status_.get(); }

private:
    QORString status_text_;
    int reserved_ = 0;
    WindowPrimitives* platform_ = nullptr;
    std::unique_ptr<StatusPanes> own_status_;
};
