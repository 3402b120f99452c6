// The receiver of a panel's controls: each layout item asks it for the control
// of its kind. The platform's control peers implement it.
#pragma once
#include "QORString.h"
#include "Rectangle.h"

class LayoutRealiser {
public:
    virtual ~LayoutRealiser() = default;
    // Common arguments: control id, label, rectangle in panel pixels, anchor id
    // (-1: the client area), horizontal and vertical resizing modes.
    virtual void make_button(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                             int v_mode, bool bitmap) = 0;
    virtual void make_frame(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                            int v_mode) = 0;
    virtual void make_tickbox(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                              int v_mode) = 0;
    // group_id: the leader's id (the leader's own for a leader); group_size -1
    // for a member; member number 0 for the leader.
    virtual void make_radiobutton(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                                  int v_mode, int group_id, int group_size, int member) = 0;
    virtual void make_static_text(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                                  int v_mode) = 0;
    virtual void make_edit_text(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                                int v_mode, int edit_kind) = 0;
    virtual void make_list(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                           int v_mode, bool single_select) = 0;
    // values may be null when count is 0.
    virtual void make_combo(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                            int v_mode, int count, const QORString* values) = 0;
    virtual void make_h_slider(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                               int v_mode) = 0;
    virtual void make_v_slider(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                               int v_mode) = 0;
    virtual void make_color_well(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                                 int v_mode) = 0;
    virtual void make_canvas(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                             int v_mode, bool graphic, bool opengl) = 0;
};
