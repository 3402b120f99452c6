// The display hook: one process-wide filter that the canvas painters apply to
// a copy of every pixmap they show while it is active (the colour manager
// installs its display gamma correction here). The hook does not own the
// filter; whoever installs it keeps it alive while installed.
#pragma once

class QORPixmap;

class DisplayFilter {
public:
    virtual ~DisplayFilter();
    // Changes the pixmap in place; true when it did.
    virtual bool apply(QORPixmap* pixmap) = 0;
    virtual bool is_active() const = 0;
};

// Null clears the hook.
void set_display_filter(DisplayFilter* filter);
DisplayFilter* display_filter();
