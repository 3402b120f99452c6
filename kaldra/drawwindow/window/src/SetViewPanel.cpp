/*
 * Converts between the canvas's origin and zoom and the centre and size texts a user edits in a
 * chosen unit. read_view turns the current view into texts, apply turns texts into a new view, and
 * change_units restates the texts in another unit without moving the canvas. run joins these to a
 * modal dialog, while a watcher on the canvas root has the panel refresh the dialog's fields when
 * notified.
 */
#include "SetViewPanel.h"

#include <algorithm>
#include <cstdio>

#include "CoverSheet.h"
#include "GlyphGraphicCanvas.h"
#include "QORCamera.h"
#include "QORScene.h"
#include "SetViewDialog.h"
#include "SwatchWindow.h"

namespace {

// Gives six decimals, so 1.0 becomes "1.000000"; a number too long for the buffer is cut short,
// not written past its end.
QORString number_text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lf", v);
    return QORString(buffer);
}

// The canvas view: the visible device size, the origin and the zoom.
struct CanvasView {
    // These defaults stand when there is no canvas or root, and the zoom of 1 keeps the divisions
    // in read_view finite.
    double w = 0, h = 0, ox = 0, oy = 0, s = 1;
};

CanvasView canvas_view(GlyphGraphicCanvas* canvas) {
    CanvasView v;
    if (!canvas) return v;
    const QORRectangle r = canvas->inq_device_rect();
    v.w = r.width(), v.h = r.height();
    if (GlyphCanvasRoot* root = canvas->inq_root()) v.ox = root->inq_origin_x(), v.oy = root->inq_origin_y(), v.s = root->inq_zoom();
    return v;
}

}  // namespace

SetViewWatcher::SetViewWatcher(SetViewPanelBase* panel, GlyphCanvasRoot* root) : panel_(panel), root_(root) {
    if (root_) root_->add_bounds_watcher(this);
}

SetViewWatcher::~SetViewWatcher() {
    if (root_) root_->remove_bounds_watcher(this);
}

void SetViewWatcher::notify() { panel_->refresh_dialog(); }

void SetViewWatcher::glyph_deleted(Glyph* glyph) {
    // A root that dies before the watcher is forgotten here, or the destructor would call into a
    // deleted object.
    if (glyph == root_) root_ = nullptr;
}

SetViewPanelBase::SetViewPanelBase(SwatchWindow* owner)
    : owner_(owner), size_(number_text(1.0)), units_(std::make_unique<MeasureUnits>(MeasureUnits::kFields,
                                                                                  MeasureUnits::kDefaultAspect)) {
    units_->width = 10;
    units_->decimals = 2;
    QORScene* scene = owner_ ? owner_->scene() : nullptr;
    if (scene && scene->camera()) units_->set_aspect(scene->camera()->aspect_ratio());
    take_centre_offset();
    GlyphGraphicCanvas* canvas = glyph_canvas();
    watcher_ = std::make_unique<SetViewWatcher>(this, canvas ? canvas->inq_root() : nullptr);
}

SetViewPanelBase::~SetViewPanelBase() {
    watcher_.reset();
    units_.reset();
}

GlyphGraphicCanvas* SetViewPanelBase::glyph_canvas() const { return owner_ ? owner_->glyph_canvas() : nullptr; }

void SetViewPanelBase::take_centre_offset() {
    QORScene* scene = owner_ ? owner_->scene() : nullptr;
    if (scene && scene->cover_sheet()) units_->set_origin(scene->cover_sheet()->apeg_offset());
}

void SetViewPanelBase::format_values(double x, double y, double size) {
    east_west_ = units_->format_x(x, true);
    east_west_.trim();
    north_south_ = units_->format_y(y, true);
    north_south_.trim();
    size_ = units_->format_size(size);
}

void SetViewPanelBase::parse_values(const QORString& x, const QORString& y, double size, double& ix, double& iy,
                                    double& isize) const {
    // A text without a number leaves its coordinate at 0.
    ix = 0.0, iy = 0.0;
    units_->parse_x(x, ix, true);
    units_->parse_y(y, iy, true);
    isize = units_->size_to_internal(size);
}

void SetViewPanelBase::read_view() {
    take_centre_offset();
    const CanvasView v = canvas_view(glyph_canvas());
    // The centre is the origin plus half the visible extent: 800 device units at zoom 2 from
    // origin 0 give 200, before the division by kFactor. The size is the smaller side less a
    // margin, so a smaller side of 440 at zoom 2 gives 440 / 2.2 = 200.
    format_values((v.ox + v.w / (2.0 * v.s)) / kFactor, (v.oy + v.h / (2.0 * v.s)) / kFactor,
                  std::min(v.w / (1.1 * v.s), v.h / (1.1 * v.s)) / kFactor);
}

void SetViewPanelBase::apply(const QORString& east_west, const QORString& north_south, double size) {
    east_west_ = east_west;
    north_south_ = north_south;
    size_ = number_text(size);
    // The origin of the units has to be current before the texts are parsed against it.
    take_centre_offset();
    double x = 0, y = 0, internal_size = 0;
    // A size of zero or below counts as 0.001 of the unit entered.
    parse_values(east_west, north_south, std::max(size, 0.001), x, y, internal_size);
    x *= kFactor, y *= kFactor;
    // Puts back the margin that read_view takes off: 200 becomes 220, and a smaller side of 440
    // then gives zoom 2 again.
    internal_size = internal_size * kFactor * 1.1;
    GlyphGraphicCanvas* canvas = glyph_canvas();
    if (canvas && canvas->inq_root()) {
        const CanvasView v = canvas_view(canvas);
        // The smaller ratio wins, so the requested size fits both across and down.
        const double s = std::min(v.h / internal_size, v.w / internal_size);
        // The root refuses a zoom out of range, keeping the view.
        canvas->inq_root()->set_view(x - v.w / (2.0 * s), y - v.h / (2.0 * s), s, true);
    }
    if (owner_) owner_->drop_view_nodes();
}

void SetViewPanelBase::change_units(int type, const QORString& east_west, const QORString& north_south, double size) {
    double x = 0, y = 0, internal_size = 0;
    // The texts must be parsed under the old unit before set_type and formatted after it;
    // otherwise the same numbers would simply be read as the new unit. The size is not raised to a
    // minimum here, as it is in apply.
    parse_values(east_west, north_south, size, x, y, internal_size);
    units_->set_type(type);
    format_values(x, y, internal_size);
    refresh_dialog();
}

// The pointer is null except during run, so this matters only if the panel goes while its dialog
// is open.
SetViewPanel::~SetViewPanel() { delete dialog_; }

void SetViewPanel::refresh_dialog() {
    if (!dialog_) return;
    dialog_->east_west = east_west();
    dialog_->north_south = north_south();
    dialog_->size = size_text();
    dialog_->unit_index = current_unit_index();
}

void SetViewPanel::run() {
    dialog_ = new SetViewDialog(this);
    // Each step feeds the next: the view becomes texts, the texts fill the dialog's fields, and
    // the fields fill its widgets.
    read_view();
    refresh_dialog();
    dialog_->update_data(false);
    const int result = dialog_->exec();
    if (result == SetViewDialog::kSetView) {
        dialog_->update_data(true);
        // Copies, because a refresh arriving during apply would overwrite the dialog's own fields.
        const QORString x = dialog_->east_west, y = dialog_->north_south;
        const double size = std::atof(dialog_->size.c_str() ? dialog_->size.c_str() : "0");
        apply(x, y, size);
    }
    delete dialog_;
    // The panel and its watcher outlive the dialog, and the null pointer makes later refreshes do
    // nothing.
    dialog_ = nullptr;
}
