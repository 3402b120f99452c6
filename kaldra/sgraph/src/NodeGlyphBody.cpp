/*
 * Lays out and paints the box for one scene-graph node: frame, coloured interior, channel slots,
 * title and wrapped name. attach has to run first, because it binds the canvas and settles the
 * height, width and channel rectangles. draw then works out the fill colour and paints at the
 * level of detail given by draw_mode, leaving the extents alone. Resizing only records a requested
 * width and runs attach again, so layout_x settles the final width. The horizontal extent is
 * stored in the node as its height and the vertical one as its width.
 */
#include "NodeGlyphBody.h"

#include <algorithm>
#include <cmath>

#include "CNode.h"
#include "CNodeChannel.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "KaldraColourPrefs.h"
#include "NodeGlyph.h"
#include "NodeQueries.h"
#include "QORFont.h"
#include "SceneGraphColours.h"
#include "SceneGraphGlyphManager.h"
#include "WrappedText.h"

namespace {

constexpr int kFlagAdded = 0x04;
constexpr int kFlagDimmed = 0x20;
constexpr int kFlagRedFrame = 0x40;

int& font_count() {
    static int n = 0;
    return n;
}

const QORFont*& shared_title_font() {
    static const QORFont* f = nullptr;
    return f;
}

const QORFont*& shared_label_font() {
    static const QORFont* f = nullptr;
    return f;
}

// Creates each shared font on first use and counts it, so later calls change nothing and the count
// stops at 2. The fonts are shared by all bodies and are not deleted here, so references handed
// out by title_font and label_font stay usable.
void make_fonts() {
    if (shared_title_font() == nullptr) {
        shared_title_font() = new QORFont(0, 8.0);
        ++font_count();
    }
    if (shared_label_font() == nullptr) {
        shared_label_font() = new QORFont(0, 8.0);
        ++font_count();
    }
}

QORColour faded(QORColour c, bool fade) {
    if (fade) c.fade_to_white(0.5);
    return c;
}

void fill(GraphicCanvasPainter& p, const QORRectangle& d) {
    p.device_fill_rectangle(d.min_x(), d.min_y(), d.width(), d.height());
}

void stroke(GraphicCanvasPainter& p, const QORRectangle& d) { NodeGlyphBody::frame_box(p, d); }

QORRectangle grown(QORRectangle r, double d) {
    r.inflate(d);
    return r;
}

}  // namespace

const QORFont& NodeGlyphBody::title_font() {
    make_fonts();
    return *shared_title_font();
}

const QORFont& NodeGlyphBody::label_font() {
    make_fonts();
    return *shared_label_font();
}

int NodeGlyphBody::fonts_made() { return font_count(); }

// Builds a one-unit outline from four fills. With l=10, t=20, w=30, h=5 the horizontals cover x 10
// to 41 at y 19 and y 24, and the verticals at x 10 and x 40 span y 20 to 24, so the corners
// belong to the horizontals alone.
void NodeGlyphBody::frame_box(GraphicCanvasPainter& p, const QORRectangle& d) {
    const double l = d.min_x(), t = d.min_y(), w = d.width(), h = d.height();
    // Below one unit the vertical strips would get a negative height or overlap each other, so the
    // painter's own stroke handles such rectangles.
    if (w < 1 || h < 1) {
        p.device_stroke_rectangle(l, t, w, h);
        return;
    }
    // On the y-up canvas the pen's line at y lights the row below it.
    p.device_fill_rectangle(l, t - 1, w + 1, 1);
    p.device_fill_rectangle(l, t + h - 1, w + 1, 1);
    p.device_fill_rectangle(l, t, 1, h - 1);
    p.device_fill_rectangle(l + w, t, 1, h - 1);
}

// The glyph and its node must both be non-null, since they are dereferenced here. The node's
// height supplies the starting horizontal extent; a negative height marks a box that has no width
// yet, which layout_x and text_x_extent treat specially.
NodeGlyphBody::NodeGlyphBody(NodeGlyph* glyph) : glyph_(glyph), node_(glyph->node()) {
    layout_position_ = draw_position_ = glyph->position();
    x_extent_ = node_->get_height();
    requested_x_extent_ = node_->get_height() - 2.0;
    make_fonts();
}

NodeGlyphBody::~NodeGlyphBody() = default;

// Mode 1 is the fallback for a node of type -1 or a glyph without a manager, and full detail gives
// 4. attach reserves room for text only in modes 1 and 4, while draw reduces the picture in 2 and
// 3.
int NodeGlyphBody::draw_mode() const {
    if (node_->type_id() == -1) return 1;
    const SceneGraphGlyphManager* m = glyph_->manager();
    if (m == nullptr) return 1;
    if (m->full_detail()) return 4;
    return m->view_level();
}

void NodeGlyphBody::attach(GraphicCanvas* canvas) {
    canvas_ = canvas;
    // size_y derives the margin from this value, so it must restart at 10 before each pass. That
    // gives a margin of 2 every time; starting from the previous height would make the margin grow
    // with each layout.
    y_extent_ = 10.0;
    layout_position_ = draw_position_ = glyph_->position();
    if (canvas_ == nullptr) return;
    const bool texts = draw_mode() == 1 || draw_mode() == 4;
    size_y(texts);
    layout_x(texts);
    if (texts && !shown_label().is_empty()) {
        // The name wraps within the box's width, which only the pass above
        // settles (the width does not depend on the wrapped name): wrap again
        // so that a box has the same size however often it is laid out.
        y_extent_ = 10.0;
        size_y(true);
        layout_x(true);
    }
}

void NodeGlyphBody::follow_glyph() { layout_position_ = draw_position_ = glyph_->position(); }

// With texts the height is the title part plus the label part, and the label part depends on the
// current x_extent_ through wrapping. Without texts the result is 10 + 2 * 2 = 14.
void NodeGlyphBody::size_y(bool with_texts) {
    margin_ = 0.2 * y_extent_;
    if (with_texts) y_extent_ = title_height() + label_height();
    else y_extent_ += 2 * margin_;
    node_->set_width(y_extent_);
}

void NodeGlyphBody::layout_x(bool with_texts) {
    // Zeroing a settled width keeps text_x_extent from using it as a lower bound, so the box can
    // shrink again. A negative value is left alone because it still has to signal the first layout
    // below.
    if (x_extent_ > 0) x_extent_ = 0;
    const ChannelWeights w = channel_weights();
    const double m = min_x_extent(with_texts, w);
    // On the first layout the minimum, which then includes the full unwrapped name, becomes the
    // requested width. Later passes ignore that name for ordinary nodes, so without storing it
    // here the second pass in attach could narrow the box.
    if (x_extent_ < 0) requested_x_extent_ = m;
    x_extent_ = std::max(m, requested_x_extent_);
    if (w.inputs > 0) place_channels(*node_->inputs(), w.inputs);
    if (w.outputs > 0) place_channels(*node_->outputs(), w.outputs);
    node_->update_height(x_extent_ - 2);
}

NodeGlyphBody::ChannelWeights NodeGlyphBody::channel_weights() const {
    ChannelWeights w;
    if (sgraph::visible_input_count(*node_) > 0) w.inputs = total_weight(*node_->inputs());
    if (sgraph::visible_output_count(*node_) > 0) w.outputs = total_weight(*node_->outputs());
    return w;
}

double NodeGlyphBody::min_x_extent(bool with_texts) const { return min_x_extent(with_texts, channel_weights()); }

double NodeGlyphBody::min_x_extent(bool with_texts, const ChannelWeights& w) const {
    double m = std::max({45.0, w.inputs, w.outputs});
    if (with_texts) m = std::max(m, text_x_extent());
    return m;
}

// An input that accepts many connections takes 15 per connection. With none connected that product
// is 0, and the minimum channel size keeps the slot from vanishing.
double NodeGlyphBody::channel_weight(const CNodeChannel& c) const {
    double w = 15.0;
    if (c.is_input() && sgraph::accepts_many(c)) w = 15.0 * c.connection_count();
    return std::max(w, sgraph::min_channel_size(*node_));
}

double NodeGlyphBody::total_weight(const CNodeChannelSet& set) const {
    double t = 0.0;
    for (int i = 0; i < set.count(); ++i) t += channel_weight(*set.channel(i));
    return t;
}

// Divides the full box width among the channels by weight, from left to right around a centre of
// 0. Weights 15 and 45 in a box 120 wide give shares of 30 and 90, so the slots run from -60 to
// -30 and from -30 to 60.
void NodeGlyphBody::place_channels(CNodeChannelSet& set, double total) {
    if (total <= 0) return;
    double x = -x_extent_ / 2;
    for (int i = 0; i < set.count(); ++i) {
        CNodeChannel* c = set.channel(i);
        const double share = channel_weight(*c) / total * x_extent_;
        // The rectangle takes its arguments as min_y, min_x, max_y, max_x. The vertical range is
        // carried over, and only the horizontal one is replaced.
        const QORRectangle& r = c->rect();
        c->set_rect(QORRectangle(r.min_y(), x, r.max_y(), x + share));
        x += share;
    }
}

double NodeGlyphBody::text_x_extent() const {
    double w = title_width() + 2 * margin_;
    if (x_extent_ > w) w = x_extent_;
    // The unwrapped name widens the box only for a universal macro, whose label is not wrapped to
    // the box, or on the first layout. Otherwise the name wraps inside whatever width the title
    // and channels need.
    if (sgraph::is_class(*node_, "CNodeUniversalMacro") || x_extent_ < 0) {
        QORString name = node_->name();
        if (name.is_empty()) name = sgraph::class_menu_name(*node_);
        w = std::max(w, label_font().inq_string_width(name, canvas_) + 6 * margin_);
    }
    return w;
}

double NodeGlyphBody::title_height() const { return title_font().inq_height(canvas_) + 2 * margin_; }

double NodeGlyphBody::title_width() const {
    const QORString t = display_title();
    return t.is_empty() ? 0.0 : title_font().inq_string_width(t, canvas_);
}

// Returns an empty string when no label should be drawn. With the menu name "Blur", a node named
// "Blur" shows nothing and one named "Soft" shows "Soft"; if labels are always shown, an unnamed
// node shows "Blur".
QORString NodeGlyphBody::shown_label() const {
    QORString name = node_->name();
    if (name.is_empty() && !always_show_label()) return name;
    const QORString menu = sgraph::class_menu_name(*node_);
    if (name.is_empty()) name = menu;
    if (name.is_empty() || (name == menu && !always_show_label())) return QORString();
    return name;
}

double NodeGlyphBody::label_wrap_width() const { return x_extent_ - 4 * margin_; }

// Keeps one wrapped result and reuses it while the name, macro state and wrap width match. A macro
// ignores the wrap width because its text is not wrapped to it. The returned reference points at
// that single entry, so a later call with another name or width overwrites it.
const NodeGlyphBody::LabelLines& NodeGlyphBody::label_lines(const QORString& name) const {
    const bool macro = sgraph::is_class(*node_, "CNodeUniversalMacro");
    const double wrap = label_wrap_width();
    LabelLines& c = label_lines_;
    if (c.valid && c.macro == macro && (macro || c.wrap == wrap) && c.name == name) return c;
    const WrappedText wrapped = macro ? WrappedText(name, label_font(), canvas_)
                                      : WrappedText(name, label_font(), canvas_, wrap);
    c.name = name;
    c.wrap = wrap;
    c.macro = macro;
    c.lines = wrapped.lines();
    c.width = label_font().inq_string_width(name, canvas_);
    c.valid = true;
    return c;
}

double NodeGlyphBody::label_height() const {
    const QORString name = shown_label();
    if (name.is_empty()) return 0.0;
    const int lines = static_cast<int>(label_lines(name).lines.size());
    return lines * label_font().inq_height(canvas_) + 2 * margin_;
}

QORString NodeGlyphBody::display_title() const {
    QORString t = sgraph::class_menu_name(*node_);
    const QORString l = sgraph::label(*node_);
    if (!l.is_empty()) {
        t += QORString(": ");
        t += l;
    }
    return t;
}

// Disabled is tested before view-disabled, so a node that is both comes out white. Neither of
// these colours is faded for macro channels; only the category colour is.
QORColour NodeGlyphBody::category_colour(const CNode& node) const {
    if (node.disabled()) return QORColour(1.0, 1.0, 1.0);
    if (node.view_disabled()) return QORColour(0.7, 0.7, 0.7);
    return faded(KaldraColourPrefs::instance().colour_at(sgraph::category_colour_index(node), false),
                 sgraph::has_macro_channel(node));
}

// Sets fill_ and flat_, which the frame, box and text drawing read, so it must run before them and
// after highlighted_ is set. Highlighting forces the flat look and takes precedence over the added
// colour.
void NodeGlyphBody::compute_fill_colour() {
    const SceneGraphColours& colours =
        glyph_->manager() != nullptr ? glyph_->manager()->colours() : SceneGraphColours::instance();
    flat_ = colours.flat;
    if (highlighted_) {
        fill_ = colours.highlighted;
        flat_ = true;
    } else {
        fill_ = (node_->flags() & kFlagAdded) != 0 ? colours.added : colours.ordinary;
    }
    if (sgraph::has_macro_channel(*node_)) fill_.fade_to_white(0.5);
    // Dimming comes after the macro fade, so it scales the faded colour: a component of 0.5 ends
    // at 0.15. Alpha is kept.
    if ((node_->flags() & kFlagDimmed) != 0) fill_.set_rgba(fill_.red() * 0.3, fill_.green() * 0.3, fill_.blue() * 0.3,
                                                            fill_.alpha(), fill_.is_premultiplied());
}

// A highlighted body is drawn where it was last laid out or told to follow its glyph, while a
// normal one uses the position that draw has just read from the glyph.
Vector2 NodeGlyphBody::current_position() const { return highlighted_ ? layout_position_ : draw_position_; }

QORRectangle NodeGlyphBody::device_rect(const QORRectangle& local, const Vector2& position) const {
    QORRectangle r = local;
    r.translate(position);
    const QORRectangle d = canvas_->device_rect_from_world(r);
    // Each edge is rounded by itself, so two rectangles sharing a world edge also share the device
    // edge, with no gap or overlap between them.
    return QORRectangle(std::round(d.min_y()), std::round(d.min_x()), std::round(d.max_y()), std::round(d.max_x()));
}

void NodeGlyphBody::draw(GraphicCanvasPainter& p, bool highlighted) {
    if (canvas_ == nullptr || folded_) return;
    highlighted_ = highlighted;
    draw_position_ = glyph_->position();
    compute_fill_colour();
    switch (draw_mode()) {
    case 2: draw_reduced(p); break;
    case 3: draw_overview(p); break;
    default: draw_full(p); break;
    }
    p.flush();
}

void NodeGlyphBody::draw_full(GraphicCanvasPainter& p) {
    draw_box(p);
    if (!highlighted_) draw_channels(p);
    draw_title(p);
    draw_label(p);
}

void NodeGlyphBody::draw_reduced(GraphicCanvasPainter& p) {
    draw_box(p);
    if (!highlighted_) draw_channels(p);
}

void NodeGlyphBody::draw_overview(GraphicCanvasPainter& p) { draw_box(p); }

void NodeGlyphBody::draw_frame(GraphicCanvasPainter& p) {
    const bool printing = p.is_printing();
    const bool red = (node_->flags() & kFlagRedFrame) != 0;
    QORRectangle outer = device_rect(sgraph::channel_box_rect(*node_), current_position());
    QORColour frame = red && !printing ? QORColour(1.0, 0.0, 0.0) : QORColour(0.0, 0.0, 0.0);
    if (!highlighted_ && !flat_) {
        outer.set_min_y(outer.min_y() + 1);
        // The enlarged rectangle is also used for the fill at the end, so a collapsed group gets a
        // larger body as well as a larger outline.
        if (sgraph::is_collapsed_group(*node_)) outer.inflate(2);
        frame = faded(frame, sgraph::has_macro_channel(*node_));
        if (!printing) {
            p.set_colour(frame);
            stroke(p, outer);
            if (red) stroke(p, grown(outer, 1));
        }
    }
    // In print the frame is not stroked: a slightly larger rectangle is filled with the frame
    // colour, and the body fill then covers all but its rim. The order of the two fills is what
    // leaves the rim visible.
    if (printing) {
        p.set_colour(frame);
        fill(p, grown(outer, 1));
    }
    p.set_colour(fill_);
    fill(p, grown(outer, -1));
}

void NodeGlyphBody::draw_box(GraphicCanvasPainter& p) {
    draw_frame(p);
    const QORRectangle local(-y_extent_ / 2, -x_extent_ / 2, y_extent_ / 2, x_extent_ / 2);
    QORRectangle inner = device_rect(local, current_position());
    inner.set_min_y(inner.min_y() - 1);
    QORColour c(1.0, 1.0, 1.0);
    if (!flat_) {
        c = glyph_->is_selected() ? KaldraColourPrefs::instance().selected_columns_colour() : category_colour(*node_);
    }
    p.set_colour(c);
    fill(p, inner);
    if (!highlighted_ && !flat_ && !p.is_printing()) {
        p.set_colour(faded(QORColour(0.0, 0.0, 0.0), sgraph::has_macro_channel(*node_)));
        stroke(p, grown(inner, -1));
    }
}

void NodeGlyphBody::draw_channels(GraphicCanvasPainter& p) {
    if (sgraph::visible_input_count(*node_) > 0) draw_channel_set(p, *node_->inputs());
    if (sgraph::visible_output_count(*node_) > 0) draw_channel_set(p, *node_->outputs());
}

void NodeGlyphBody::draw_channel_set(GraphicCanvasPainter& p, const CNodeChannelSet& set) {
    for (int i = 0; i < set.count(); ++i) {
        const CNodeChannel& ch = *set.channel(i);
        QORColour c(0.8, 2.0 / 3.0, 7.0 / 15.0);
        if (i == 1 && set.count() > 1) c = QORColour(15 / 255.0, 15 / 255.0, 15 / 255.0);
        c = faded(c, sgraph::is_macro_channel(ch));
        // Applied after the fade, so a marked channel has the same blue whether or not it is a
        // macro channel.
        if (ch.marked()) c = QORColour(15 / 255.0, 79 / 255.0, 1.0);
        p.set_colour(c);
        fill(p, grown(device_rect(ch.rect(), current_position()), -2));
    }
}

void NodeGlyphBody::draw_title(GraphicCanvasPainter& p) {
    const QORString text = display_title();
    const double h = title_font().inq_height(canvas_);
    const Vector2 at = current_position();
    double x = at.x - x_extent_ / 2 + margin_;
    double y = at.y + y_extent_ / 2 - h;
    p.set_colour(highlighted_ ? fill_ : QORColour(0.0, 0.0, 0.0));
    p.set_font(title_font());
    if (p.is_printing()) {
        x += 1;
        y -= 2;
    }
    p.string_show(x, y, text.c_str());
}

void NodeGlyphBody::draw_label(GraphicCanvasPainter& p) {
    const QORString name = shown_label();
    if (name.is_empty() || label_height() <= 0) return;
    const LabelLines& wrapped = label_lines(name);
    const double lh = label_font().inq_height(canvas_);
    const double q = static_cast<double>(wrapped.lines.size()) * lh;
    const double c = std::min(wrapped.width, label_wrap_width());
    const double t = title_height();
    // The block is centred half a title height below the middle, which places it in the space
    // under the title. With a line height of 10, margin 2, title height 14 and two lines, the box
    // spans -19 to 19 and the block -17 to 3, leaving 2 below it and 2 under the title.
    const QORRectangle block(-q / 2 - t / 2, -c / 2, q / 2 - t / 2, c / 2);
    QORRectangle d = device_rect(block, current_position());
    d.set_min_x(d.min_x() - 1);
    p.set_colour(QORColour(1.0, 1.0, 1.0));
    fill(p, d);
    p.set_colour(highlighted_ ? fill_ : faded(QORColour(0.0, 0.0, 0.0), sgraph::has_macro_channel(*node_)));
    p.set_font(label_font());
    const Vector2 at = current_position();
    const double x = at.x + block.min_x();
    // Each line steps down by lh before it is drawn, so the text origin sits a quarter line above
    // the bottom of its row, leaving room for descenders.
    double y = at.y + block.max_y() + lh / 4;
    if (p.is_printing()) y += 1 - 2;
    for (const MessageText& line : wrapped.lines) {
        y -= lh;
        p.string_show(x, y, line.text.c_str());
    }
}

// Takes a point relative to the glyph's centre and returns 1 for the left edge, 2 for the right
// and 0 for neither. If the box is so narrow that both edges are within reach, the right one wins.
int NodeGlyphBody::resize_handle_at(const Vector2& pt) const {
    const double r = glyph_->pick_radius();
    if (!(pt.y > -y_extent_ / 2 && pt.y < y_extent_ / 2)) return 0;
    int handle = 0;
    if (std::fabs(pt.x + x_extent_ / 2) < r) handle = 1;
    if (std::fabs(pt.x - x_extent_ / 2) < r) handle = 2;
    return handle;
}

// Keeps the opposite edge e fixed while the dragged edge moves to x. In mode 1, with centre 100,
// width 60 and x = 50, e is 130, the wanted width 80 and the new centre 90. A width below the
// minimum leaves both position and request unchanged.
void NodeGlyphBody::resize_to(double x) {
    const double s = resize_mode_ == 1 ? 1.0 : -1.0;
    const Vector2 at = glyph_->position();
    const double e = at.x + s * x_extent_ / 2;
    const double wanted = s * (e - x);
    const double saved = x_extent_;
    // The width is zeroed while the minimum is measured, since text_x_extent would otherwise
    // return at least the current width and the box could not be made narrower.
    x_extent_ = 0;
    const double minimum = min_x_extent(true);
    x_extent_ = saved;
    if (minimum <= wanted) {
        glyph_->move_to(Vector2(e - s * wanted / 2, at.y));
        requested_x_extent_ = wanted;
    }
    // The new width takes effect here, where layout_x reads the request and the moved glyph
    // position is picked up.
    attach(canvas_);
}

Vector2 NodeGlyphBody::resize_handle_position() const {
    return resize_mode_ == 2 ? Vector2(layout_position_.x + x_extent_ / 2, layout_position_.y)
                             : Vector2(layout_position_.x - x_extent_ / 2, layout_position_.y);
}

void NodeGlyphBody::fold_single_source() {
    // The scene-graph core has no fixed or foldable nodes yet: nothing folds.
    folded_ = false;
}
