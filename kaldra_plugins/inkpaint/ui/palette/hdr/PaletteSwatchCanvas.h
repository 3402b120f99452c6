// A stand-in for the palette editor's canvas: the palette's attributes as a
// grid of swatches in its arrangement map's column count, with a selection
// made by clicks (Ctrl adds) and a few display settings kept as given.
#pragma once
#include <QWidget>
#include <functional>
#include <vector>

class PalPalette;

class PaletteSwatchCanvas : public QWidget {
public:
    explicit PaletteSwatchCanvas(QWidget* parent = nullptr);

    void show_palette(PalPalette* palette);
    PalPalette* shown_palette() const { return palette_; }

    // Attribute indices in the palette's order; the selected one is the last clicked.
    const std::vector<int>& selection() const { return selection_; }
    int selected_attribute() const { return selection_.empty() ? -1 : selection_.back(); }
    void select(const std::vector<int>& indices);
    void select_all();
    void clear_selection();
    void set_multiple_selection(bool on) { multiple_ = on; }

    // The arrangement map's column count, at least 1.
    int columns() const;
    // Sets it in the map as one step of the palette's own history.
    void set_columns(int n);

    // Display settings the controllers forward; the stand-in keeps them.
    void reset_layout() { update(); }
    void set_display_flag(int which, int value);
    int display_flag(int which) const { return which >= 0 && which < 8 ? flags_[which] : 0; }
    void set_display_value(int value) { value_ = value; }
    int display_value() const { return value_; }

    // Told after every change of the selection.
    std::function<void()> selection_changed;
    // The swatch of attribute index i, in canvas coordinates.
    QRect swatch_rect(int i) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    QSize sizeHint() const override { return QSize(260, 180); }

private:
    std::vector<int> indices() const;
    PalPalette* palette_ = nullptr;
    std::vector<int> selection_;
    bool multiple_ = false;
    int flags_[8] = {};
    int value_ = 0;
};
