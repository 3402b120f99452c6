/*
 * Makes vector nodes from chosen files, PostScript text or TrueType text. The menu functions ask
 * the user through the installed import service and return null when no answer comes back. For
 * text they pass the answers to the level makers, which check the font and then build a level with
 * one drawing at frame 1. A font that fails the check gives an alert and no level, while an error
 * during the drawing itself gives an alert and still returns the level.
 */
#include "VectorNodeTypes.h"

#include <cstring>
#include <functional>

#include "AlertHandler.h"
#include "Column.h"
#include "CurveSubColumn.h"
#include "FrameSet.h"
#include "PaintList.h"
#include "PSFontFiles.h"
#include "PaintSubColumn.h"
#include "QORMessage.h"
#include "QORStringSet.h"
#include "TextProgram.h"
#include "TrueTypeText.h"
#include "VectorImportService.h"
#include "VectorPluginLibrary.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeFileVector, vector_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeTextVector, vector_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeTrueTypeTextVector, vector_plugin_start_up)

namespace {

// A std::string cannot be built from a null pointer, so a null string becomes an empty one.
std::string str(const QORString& s) { return s.c_str() != nullptr ? s.c_str() : ""; }

void alert_text(const std::string& text) {
    QORMessage shown(nullptr);
    shown.text = QORString(text.c_str());
    alert(shown);
}

// A level whose frame 1 is drawn by draw; it reports what draw answers, and
// is named name.
CNodeVector* one_drawing_level(const QORString& name,
                               const std::function<std::string(FrameSet&, PaintList&)>& draw) {
    auto* node = new (std::nothrow) CNodeVector;
    if (node == nullptr) return nullptr;
    CurveSubColumn* c = node->curves();
    PaintSubColumn* p = node->paint_track();
    if (c != nullptr && p != nullptr) {
        c->make_key_at(1);
        p->make_key_at(1);
        FrameSet* set = c->frame_set_at(1);
        PaintFrame* paint = p->paint_at(1);
        if (set != nullptr && paint != nullptr) {
            const std::string error = draw(*set, *paint);
            set->link_to_table(c->table());
            if (!error.empty()) alert_text(error);
        }
    }
    if (Column* col = node->column()) col->set_name(name);
    return node;
}

CNodeVector* empty_level() {
    auto* node = new (std::nothrow) CNodeVector;
    if (node != nullptr) node->create_channels();
    return node;
}

// What the user typed, with the size in range; false when no text came back.
bool ask_for_text(const char* font_preset, int truetype, QORString& text, QORString& font, double& size) {
    font = QORString(font_preset);
    // Goes in as the preset size and comes back as the user's answer. The caller's size is written
    // after the text test, so it keeps its old value when no text came back.
    int asked = 48;
    VectorImportService::installed().ask_text(text, font, asked, truetype);
    if (text.c_str() == nullptr || text.c_str()[0] == 0) return false;
    size = limit_text_size(asked);
    return true;
}

}  // namespace

CNodeVector* make_text_level(const QORString& text, const QORString& font, const ColourValue& colour, double size,
                             double x, double y, int mode) {
    // Empty text is not an error: it gives a level without a drawing, and the font is not looked
    // at.
    if (text.c_str() == nullptr || text.c_str()[0] == 0) return empty_level();
    // The name is written into the program: anything but a plain name could run code.
    if (!is_postscript_name(str(font))) {
        alert(QORMessage("vector/FontNotPostscriptName", font));
        return nullptr;
    }
    TextLevelRequest r;
    r.text = str(text);
    r.font = str(font);
    r.red = colour.red;
    r.green = colour.green;
    r.blue = colour.blue;
    r.size = size;
    r.x = x;
    r.y = y;
    r.mode = mode;
    const std::string program = text_level_program(r);
    // The drawing function refers to the locals program and r. That holds because
    // one_drawing_level calls it before returning and does not keep it.
    return one_drawing_level(text, [&](FrameSet& set, PaintList& paint) {
        return str(VectorImportService::installed().import_program(program.c_str(), r.text.c_str(), set, paint));
    });
}

CNodeVector* make_truetype_text_level(const QORString& text, const QORString& font_file, const ColourValue& colour,
                                      double size, double x, double y, int mode) {
    if (text.c_str() == nullptr || text.c_str()[0] == 0) return empty_level();
    TrueTypeTextRequest r;
    r.text = str(text);
    r.font_file = str(font_file);
    r.colour = colour;
    r.size = size;
    r.x = x;
    r.y = y;
    r.mode = mode;
    // Load the font first: a missing font makes no level.
    FrameSet probe;
    PaintFrame probe_paint;
    TrueTypeTextRequest test = r;
    // With the text emptied, the trial call has the font to load and no letters to draw. Its two
    // frames are thrown away, so the trial leaves nothing in the level.
    test.text.clear();
    std::string error;
    if (!set_truetype_text(test, probe, probe_paint, error)) {
        alert(QORMessage("vector/TextFontMissing", font_file));
        return nullptr;
    }
    return one_drawing_level(text, [&](FrameSet& set, PaintList& paint) {
        std::string e;
        // The answer travels in e, since one_drawing_level looks at the text alone: an empty
        // string means there is nothing to report.
        set_truetype_text(r, set, paint, e);
        return e;
    });
}

CNode* make_eps_import_node(CNodeGraph*, unsigned char* result) {
    // Written before the first return, so the caller finds it set when the user cancels too.
    if (result != nullptr) *result = 0;
    QORStringSet files;
    if (!VectorImportService::installed().choose_files(files) || files.count() == 0) return nullptr;
    // The level is named after the first file, without folder or extension, however many were
    // chosen; each file still gets its own frame.
    QORString name = QORString(files.at(0)).leaf_name();
    name.replace_extension(QORString(""));
    return new (std::nothrow) CNodeVector(files, name);
}

CNode* make_ps_text_node(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    QORString text, font;
    double size = 48;
    // On success the size has been replaced by the user's, already limited; the 48 above is just a
    // starting value.
    if (!ask_for_text(kDefaultTextFont, 0, text, font, size)) return nullptr;
    return make_text_level(text, font, ColourValue(0, 0, 0), size, 0, 0, 0);
}

CNode* make_truetype_text_node(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    QORString text, font;
    double size = 48;
    if (!ask_for_text(kDefaultTrueTypeFont, 1, text, font, size)) return nullptr;
    // The dialog answers a TrueType font by its PostScript name; the level needs its file.
    if (std::strchr(font.c_str(), '/') == nullptr)
        if (auto* e = ps_truetype_font_table().find(font)) font = e->value;
    // A name that the table does not know is passed on unchanged, and the trial load in
    // make_truetype_text_level decides whether it can be used.
    return make_truetype_text_level(text, font, ColourValue(0, 0, 0), size, 0, 0, 0);
}
