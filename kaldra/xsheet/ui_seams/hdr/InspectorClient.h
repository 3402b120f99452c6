// The base of every inspector back-end: the object behind one tab of the
// Properties window, which owns the tab's page and fills it from the items it
// inspects. Free of the window toolkit, so that model-side column types can
// derive their back-ends from it; the inspector library installs the one
// window operation it needs.
#pragma once
#include "QORString.h"

class ControlResizer;
class InspectorPage;
class InspectorWindow;

class InspectorClient {
public:
    InspectorClient() = default;
    InspectorClient(const InspectorClient&) = delete;
    InspectorClient& operator=(const InspectorClient&) = delete;

    // Passes the argument on to the window: the window's own notice that the
    // back-end's page changed, forwarded through the installed flagger.
    virtual void forward(void* argument);
    virtual ~InspectorClient() = default;
    // The window's update calls it on the active tab's back-end when flagged.
    virtual void inspect() = 0;
    virtual void hook_after_inspect() {}
    // Sets the window's update flag, so that its next update calls inspect.
    virtual void flag_window_update();
    // "Column", "Key" or "Timing"; the tab titles are the inspector manager's.
    virtual QORString item_kind() const = 0;
    // The page is about to be shown.
    virtual void page_shown() {}
    // The window is about to take the page away.
    virtual void page_removing() {}
    virtual InspectorPage* inspector_page() = 0;
    virtual ControlResizer* page_resizer() = 0;

    InspectorWindow* window() const { return window_; }
    void set_window(InspectorWindow* window) { window_ = window; }

private:
    InspectorWindow* window_ = nullptr;
};

// Sets an inspector window's update flag; installed by the inspector library.
using InspectorWindowFlagger = void (*)(InspectorWindow* window);
void install_inspector_window_flagger(InspectorWindowFlagger flagger);
