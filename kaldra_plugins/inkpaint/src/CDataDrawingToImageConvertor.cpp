/*
 * Turns drawing data into image pixels in three steps. The request step notes the depth wanted,
 * the immediate step takes a reference to the rendered drawing in the provider of that depth and
 * works out region and opacity, and the generated step draws into that region. They share the
 * drawing number, an owned lookup table, the provider reference and the projected corners, so each
 * relies on the ones before it. Provider access runs inside a lock section unless the caller holds
 * its own.
 */
#include "CDataDrawingToImageConvertor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "CDataDrawing.h"
#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeInkPaint.h"
#include "ColourIndexSet.h"
#include "Drawing.h"
#include "DrawingImage.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "LockedDrawing.h"
#include "PaletteLookupTable.h"
#include "PixOpConvertType.h"
#include "PixOpImageOps.h"
#include "PixOpMatteEffects.h"
#include "PixModList.h"
#include "PixmapDGImage.h"
#include "ProgressMonitor.h"
#include "ProvidedDrawing.h"
#include "QORPixmap.h"
#include "Rectangle.h"
#include "RenderedDrawing.h"

namespace {

constexpr const char* kRequestLabel = "CDataDrawingToImageConvertor::convert_request_data_from";
constexpr const char* kImmediateLabel = "CDataDrawingToImageConvertor::convert_immediate_data_to";
constexpr const char* kGeneratedLabel = "CDataDrawingToImageConvertor::convert_generated_data_to";
constexpr const char* kDestructorLabel = "CDataDrawingToImageConvertor::~CDataDrawingToImageConvertor";

// A provider lock section for a scope, when asked for one.
class OptionalSection {
public:
    // The label doubles as the flag: when it is null no lock was taken, and the destructor leaves
    // the provider alone.
    OptionalSection(bool on, const char* label) : label_(on ? label : nullptr) {
        if (label_ != nullptr) drawing_provider_lock(label_);
    }
    ~OptionalSection() {
        if (label_ != nullptr) drawing_provider_unlock(label_);
    }
    // A copy would unlock the same section a second time.
    OptionalSection(const OptionalSection&) = delete;
    OptionalSection& operator=(const OptionalSection&) = delete;

private:
    const char* label_;
};


bool has_content(const IntRect& r) { return r.width() > 0 && r.height() > 0; }

// Rounds outwards so that no partly covered pixel is lost: x values from 1.2 to 3.1 give 1 to 4.
// Needs at least one point.
IntRect enclosing(const Vector2* p, int n) {
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    // Corner by corner: setting one side of an empty rectangle alone would
    // reorder it against the origin.
    return IntRect(IntVector2(static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0))),
                   IntVector2(static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))), 0);
}

// A missing list and a list that changes nothing count alike, which spares the callers a pass over
// the pixels.
bool alters(const PixModList* modifier) { return modifier != nullptr && !modifier->inq_identity(); }

// The pixmap through the modifier: its result, the pixmap given deleted when
// a new one came back; the pixmap given when none did.
QORPixmap* modified(PixModList& modifier, QORPixmap* pixmap) {
    QORPixmap* result = modifier.modify(pixmap);
    if (result == nullptr) return pixmap;
    if (result != pixmap) delete pixmap;
    return result;
}

// The 2D part has no inverse: the drawing collapses to a line or a point.
bool singular(const Matrix44& m) {
    const double det = m.at(0, 0) * m.at(1, 1) - m.at(0, 1) * m.at(1, 0);
    // Written as a negated comparison so that a NaN determinant also counts as singular; the
    // second test catches infinity. A scale of 0.5 by 0 gives 0 and is singular.
    return !(std::fabs(det) > 1e-12) || !std::isfinite(det);
}

}  // namespace

CDataDrawingToImageConvertor::CDataDrawingToImageConvertor(CNodeOp* context) : context_(context) {}

CDataDrawingToImageConvertor::~CDataDrawingToImageConvertor() {
    if (entry_ >= 0) {
        // A caller holding its own section deletes the converter inside it.
        OptionalSection section(use_lock_, kDestructorLabel);
        // The entry goes back to the provider it came from, which depth_ may no longer name.
        provider(entry_depth_).release(entry_);
    }
}

// Any depth other than 16 is served by the 8-bit provider.
DrawingProvider& CDataDrawingToImageConvertor::provider(int depth) const {
    return depth == 16 ? rendered_drawing_provider_16() : rendered_drawing_provider();
}

void CDataDrawingToImageConvertor::set_drawing(int id) {
    // The same drawing keeps its entry and table, and acquire_entry then renews the reference.
    // Another drawing must drop both, since they belong to the old number.
    if (id == drawing_) return;
    reset();
    drawing_ = id;
}

void CDataDrawingToImageConvertor::set_lookup(PaletteLookupTable* table) { lookup_.reset(table); }

// Exchanges the held reference for one that matches the present drawing, table and depth. The new
// one is taken before the old one is released, so an entry found again does not lose its last
// reference in between. When the drawing does not load, the old reference still goes and entry_
// becomes -1.
void CDataDrawingToImageConvertor::acquire_entry() {
    int found = -1;
    if (drawing_ >= 0) {
        LockedDrawing d(drawing_);
        if (d.get() != nullptr) found = find_or_add(provider(depth_), drawing_, lookup_.get(), entry_flag_);
    }
    // Each find adds a reference; the one held before, perhaps at the previous
    // depth and so in the other provider, goes.
    if (entry_ >= 0) provider(entry_depth_).release(entry_);
    // Entry and depth are stored as a pair, because the number has meaning only in the provider of
    // that depth.
    entry_ = found;
    entry_depth_ = depth_;
}

// Leaves depth_ as it is: the request step sets it before set_drawing may call this, and
// acquire_entry still needs it afterwards.
void CDataDrawingToImageConvertor::reset() {
    if (entry_ >= 0) provider(entry_depth_).release(entry_);
    entry_ = -1;
    previous_depth_ = -1;
    drawing_ = -1;
    lookup_.reset();
}

// A result other than null comes locked and must be followed by unlock_rendered; after null there
// is nothing to unlock.
RenderedDrawing* CDataDrawingToImageConvertor::rendered() {
    return entry_ >= 0 ? rendered_drawing(provider(entry_depth_), entry_) : nullptr;
}

void CDataDrawingToImageConvertor::unlock_rendered() {
    if (entry_ >= 0) provider(entry_depth_).unlock_object(entry_);
}

// Answers from the rendered drawing, not from lookup_, and with null when there is no entry or its
// bounds are empty. The object is unlocked before the return, so the caller holds no lock while
// using the table.
PaletteLookupTable* CDataDrawingToImageConvertor::lookup_in_use() {
    RenderedDrawing* r = rendered();
    PaletteLookupTable* t = r != nullptr && has_content(r->bounds()) ? r->palettes() : nullptr;
    if (r != nullptr) unlock_rendered();
    return t;
}

// Runs before the immediate step, because the depth noted here selects the provider that
// acquire_entry asks. A request that is not image data leaves the depth unchanged.
void CDataDrawingToImageConvertor::convert_request_data_from(CData& data, CData& requested) {
    OptionalSection section(use_lock_, kRequestLabel);
    data.copy_request_from(requested);
    if (auto* image = dynamic_cast<CDataImageBase*>(&requested)) {
        previous_depth_ = depth_;
        depth_ = image->sixteen_bit() ? 16 : 8;
    }
}

// Projects the corners of the full drawing and of its content into target coordinates. On false
// both sets keep their earlier values, so the caller must not use them.
bool CDataDrawingToImageConvertor::map_corners(const Matrix44& transform) {
    if (drawing_ < 0) return false;
    LockedDrawing d(drawing_);
    if (d.get() == nullptr) return false;
    const double w = d.get()->width(), h = d.get()->height();
    const Matrix44 m = multiply(transform, CNodeInkPaint::drawing_matrix(drawing_));
    // The order is top-left, top-right, bottom-right, bottom-left, with y pointing up.
    // render_pixmap depends on it: it takes corner 3 as origin, corner 2 as the far end across and
    // corner 0 as the far end upwards.
    const Vector2 whole[4] = {{0, h}, {w, h}, {w, 0}, {0, 0}};
    // Stands in for the content when there is no rendered drawing or its bounds are empty, so the
    // corners then describe the full drawing.
    IntRect content(IntVector2(0, 0), IntVector2(static_cast<int>(w), static_cast<int>(h)), 0);
    if (RenderedDrawing* r = rendered()) {
        if (has_content(r->bounds())) content = r->bounds();
        unlock_rendered();
    }
    const Vector2 inner[4] = {{static_cast<double>(content.min_x()), static_cast<double>(content.max_y())},
                              {static_cast<double>(content.max_x()), static_cast<double>(content.max_y())},
                              {static_cast<double>(content.max_x()), static_cast<double>(content.min_y())},
                              {static_cast<double>(content.min_x()), static_cast<double>(content.min_y())}};
    for (int i = 0; i < 4; ++i) {
        drawing_corners_[i] = project_point(m, whole[i]);
        content_corners_[i] = project_point(m, inner[i]);
    }
    return true;
}

BoundIntRect CDataDrawingToImageConvertor::shown_area(const Matrix44& transform, const IntRect& shown, int level,
                                                      const IntRect& bounds) const {
    // Smoothing reaches a level pixel or two past what shows, in the level
    // drawn (at most a few times coarser than the finest) and in the target.
    const int pad = 4 << std::min(level, 20);
    // The margin doubles with each coarser level, from 4 at level 0 to 16 at level 2, and capping
    // the level at 20 keeps the shift within an int. At level 2, a shown range of 100 to 200 in
    // bounds of 0 to 210 becomes 84 to 210, as the bounds cut off 216.
    const IntRect wide(IntVector2(std::max(bounds.min_x(), shown.min_x() - pad),
                                  std::max(bounds.min_y(), shown.min_y() - pad)),
                       IntVector2(std::min(bounds.max_x(), shown.max_x() + pad),
                                  std::min(bounds.max_y(), shown.max_y() + pad)),
                       0);
    const Matrix44 m = multiply(transform, CNodeInkPaint::drawing_matrix(drawing_));
    const Vector2 corners[4] = {project_point(m, Vector2(wide.min_x(), wide.min_y())),
                                project_point(m, Vector2(wide.max_x(), wide.min_y())),
                                project_point(m, Vector2(wide.min_x(), wide.max_y())),
                                project_point(m, Vector2(wide.max_x(), wide.max_y()))};
    const IntRect r = enclosing(corners, 4);
    // The two extra pixels on each side cover smoothing in the target, whatever the scale of the
    // placement.
    return BoundIntRect(
        IntRect(IntVector2(r.min_x() - 2, r.min_y() - 2), IntVector2(r.max_x() + 2, r.max_y() + 2), 0));
}

// Answers true only after finding every colour index used under the area and an alpha of at least
// 1 for each; a step that fails on the way gives false. The area is taken back through the
// inverted placement, because the used colours are looked up in the drawing's own coordinates.
bool CDataDrawingToImageConvertor::opaque_inside(const CDataDrawing& drawing, const BoundIntRect& area,
                                                 const IntRect& content) {
    if (area.is_empty() || lookup_ == nullptr || !has_content(content)) return false;
    // A colour change may lower alpha, and the palette colours cannot tell.
    if (changes_colours(drawing)) return false;
    Matrix44 back = multiply(drawing.request_transform(), CNodeInkPaint::drawing_matrix(drawing_));
    // A placement that flattens the drawing has no inside to test.
    if (singular(back) || !back.invert()) return false;
    const IntRect& a = area.rect();
    const Vector2 corners[4] = {project_point(back, Vector2(a.min_x(), a.min_y())),
                                project_point(back, Vector2(a.max_x(), a.min_y())),
                                project_point(back, Vector2(a.min_x(), a.max_y())),
                                project_point(back, Vector2(a.max_x(), a.max_y()))};
    const BoundIntRect d = BoundIntRect(enclosing(corners, 4)).intersection(BoundIntRect(content));
    if (d.is_empty() || !has_content(d.rect())) return false;
    LockedDrawing locked(drawing_);
    // Only a Drawing can list its colour indices, and its fill layers must be loaded before they
    // are asked for.
    auto* painted = dynamic_cast<Drawing*>(locked.get());
    if (painted == nullptr || !painted->load_fill_layers()) return false;
    const std::unique_ptr<ColourIndexSet> used = painted->used_colours(0, d.rect());
    // An empty set has to be refused here: the loop below would find no transparent colour in it
    // and answer true.
    if (used == nullptr || used->is_empty()) return false;
    for (ColourIndexSetIterator it(*used); it.valid(); it.next())
        if (lookup_->colour_of(it.inq_code()).alpha() < 1.0) return false;
    return true;
}

// Prepares everything the pixels need without drawing them: the provider reference, the content
// corners, and the region and opacity on both data objects.
void CDataDrawingToImageConvertor::convert_immediate_data_to(CData& data, CData& requested) {
    auto* drawing = dynamic_cast<CDataDrawing*>(&data);
    auto* image = dynamic_cast<CDataImageBase*>(&requested);
    if (drawing == nullptr || image == nullptr) return;
    OptionalSection section(use_lock_, kImmediateLabel);
    // The drawing comes first, since a change of number resets the converter and would delete a
    // table set before it. The entry comes last, as it is looked up by both.
    set_drawing(drawing->drawing());
    // A copy, because lookup_ deletes what it holds while the data keeps its own table.
    set_lookup(drawing->lookup() != nullptr ? new (std::nothrow) PaletteLookupTable(*drawing->lookup()) : nullptr);
    acquire_entry();
    IntRect bounds, shown;
    int finest = 0;
    // Smoothed placement sets the options below before drawing; set now, they
    // leave the cached levels as the drawing will find them.
    const bool affine = image->no_smooth() == 0;
    if (RenderedDrawing* r = rendered()) {
        r->set_painted(drawing->producer_option());
        if (affine) {
            r->set_line_colour(drawing->colour());
            r->set_edge_blend(image->no_blend() == 0);
            r->refresh();
            // Read after the refresh, which brings the levels up to the options just set. The loop
            // below then stops at the first level that exists, or at level_count() when none does,
            // and shown_area sizes its margin from that.
            shown = r->shown_bounds();
            while (finest < r->level_count() && r->existing_level(finest) == nullptr) ++finest;
        }
        // Copied out while the object is locked, because the steps below use it after the unlock;
        // map_corners takes its own lock on the object.
        bounds = r->bounds();
        unlock_rendered();
    }
    // The corners worked out here are kept and used again by generate, which does not project them
    // anew.
    if (map_corners(drawing->request_transform())) {
        BoundIntRect covered(enclosing(content_corners_, 4));
        // Outside what its levels show the drawing is clear: the image there
        // would only be cleared, drawn clear and composited clear.
        if (affine && has_content(bounds) && !(shown == bounds)) {
            // A drawing whose levels show nothing gets an empty region, and the generated step
            // then returns before touching the target.
            if (has_content(shown)) covered.intersect(shown_area(drawing->request_transform(), shown, finest, bounds));
            else covered = BoundIntRect();
        }
        // The requested region is only ever narrowed. Opacity is judged on the narrowed area, so
        // clear parts already cut away do not count against it.
        const BoundIntRect area = drawing->region().intersection(covered);
        drawing->set_region_and_opacity(area, opaque_inside(*drawing, area, bounds));
    } else {
        // A drawing that does not load leaves an empty region, and with it no pixels to make.
        drawing->set_region_and_opacity(BoundIntRect(), false);
    }
    // The image must carry the same region as the drawing, because the generated step tests the
    // drawing's and generate tests the image's.
    image->set_region_and_opacity(drawing->region(), drawing->opaque());
}

void CDataDrawingToImageConvertor::convert_generated_data_to(CData& data, CData& requested,
                                                             ProgressMonitor* progress) {
    // A poll that answers true ends the conversion before the lock is taken, leaving the image as
    // it was.
    if (progress != nullptr && progress->poll(0)) return;
    auto* drawing = dynamic_cast<CDataDrawing*>(&data);
    auto* image = dynamic_cast<CDataImage*>(&requested);
    if (drawing == nullptr || image == nullptr || drawing->region().is_empty()) return;
    OptionalSection section(use_lock_, kGeneratedLabel);
    const IntRect& area = drawing->region().rect();
    generate(*drawing, *image, area.width(), area.height());
}

// With set_option false, the option is ignored and the rendered drawing keeps its present setting.
// The image is returned after the unlock and is not the caller's to delete.
DrawingImage* CDataDrawingToImageConvertor::cached_image(bool set_option, bool option) {
    RenderedDrawing* r = rendered();
    if (r == nullptr) return nullptr;
    DrawingImage* cached = nullptr;
    if (has_content(r->bounds())) {
        if (set_option) r->set_painted(option);
        cached = r->drawing_image();
    }
    unlock_rendered();
    return cached;
}

bool CDataDrawingToImageConvertor::changes_colours(const CDataDrawing& drawing) {
    return alters(drawing.modifier());
}

// Draws only the drawing's region, so the result must be offset when the target covers a different
// one. The caller owns the pixmap; an empty region gives null.
QORPixmap* CDataDrawingToImageConvertor::render_pixmap(RenderedDrawing& r, const CDataDrawing& drawing) const {
    if (drawing.region().is_empty()) return nullptr;
    const IntRect& area = drawing.region().rect();
    // Placement is counted from the region's lower-left corner, which becomes 0, 0 in the pixmap.
    const Vector2 origin(area.min_x(), area.min_y());
    // The image's unit square: bottom-left at the origin, across to the
    // bottom-right corner, up to the top-left one.
    const Vector2 o = content_corners_[3] - origin, u = content_corners_[2] - content_corners_[3],
                  v = content_corners_[0] - content_corners_[3];
    // The columns are u, v and o, so (0, 0) lands on o, (1, 0) on o + u and (0, 1) on o + v. With
    // corners (10, 20), (110, 20) and (10, 70) and the origin at (10, 20), u is (100, 0), v is (0,
    // 50) and o is (0, 0).
    const Matrix33 placement(u.x, v.x, o.x, u.y, v.y, o.y, 0, 0, 1);
    // Off the affine route the drawing is placed without smoothing.
    return r.render_transformed(area.width(), area.height(), placement, false);
}

// Draws the tone's drawing at frame size into a new pixmap that the caller owns. A drawing that
// does not load or has no entry gives a clear pixmap; null means that the pixmap itself could not
// be made.
QORPixmap* CDataDrawingToImageConvertor::draw_tone(const CDataDrawing& drawing, int i, int width, int height,
                                                   const IntRect& frame) {
    auto* tone = new (std::nothrow) QORPixmap(width, height, QORPixmap::RGBA8);
    if (tone == nullptr || tone->data() == nullptr) {
        delete tone;
        return nullptr;
    }
    // The drawing is composited onto these pixels, and some paths return them undrawn, so they
    // must start clear.
    std::memset(tone->data(), 0, tone->data_size());
    const int id = drawing.layer_drawing(i);
    LockedDrawing locked(id);
    if (locked.get() == nullptr) return tone;
    // The tone level's rendering of its own palettes: its drawing image is
    // made once and kept for the frames that follow.
    DrawingProvider& tones = rendered_drawing_provider();
    // This reference lives only for the call and is separate from entry_. Every path past the test
    // below must reach the release. The tone is taken from the 8-bit provider even when the
    // drawing is wanted in 16 bits.
    const int entry = find_or_add(tones, id, drawing.layer_lookup(i), 0);
    if (entry < 0) return tone;
    if (RenderedDrawing* r = rendered_drawing(tones, entry)) {
        if (DrawingImage* image = r->drawing_image()) {
            // The drawing image shows the drawing's bounds: place those.
            const IntRect& b = image->bounds();
            const Matrix44 m = multiply(drawing.layer_transform(i), CNodeInkPaint::drawing_matrix(id));
            const Vector2 origin(frame.min_x(), frame.min_y());
            // Three corners fix an affine placement: bottom-left, top-left and top-right. The
            // fourth follows from them.
            const Vector2 p0 = project_point(m, Vector2(b.min_x(), b.min_y())) - origin;
            const Vector2 p1 = project_point(m, Vector2(b.min_x(), b.max_y())) - origin;
            const Vector2 p2 = project_point(m, Vector2(b.max_x(), b.max_y())) - origin;
            if (has_content(b)) {
                PixmapDGImage target(tone);
                image->compositeAffine(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, target.bitmap());
            }
        }
        tones.unlock_object(entry);
    }
    tones.release(entry);
    return tone;
}

// Takes over the pixmap given and returns it or its replacement, so the caller must go on with the
// returned pointer only.
QORPixmap* CDataDrawingToImageConvertor::apply_layers(const CDataDrawing& drawing, QORPixmap* result,
                                                      const IntRect& frame) {
    if (result == nullptr) return nullptr;
    // The drawing's colour change comes before the tones, which have their own modifiers and would
    // otherwise be changed twice.
    if (changes_colours(drawing)) result = modified(*drawing.modifier(), result);
    if (drawing.image_layer_count() == 0) return result;
    // Measured after the modifier, which may have returned a different pixmap.
    const int w = result->width(), h = result->height();
    for (int i = 0; i < drawing.image_layer_count(); ++i) {
        QORPixmap* layer_matte = drawing.layer_matte(i);
        // A layer without a matte, or one whose tone fails further down, is left out and the
        // remaining layers still apply.
        if (layer_matte == nullptr) continue;
        std::unique_ptr<QORPixmap> tone(draw_tone(drawing, i, w, h, frame));
        if (tone != nullptr && alters(drawing.layer_modifier(i)))
            tone.reset(modified(*drawing.layer_modifier(i), tone.release()));
        auto matte = std::make_unique<QORPixmap>(w, h, QORPixmap::GREY8);
        // The matte is laid on pixel by pixel, so a tone whose modifier changed its size cannot be
        // used.
        if (tone == nullptr || matte->data() == nullptr || tone->width() != w || tone->height() != h) continue;
        // Outside the matte's own area the layer's flag decides: all tone or none.
        std::memset(matte->data(), drawing.layer_invert(i) ? 255 : 0, matte->data_size());
        const BoundIntRect matte_area = drawing.layer_area(i);
        if (!matte_area.is_empty()) {
            const IntRect& area = matte_area.rect();
            // Rows count from the top while y points up, hence the difference of the upper edges.
            // With a frame from x 100 and top 500, an area from x 130 and top 480 is copied to
            // column 30, row 20.
            PixOpImageOps::copy_rect(matte.get(), layer_matte, 0, 0, area.min_x() - frame.min_x(),
                                     frame.max_y() - area.max_y(), layer_matte->width(), layer_matte->height());
        }
        {
            // The wrappers live only in this block, so they are gone before the tone is converted
            // or composited.
            PixmapDGImage by(matte.get()), into(tone.get());
            by.matte_at(0, 0, into.bitmap(), true);
        }
        // An 8-bit RGBA tone is laid over a 16-bit drawing widened as it goes; any other is converted first.
        if (result->bits_per_sample() == 16 && tone->type() != QORPixmap::RGBA8 &&
            !PixOpConvertType(4, 16, false, true).apply_in_place(tone.get()))
            continue;
        // Tones go on in index order, each over what the earlier ones left.
        PixOpMatteEffects(tone.get()).apply(result);
    }
    return result;
}

// Draws the prepared drawing into the target by one of three routes: smoothed from the rendered
// levels, from the cached image, or unsmoothed through a pixmap of its own. It depends on the
// entry and corners left by the immediate step.
void CDataDrawingToImageConvertor::generate(CDataDrawing& drawing, CDataImage& image, int width, int height) {
    if (image.region().is_empty() || drawing_ < 0 || entry_ < 0) return;
    LockedDrawing locked(drawing_);
    // From here on the object is locked, so once it is found the function must run through to the
    // unlock at the end rather than return early.
    RenderedDrawing* r = rendered();
    if (r == nullptr) return;
    // An image that the operation already holds is drawn into directly. Depth, smoothing and
    // blending are still read from the requested image, even when the pixels go elsewhere.
    CData* designated = context_ != nullptr ? context_->find_data(kDataImage) : nullptr;
    auto* target = dynamic_cast<CDataImage*>(designated);
    if (target == nullptr) target = &image;
    if (has_content(r->bounds()) && r->width() > 0 && r->height() > 0 && !target->region().is_empty()) {
        const bool sixteen = image.sixteen_bit();
        const bool affine = image.no_smooth() == 0;
        const bool layered = drawing.image_layer_count() > 0 || changes_colours(drawing);
        r->set_line_colour(drawing.colour());
        const IntRect& t = target->region().rect();
        const Vector2 origin(t.min_x(), t.min_y());
        Vector2 relative[4];
        // Corners are counted from the target's region, which can differ from the drawing's.
        for (int i = 0; i < 4; ++i) relative[i] = content_corners_[i] - origin;
        const bool fresh = target->image() == nullptr;  // made clear below
        // A fresh target the affine route draws straight into is left unset for it.
        const bool unset = fresh && affine && !changes_colours(drawing);
        // The last argument asks for cleared pixels. It is false only when render_mipmap is told
        // through the same flag that the pixels are unset.
        QORPixmap* pixels = target->target_for_region(sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8, !unset);
        DrawingImage* cached = nullptr;
        if (pixels == nullptr) {
            // Nothing to draw into: the target could not be made.
        } else if (affine) {
            r->set_edge_blend(image.no_blend() == 0);
            r->refresh();
            if (layered && fresh && !changes_colours(drawing)) {
                // Over a clear target the drawing and then its tones, laid only inside its shape,
                // leave what laying them apart and then over the target would.
                image.render_mipmap(*r, relative, pixels, unset);
                // The returned pointer can be ignored only because this branch excludes colour
                // changes: apply_layers then never replaces the pixmap, which belongs to the
                // target.
                apply_layers(drawing, pixels, t);
            } else if (layered) {
                // Drawn apart because the colour change and the tones would otherwise also affect
                // what the target already holds.
                std::unique_ptr<QORPixmap> scratch(new (std::nothrow) QORPixmap(pixels->width(), pixels->height(),
                                                                                pixels->type()));
                if (scratch != nullptr && scratch->data() != nullptr) {
                    std::memset(scratch->data(), 0, scratch->data_size());
                    image.render_mipmap(*r, relative, scratch.get());
                    // Ownership passes through apply_layers, which may delete the scratch pixmap
                    // and return another.
                    scratch.reset(apply_layers(drawing, scratch.release(), t));
                    image.composite_image(scratch.get(), pixels);
                }
            } else {
                image.render_mipmap(*r, relative, pixels, unset);
            }
        } else if (!sixteen && !layered && (cached = r->cached_image(width, height)) != nullptr) {
            // Only for 8-bit drawings without tones or colour changes, because the cached image
            // holds neither.
            image.draw_image_affine(*cached, relative, pixels);
        } else {
            r->set_edge_blend(image.no_blend() == 0);
            r->refresh();
            std::unique_ptr<QORPixmap> drawn(render_pixmap(*r, drawing));
            const IntRect& area = drawing.region().rect();
            if (drawn != nullptr) drawn.reset(apply_layers(drawing, drawn.release(), area));
            // A 16-bit target needs 16-bit samples. If widening fails the drawing is dropped and
            // the target keeps its pixels.
            if (drawn != nullptr && sixteen && drawn->bits_per_sample() != 16 &&
                !PixOpConvertType(static_cast<int>(drawn->samples_per_pixel()), 16, false, true)
                     .apply_in_place(drawn.get()))
                drawn.reset();
            if (drawn != nullptr) {
                // Measured from the top-left corner: a target from x 0 with top 100 and an area
                // from x 20 with top 90 give an offset of (20, 10).
                const IntVector2 offset(area.min_x() - t.min_x(), t.max_y() - area.max_y());
                if (offset.x == 0 && offset.y == 0) {
                    image.composite_image(drawn.get(), pixels);
                } else {
                    PixOpImageOps::composite(pixels, drawn.get(), offset);
                    // The composite above writes to the pixels without going through the image, so
                    // the image has to be told separately.
                    image.update_in_place_mark();
                }
            }
        }
        CNodeEvaluation* e = context_ != nullptr ? context_->evaluation() : nullptr;
        if (e != nullptr && e->mode() == 0) r->refresh();
    }
    // Pairs with the successful rendered() above, also when there was nothing to draw or no target
    // could be made.
    unlock_rendered();
}
