// A small rectangle that shows a colour: a checkerboard shows through where it
// is not opaque; the colour drags to other wells, dropped colours are taken,
// and a click opens the colour chooser on it (a bump edge while linked, an
// etched edge otherwise). Made by the window class "QORColourWellHWND".
#pragma once
#include <QRgb>
#include <QWidget>
#include <memory>

#include "QORColour.h"
#include "QORDataSource.h"
#include "QORDropTarget.h"

class ColourWell;
class ColourWellLink;
class DragRunner;

// A parent told directly when a user action changed a well's colour.
class ColourWellObserver {
public:
    virtual ~ColourWellObserver() = default;
    virtual void colour_well_changed(ColourWell* well) = 0;
};

class ColourWell : public QWidget {
public:
    static constexpr const char* kClassName = "QORColourWellHWND";
    static constexpr const char* kColourFormat = "QORColour";
    // A move further than this (horizontal plus vertical distance) starts a drag.
    static constexpr int kDragThreshold = 4;

    explicit ColourWell(QWidget* parent = nullptr);
    // Deletes its link first.
    ~ColourWell() override;

    // Stores and shows the colour at once; a chooser well passes it through its link.
    virtual void set_colour(const QORColour& colour);
    virtual QORColour colour() const { return colour_; }
    virtual void set_link(ColourWellLink* link);
    // Raised after a user action changed the colour: tells an observing parent.
    virtual void colour_changed();
    // Makes the well a drop site of colours.
    virtual void register_drop_target();

    // Only while linked: stores, shows and raises colour_changed.
    void receive_colour(const QORColour& colour);
    void make_chooser_well() { chooser_well_ = true; }
    bool is_chooser_well() const { return chooser_well_; }
    ColourWellLink* link() const { return link_; }
    QRgb display_colour() const { return display_; }

    // The id the well answers to in its dialog or panel.
    int control_id() const { return control_id_; }
    void set_control_id(int id) { control_id_ = id; }
    // The drag loop; null uses the platform's. Not owned.
    void set_drag_runner(DragRunner* runner) { drag_runner_ = runner; }
    QORDropTarget& drop_target() { return drop_target_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static bool on_drop(void* user, QORDropTarget& target);
    void start_drag();
    void clicked();
    void delete_link();

    QORColour colour_{0.0, 0.0, 0.0};
    QRgb display_ = qRgb(0, 0, 0);
    QORDataSource data_source_;
    QORDropTarget drop_target_;
    int drag_x_ = 0, drag_y_ = 0;
    int drag_count_ = 0;
    bool pressed_ = false;
    bool dragged_ = false;
    ColourWellLink* link_ = nullptr;
    bool chooser_well_ = false;
    bool being_destroyed_ = false;
    int control_id_ = -1;
    DragRunner* drag_runner_ = nullptr;
};

// The colour's red, green and blue times 255, truncated (clamped to 0..255).
QRgb colour_well_rgb(const QORColour& colour);
// Registers "QORColourWellHWND" with the widget classes; the result of the
// first attempt is kept and returned by every later call.
bool register_colour_well_class();
// Data exchange with the well of that id inside the dialog: saving copies its
// colour into value, loading sets it from value. False when there is no such well.
bool ddx_value_control(QWidget* dialog, int id, QORColour& value, bool saving);
