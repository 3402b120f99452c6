// Renders one frame's paint into pixel rows: picks the anti-aliased or the
// point-sampled imager from the settings, sets the view (optionally with a
// border that is rendered and cropped), takes the primitives and renders row
// by row; it can itself be nested into another imager as an external scanner.
#pragma once
#include <memory>

#include "Imager.h"
#include "ImagerSettings.h"

class ImagerDriver {
public:
    ImagerDriver(const ImagerSettings& settings, double border_fraction);
    virtual ~ImagerDriver();
    ImagerDriver(const ImagerDriver&) = delete;
    ImagerDriver& operator=(const ImagerDriver&) = delete;

    // Nested: renders the parent's current row (into the row source's row when there is one).
    virtual bool step();
    // A primitive for the imager; the imager takes it (culled ones are deleted).
    virtual void add_primitive(ImagePrimitive* p) { imager_->add_primitive(p); }
    // Nests another driver into this one's imager as a kind-9 primitive.
    virtual void add_driver(std::unique_ptr<ImagerDriver> driver);
    // A row of the unbordered width; always true. A row with nothing to
    // render costs no call: an empty frame costs little more than its rows.
    virtual bool render_row(QORPixelRow& row) {
        if (list_->pass_plain_idle_row(row)) {
            drew_ = false;
            return true;
        }
        return render_row_through(row);
    }
    // The view that shows the rectangle (paint y upwards), then set_view.
    virtual void fit_view(const QORRectangle& r);
    virtual void set_view(const Matrix33& m);
    virtual const Matrix33& view_matrix() const { return imager_->view_matrix(); }
    virtual bool is_stopped() const;

    Imager& imager() { return *imager_; }
    // Whether the last render_row drew anything (an untouched row needs no premultiplying).
    bool drew_last_row() const { return drew_; }
    int border_x() const { return border_x_; }
    int border_y() const { return border_y_; }
    const ImagerSettings& settings() const { return settings_; }

    // Gives the row a nested driver renders into for a parent row number; none by default.
    class RowSource {
    public:
        virtual ~RowSource() = default;
        virtual QORPixelRow* row_for(int row) = 0;
    };
    void set_row_source(RowSource* source) { row_source_ = source; }

private:
    bool render_row_through(QORPixelRow& row);
    // render_row through the scratch row and its crop; apart, so that an
    // unbordered row pays none of its register saves.
    void render_bordered_row(QORPixelRow& row);

    ImagerSettings settings_;
    std::unique_ptr<Imager> imager_;
    ListImager* list_ = nullptr;  // imager_, which both imagers are
    Imager* parent_ = nullptr;
    RowSource* row_source_ = nullptr;
    std::unique_ptr<QORPixelRow> scratch_;
    int border_x_ = 0, border_y_ = 0;
    bool bordered_ = false;
    int width_ = 0, height_ = 0;
    bool drew_ = false;
};
