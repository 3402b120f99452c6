// The canvas side of a pair of scroll bars: the step sizes they share and
// what a scroll asks of the view. The canvas owns its binders and keeps its
// own scroller in step at every redraw.
#pragma once

class ScrollBinder {
public:
    virtual ~ScrollBinder() = default;
    // Proportions and positions are fractions of the whole range; a negative
    // proportion leaves that bar alone.
    virtual void set_scroll_bars(double h_proportion, double h_position, double v_proportion, double v_position) = 0;
    // -1 leaves that direction unchanged.
    virtual void scroll_to(double fx, double fy) = 0;
    virtual void scroll_tracking() = 0;
    virtual void scroll_settled() = 0;
    // Brings the bars in step with the view; nothing for binders whose owner does.
    virtual void update_scroll_bars() {}

    // Fractions of the whole range; -1 is the bar's default.
    void set_steps(double h_page, double h_line, double v_page, double v_line) {
        h_page_ = h_page;
        h_line_ = h_line;
        v_page_ = v_page;
        v_line_ = v_line;
    }
    double h_page_step() const { return h_page_; }
    double h_line_step() const { return h_line_; }
    double v_page_step() const { return v_page_; }
    double v_line_step() const { return v_line_; }

private:
    double h_page_ = -1.0, h_line_ = -1.0, v_page_ = -1.0, v_line_ = -1.0;
};
