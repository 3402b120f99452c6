// The Set View panel of a drawing window: converts between the canvas view
// (origin and zoom) and the centre east-west, north-south and the size shown,
// in a unit of choice; applying a view also drops the view nodes.
#pragma once
#include <memory>

#include "GlyphWatcher.h"
#include "MeasureUnits.h"
#include "QORString.h"
#include "QORWindow.h"

class GlyphCanvasRoot;
class GlyphGraphicCanvas;
class QWidget;
class SetViewDialog;
class SetViewPanelBase;
class SwatchWindow;

// Tells its panel when the canvas view of the drawing window changes.
class SetViewWatcher : public GlyphWatcher {
public:
    SetViewWatcher(SetViewPanelBase* panel, GlyphCanvasRoot* root);
    ~SetViewWatcher() override;
    void notify() override;
    void glyph_deleted(Glyph* glyph) override;

private:
    SetViewPanelBase* panel_;
    GlyphCanvasRoot* root_;
};

class SetViewPanelBase : public QORWindow {
public:
    // 72 / 60: the panel's values are in points of the world's units.
    static constexpr double kFactor = 72.0 / 60.0;

    explicit SetViewPanelBase(SwatchWindow* owner);
    ~SetViewPanelBase() override;

    virtual void refresh_dialog() {}

    int current_unit_index() const { return units_->type() - 1; }
    // The canvas view into the three texts.
    void read_view();
    // The three values become the canvas view (with a history entry) and the
    // view nodes are dropped.
    void apply(const QORString& east_west, const QORString& north_south, double size);
    // The values, read in the current unit, written again in the new one.
    void change_units(int type, const QORString& east_west, const QORString& north_south, double size);

    const QORString& east_west() const { return east_west_; }
    const QORString& north_south() const { return north_south_; }
    const QORString& size_text() const { return size_; }
    const MeasureUnits& units() const { return *units_; }
    SwatchWindow* owner() const { return owner_; }

private:
    GlyphGraphicCanvas* glyph_canvas() const;
    void take_centre_offset();
    // x, y and size from the texts in the current unit, internal units.
    void parse_values(const QORString& x, const QORString& y, double size, double& ix, double& iy, double& isize) const;
    void format_values(double x, double y, double size);

    SwatchWindow* owner_;
    QORString east_west_{"0.0"}, north_south_{"0.0"}, size_;
    std::unique_ptr<MeasureUnits> units_;
    std::unique_ptr<SetViewWatcher> watcher_;
};

class SetViewPanel : public SetViewPanelBase {
public:
    explicit SetViewPanel(SwatchWindow* owner) : SetViewPanelBase(owner) {}
    ~SetViewPanel() override;

    void refresh_dialog() override;
    // Shows the "Set View" dialog modally; "Set View" applies its values.
    void run();
    SetViewDialog* dialog() const { return dialog_; }

private:
    SetViewDialog* dialog_ = nullptr;
};
