// Makes the Qt control of each layout item inside a host's widget, in layout
// order, into a new Qt peer; every control but canvases has the panel font
// (through the host's widget) and each gets one edge rule in the peer's resizer.
// Seen by the peers, their Qt hosts and tests only.
#pragma once
#include <memory>

#include "PanelPeer.h"
#include "QtPanelPeer.h"

class QWidget;

class QtLayoutRealiser : public PanelRealiser {
public:
    // parent: the host's widget (its host_wnd).
    QtLayoutRealiser(PanelHostWindow* host, QWidget* parent);

    PanelPeer* take_peer() override { return peer_.release(); }
    QtPanelPeer* peer() const { return peer_.get(); }

    void make_button(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode, int v_mode,
                     bool bitmap) override;
    void make_frame(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                    int v_mode) override;
    void make_tickbox(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                      int v_mode) override;
    void make_radiobutton(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                          int v_mode, int group_id, int group_size, int member) override;
    void make_static_text(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                          int v_mode) override;
    void make_edit_text(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                        int v_mode, int edit_kind) override;
    void make_list(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode, int v_mode,
                   bool single_select) override;
    void make_combo(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode, int v_mode,
                    int count, const QORString* values) override;
    void make_h_slider(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                       int v_mode) override;
    void make_v_slider(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                       int v_mode) override;
    void make_color_well(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                         int v_mode) override;
    void make_canvas(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode, int v_mode,
                     bool graphic, bool opengl) override;

private:
    void place(QWidget* w, int id, const QORRectangle& rect, int anchor, int h_mode, int v_mode, bool font = true);
    void make_slider(Qt::Orientation o, int id, const QORRectangle& rect, int anchor, int h_mode, int v_mode);

    QWidget* parent_;
    std::unique_ptr<QtPanelPeer> peer_;
};
