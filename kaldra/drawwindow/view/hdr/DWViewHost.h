// What a drawing window's view asks of the window that shows it: the title and
// the view-node label of its dialog bar. The window implements it.
#pragma once

class QORString;

class DWViewHost {
public:
    virtual ~DWViewHost() = default;
    virtual void set_title(const QORString& text) = 0;
    virtual void set_view_node_label(const QORString& text) = 0;
};
