// How a node glyph looks: sizes the node's box from its title, name and
// channels, places the channels along it, and draws box, frame, channels,
// title and name at one of three levels of detail. Node families derive
// their own bodies.
#pragma once
#include <vector>

#include "IntRect.h"
#include "MessageText.h"
#include "QORColour.h"
#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

class CNode;
class CNodeChannelSet;
class CNodeChannel;
class GraphicCanvas;
class GraphicCanvasPainter;
class NodeGlyph;
class QORFont;

class NodeGlyphBody {
public:
    explicit NodeGlyphBody(NodeGlyph* glyph);
    NodeGlyphBody(const NodeGlyphBody&) = delete;
    NodeGlyphBody& operator=(const NodeGlyphBody&) = delete;
    virtual ~NodeGlyphBody();

    virtual void size_y(bool with_texts);
    virtual void layout_x(bool with_texts);
    virtual void draw_box(GraphicCanvasPainter& p);
    virtual void draw_channels(GraphicCanvasPainter& p);
    virtual void draw_channel_set(GraphicCanvasPainter& p, const CNodeChannelSet& set);
    virtual void draw_title(GraphicCanvasPainter& p);
    virtual void draw_label(GraphicCanvasPainter& p);
    virtual void draw_frame(GraphicCanvasPainter& p);
    virtual double title_height() const;
    virtual double title_width() const;
    virtual double label_height() const;
    virtual bool always_show_label() const { return false; }
    // White for a disabled node, grey 0.7 for one disabled for ordinary
    // evaluations, else the colour of the node's category.
    virtual QORColour category_colour(const CNode& node) const;
    virtual void draw_full(GraphicCanvasPainter& p);
    virtual void draw_reduced(GraphicCanvasPainter& p);
    virtual void draw_overview(GraphicCanvasPainter& p);
    virtual QORString display_title() const;
    // 0 none, 1 the low-x edge, 2 the high-x edge.
    virtual int resize_handle_at(const Vector2& local) const;

    // Lays out on the canvas (null only forgets the layout).
    void attach(GraphicCanvas* canvas);
    // Takes the glyph's position, keeping the layout.
    void follow_glyph();
    void draw(GraphicCanvasPainter& p, bool highlighted);
    void compute_fill_colour();
    double min_x_extent(bool with_texts) const;
    double channel_weight(const CNodeChannel& c) const;
    double total_weight(const CNodeChannelSet& set) const;
    void place_channels(CNodeChannelSet& set, double total);
    double text_x_extent() const;
    // 1 full, 4 full detail, 2 reduced, 3 overview.
    int draw_mode() const;
    Vector2 current_position() const;
    // A node-local rectangle at a world position, in whole device pixels.
    QORRectangle device_rect(const QORRectangle& local, const Vector2& position) const;
    bool is_resizing() const { return resize_mode_ == 1 || resize_mode_ == 2; }
    void set_resize_mode(int mode) { resize_mode_ = mode; }
    int resize_mode() const { return resize_mode_; }
    void resize_to(double x);
    Vector2 resize_handle_position() const;
    void fold_single_source();

    double x_extent() const { return x_extent_; }
    double y_extent() const { return y_extent_; }
    double requested_x_extent() const { return requested_x_extent_; }
    void set_requested_x_extent(double x) { requested_x_extent_ = x; }
    double margin() const { return margin_; }
    bool folded() const { return folded_; }
    const QORColour& fill_colour() const { return fill_; }
    GraphicCanvas* canvas() const { return canvas_; }
    NodeGlyph* glyph() const { return glyph_; }
    CNode* node() const { return node_; }

    // A one-pixel frame round a whole-pixel device box on the screen: the
    // pixels the thin pen sets along the box's closed outline, drawn as four
    // fills, which cost far less than building and stroking a path.
    static void frame_box(GraphicCanvasPainter& p, const QORRectangle& device);

    // The two fonts all bodies share, made with the first body.
    static const QORFont& title_font();
    static const QORFont& label_font();
    // How many fonts the bodies made this run.
    static int fonts_made();

protected:
    // For bodies of a fixed size: the extents the layout gives the box.
    void set_extents(double x, double y) {
        x_extent_ = x;
        y_extent_ = y;
    }
    // While drawing: the glyph is drawn as drag feedback; the colours are flat.
    bool drawing_highlighted() const { return highlighted_; }
    bool drawing_flat() const { return flat_; }

private:
    // The channels' total weights, 0 for a set that does not show.
    struct ChannelWeights {
        double inputs = 0.0;
        double outputs = 0.0;
    };
    ChannelWeights channel_weights() const;
    double min_x_extent(bool with_texts, const ChannelWeights& w) const;
    // The name shown under the title, or empty when none shows.
    QORString shown_label() const;
    double label_wrap_width() const;
    // The name broken into lines, with its one-line width; measuring text is
    // dear, so it is kept while the name and the wrap width stay the same.
    struct LabelLines {
        QORString name;
        double wrap = 0.0;
        bool macro = false;
        bool valid = false;
        std::vector<MessageText> lines;
        double width = 0.0;
    };
    const LabelLines& label_lines(const QORString& name) const;

    GraphicCanvas* canvas_ = nullptr;
    NodeGlyph* glyph_;
    CNode* node_;
    double y_extent_ = 10.0;
    double x_extent_ = 0.0;
    double requested_x_extent_ = 0.0;
    Vector2 layout_position_;
    Vector2 draw_position_;
    double margin_ = 2.0;
    QORColour fill_{1.0, 1.0, 1.0};
    bool highlighted_ = false;
    bool folded_ = false;
    bool flat_ = false;
    int resize_mode_ = 0;
    mutable LabelLines label_lines_;
};
