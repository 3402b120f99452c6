#include "GlyphToolkit.h"

#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "QORWindow.h"

GlyphToolkit::GlyphToolkit(GlyphCanvasRoot* host) : host_(host), cursor_(std::make_unique<GlyphCanvas>()) {
    if (!host) return;
    GlyphGroup* content = host->inq_content();
    cursor_->push_instance(content->find_instance_in(host));
    cursor_->set_root(content);
}

GlyphToolkit::GlyphToolkit(GlyphCanvasRoot* host, const GlyphCanvas& cursor)
    : host_(host), cursor_(std::make_unique<GlyphCanvas>(cursor)) {}

GlyphToolkit::~GlyphToolkit() = default;

void GlyphToolkit::attach_window(QORWindow* window) { set_window(window); }

void GlyphToolkit::select_default_tool() { select_tool(kSelectionTool); }

GlyphCanvas* GlyphToolkit::inq_glyph_canvas() {
    cursor_->update();
    return cursor_.get();
}
