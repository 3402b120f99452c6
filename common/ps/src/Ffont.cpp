// The font family: definefont, findfont with the font file tables and the
// missing-font question, scalefont and makefont, the text operators over the
// glyph protocol, the width and cache operators, and the Type 3 program.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "PSDevice.h"
#include "PSExec.h"
#include "PSFamilies.h"
#include "PSFont.h"
#include "PSFontFiles.h"
#include "PSGState.h"
#include "PSName.h"
#include "PSOperator.h"
#include "PSStream.h"
#include "QORMessage.h"
#include "Type1Program.h"

namespace {

// Builds PSFont objects from font dictionaries, finds or loads them by name, and draws or measures
// strings with them. definefont, scalefont and makefont have the VM track a PSFont and store it in
// the dictionary under FID, where ps_font_of finds it again; a derived font shares its base's
// program. Text operators call begin_show once, then render_glyph and advance for each character,
// moving the CTM along the string. Type 3 glyphs run PostScript code meanwhile, so operands are
// copied and pinned first and the CTM is put back afterwards.
bool g_substituting = false;

PSObject entry(const PSObject& dict, const char* key) {
    PSObject v;
    // A missing key and an object that is not a dictionary both give null, so callers need only
    // test the type of the result.
    if (dict.type != PS_DICT || !dict.v.d->get(ps_literal_name(key), v)) return ps_make_null();
    return v;
}

PSObject font_object(PSFont* f) {
    PSObject o = ps_make(PS_FONT);
    // The level fits a byte, as the VM has at most kMaxLevels, 15.
    o.level = static_cast<uint8_t>(f->level);
    o.v.p = f;
    return o;
}

// A new font object tracked by the VM; null after raising the error.
PSFont* make_font(const PSObject& dict, PSFontProgram* shared) {
    auto* f = new PSFont(dict, shared);
    // The constructor reports failure through valid. The VM does not own the font yet, so it is
    // deleted here.
    if (!f->valid) {
        delete f;
        ps_error(PS_E_INVALIDFONT);
        return nullptr;
    }
    // track deletes a record it refuses, so the pointer must not be used or deleted after a false
    // result.
    if (!ps_vm().track(f)) {
        ps_error(PS_E_VMERROR);
        return nullptr;
    }
    return f;
}

bool key_text(const PSObject& key, std::string& out) {
    if (key.type == PS_NAME) {
        out = ps_name_text(key);
        return true;
    }
    if (key.type == PS_STRING) {
        out.assign(reinterpret_cast<const char*>(key.v.s), key.length);
        return true;
    }
    // Other keys, such as integers, can name a font in the directory but have no text to look up
    // in the file table.
    return false;
}

bool ends_with_lower(const std::string& path, const char* ext) {
    const size_t n = std::strlen(ext);
    // Without this test the unsigned subtraction below would wrap round for a path shorter than
    // the extension.
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != ext[i]) return false;
    return true;
}

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs a font file as a program of its own; false when the run ended in an error.
bool run_font_file(const std::string& path) {
    std::vector<std::string>& readable = ps_file_policy().readable;
    // The path is on the readable list only while the file is opened. It is taken off again before
    // the font program runs, so that program gains no lasting right from it.
    readable.push_back(path);
    PSFileStream* f = ps_open_file(path.c_str(), "r");
    readable.pop_back();
    if (!f) return false;
    // The depths before the run let the lines after it drop whatever the font file left on either
    // stack. They only cut back: entries the file popped are not replaced.
    const int operands = ps_ostack.count, dicts = ps_dstack.count;
    const PSObject file = ps_file_object(f, true);
    PSPin pin(file);
    const PSObject self = ps_current_object();
    const int status = ps_execute_stopped(file);
    // The nested run has objects of its own, so the one being executed outside is put back.
    ps_set_current_object(self);
    f->close();
    if (ps_ostack.count > operands) ps_ostack.count = operands;
    if (ps_dstack.count > dicts) ps_dstack.count = dicts;
    return status == 0;
}

// The font file of a name: the table's entry, else its alias's (the prologue's
// ".fontalias" maps standard names to the machine's fonts).
bool load_font_file(const std::string& text) {
    QORStringQORStringDict& table = ps_type1_font_table();
    auto* e = table.find(QORString(text.c_str()));
    // False means only that the table lacks the name. A failed conversion, an absent file or a
    // failed run still gives true, which keeps find_font from loading the alias's file instead.
    if (!e) return false;
    std::string path = e->value.c_str();
    if (ends_with_lower(path, ".pfb")) {
        const std::string converted = pfb_to_pfa(text, path);
        if (converted.empty()) {
            ps_log("BAD FONT at %s\n", path.c_str());
            return true;
        }
        // The table now points at the converted file, so the next lookup of this name does not
        // convert again.
        table.set(QORString(text.c_str()), QORString(converted.c_str()));
        path = converted;
    }
    // An absent file is passed over without an alert, and so is a run that ended because the
    // budget was spent.
    if (is_file(path) && !run_font_file(path) && !ps_budget_spent()) alert(QORMessage("ps/BadFont", path.c_str()));
    return true;
}

PSObject alias_of(const PSObject& key) {
    PSObject aliases, target;
    if (key.type != PS_NAME && key.type != PS_STRING) return ps_make_null();
    // The alias table is looked up by name at each call, and without it, or with an entry that is
    // not a name, there is simply no alias.
    if (!ps_lookup(ps_literal_name(".fontalias"), aliases) || aliases.type != PS_DICT) return ps_make_null();
    if (!aliases.v.d->get(key, target) || target.type != PS_NAME) return ps_make_null();
    return target;
}

// The key is a copy: the font file's operators reuse the operand slots.
void find_font(const PSObject key) {
    const PSDict& directory = *ps_font_directory().v.d;
    PSObject found;
    if (directory.get(key, found)) {
        ps_push(found);
        return;
    }
    std::string text;
    const bool has_text = key_text(key, text);
    const PSObject alias = alias_of(key);
    // The alias's file is loaded only when the key itself has no table entry and the alias is not
    // already defined.
    if (has_text && !load_font_file(text) && alias.type == PS_NAME && !directory.get(alias, found))
        load_font_file(ps_name_text(alias));
    if (ps_budget_spent()) return;
    // Loading returns no font; it counts on the file having run definefont, so the directory is
    // searched again. The key's own entry wins over the alias's.
    if (directory.get(key, found) || (alias.type == PS_NAME && directory.get(alias, found))) {
        ps_push(found);
        return;
    }
    if (g_substituting) {
        ps_error(PS_E_INVALIDFONT);
        return;
    }
    const int choice = alert_choice3(QORMessage("ps/MissingFont", text.c_str()), QORMessage("ps/PSError"),
                                     QORMessage("ps/UseCourier"), QORMessage("base/Abort"));
    // Only answer 1 goes on to Courier; the others end in invalidfont.
    if (choice != 1) {
        ps_error(PS_E_INVALIDFONT);
        return;
    }
    g_substituting = true;
    find_font(ps_literal_name("Courier"));
    g_substituting = false;
}

void op_definefont() {
    const PSObject key = ps_args[0], dict = ps_args[1];
    const PSObject encoding = entry(dict, "Encoding");
    // FontBBox need only be present. The encoding must have exactly 256 elements, one for each
    // possible byte of a string, so later code can index it by character code.
    bool ok = entry(dict, "FontBBox").type != PS_NULL && encoding.type == PS_ARRAY && encoding.length == 256;
    // Null slots are taken as glyphs never drawn: programs that copy 255
    // names into a new array (as Graphviz does) leave the last one null.
    for (int i = 0; ok && i < 256; ++i) ok = encoding.v.a[i].type == PS_NAME || encoding.v.a[i].type == PS_NULL;
    if (!ok) {
        ps_error(PS_E_INVALIDFONT);
        return;
    }
    PSFont* f = make_font(dict, nullptr);
    if (!f) return;
    // FID goes in before the dictionary enters the directory, so a font stored there by this
    // operator already leads to its PSFont.
    if (!dict.v.d->put(ps_literal_name("FID"), font_object(f))) return;
    if (!ps_font_directory().v.d->put(key, dict)) return;
    ps_push(dict);
}

void op_findfont() { find_font(ps_args[0]); }

void derive(const PSObject& dict, const PSMatrix& m) {
    PSFont* base = ps_font_of(dict);
    if (!base) {
        ps_error(PS_E_INVALIDFONT);
        return;
    }
    // The new matrix applies m after the font's own: a scale of 0.001 with 12 scalefont gives
    // 0.012, so a width of 1000 glyph units becomes 12.
    const PSMatrix fm = PSMatrix::concat(base->font_matrix, m);
    const PSDict& from = *dict.v.d;
    // The base dictionary must stay as it is, so the entries go into a new one of equal capacity.
    // Composite values, such as the encoding, are still shared with the base.
    PSObject copy = ps_new_dict(from.capacity);
    PSObject array = ps_new_array(6);
    if (copy.type != PS_DICT || array.type != PS_ARRAY) {
        ps_error(PS_E_VMERROR);
        return;
    }
    for (int at = from.next(0); at >= 0; at = from.next(at + 1))
        if (!copy.v.d->put(from.keys[at], from.values[at])) return;
    // A new array is needed because the copied entry still refers to the base font's matrix;
    // writing into that one would resize the base too.
    if (!ps_matrix_to_array(fm, array) || !copy.v.d->put(ps_literal_name("FontMatrix"), array)) return;
    PSFont* f = make_font(copy, base->program);
    if (!f) return;
    // This replaces the FID copied from the base, which would otherwise lead setfont back to the
    // unscaled font.
    if (!copy.v.d->put(ps_literal_name("FID"), font_object(f))) return;
    ps_push(copy);
}

void op_scalefont() {
    PSMatrix m;
    m.set(ps_number(ps_args[1]), 0, 0, ps_number(ps_args[1]), 0, 0);
    derive(ps_args[0], m);
}

void op_makefont() {
    if (!ps_is_matrix_array(ps_args[1])) {
        ps_error(PS_E_TYPECHECK);
        return;
    }
    derive(ps_args[0], ps_matrix_from_array(ps_args[1]));
}

void op_setfont() {
    // The font is reached through FID, so a dictionary that has not been through definefont or a
    // derivation is refused.
    PSFont* f = ps_font_of(ps_args[0]);
    if (!f) {
        ps_error(PS_E_INVALIDFONT);
        return;
    }
    ps_current_gstate().font = f;
}

void op_currentfont() {
    PSFont* f = ps_current_gstate().font;
    if (!f) {
        ps_error(PS_E_INVALIDFONT);
        return;
    }
    ps_push(f->dictionary);
}

// The current font for a text operator; null after raising the error.
PSFont* text_font(bool needs_point) {
    PSGState& gs = ps_current_gstate();
    if (!gs.font) {
        ps_error(PS_E_INVALIDFONT);
        return nullptr;
    }
    // stringwidth passes false, since it sets a starting point of its own.
    if (needs_point && !gs.path.has_current_point) {
        ps_error(PS_E_NOCURRENTPOINT);
        return nullptr;
    }
    return gs.font;
}

// One string shown through the glyph protocol (a copy: glyph procedures
// run operators, which reuse the operand slots); the advance of each character
// from `extra`. The CTM is restored at the end, whatever the glyphs did.
template <typename Extra>
void show_string(PSFont& f, const PSObject string, Extra extra) {
    // A glyph procedure may run for each character, so the string, the font and its dictionary all
    // stay pinned until the last one is done.
    const PSObject pins[2] = {string, font_object(&f)};
    PSPin p0(pins[0]), p1(pins[1]), p2(f.dictionary);
    const PSMatrix saved = ps_current_gstate().ctm;
    f.begin_show();
    for (int i = 0; i < string.length; ++i) {
        const int code = string.v.s[i];
        // False means an error or a pending request such as exit or stop; the rest of the string
        // is then dropped, without an advance for this character.
        if (!f.render_glyph(code)) break;
        double dx, dy;
        extra(code, dx, dy);
        f.advance(dx, dy);
        if (ps_error_raising()) break;
    }
    ps_current_gstate().ctm = saved;
}

void no_extra(int, double& dx, double& dy) { dx = dy = 0; }

void op_show() {
    if (PSFont* f = text_font(true)) show_string(*f, ps_args[0], no_extra);
}

void op_ashow() {
    PSFont* f = text_font(true);
    if (!f) return;
    const double ax = ps_number(ps_args[0]), ay = ps_number(ps_args[1]);
    // The lambda holds copies of ax and ay, because a glyph procedure's operators overwrite
    // ps_args while the string is being shown.
    show_string(*f, ps_args[2], [=](int, double& dx, double& dy) { dx = ax, dy = ay; });
}

bool char_code(const PSObject& o, int& out) {
    if (o.v.i < 0 || o.v.i > 255) {
        ps_error(PS_E_RANGECHECK);
        return false;
    }
    out = o.v.i;
    return true;
}

void op_widthshow() {
    int c;
    // char_code has already raised its error when it fails, so text_font is not called and cannot
    // raise a second one.
    PSFont* f = char_code(ps_args[2], c) ? text_font(true) : nullptr;
    if (!f) return;
    const double cx = ps_number(ps_args[0]), cy = ps_number(ps_args[1]);
    show_string(*f, ps_args[3], [=](int code, double& dx, double& dy) {
        // Only the chosen character gets the extra: with 5 0 32, each space moves 5 further and
        // the other characters are unchanged.
        dx = code == c ? cx : 0;
        dy = code == c ? cy : 0;
    });
}

void op_awidthshow() {
    int c;
    PSFont* f = char_code(ps_args[2], c) ? text_font(true) : nullptr;
    if (!f) return;
    const double cx = ps_number(ps_args[0]), cy = ps_number(ps_args[1]);
    const double ax = ps_number(ps_args[3]), ay = ps_number(ps_args[4]);
    show_string(*f, ps_args[5], [=](int code, double& dx, double& dy) {
        // Both extras add up: with cx 5 for code 32 and ax 1, a space moves 6 further and other
        // characters 1.
        dx = ax + (code == c ? cx : 0);
        dy = ay + (code == c ? cy : 0);
    });
}

void op_kshow() {
    PSFont* f = text_font(true);
    if (!f) return;
    const PSObject proc = ps_args[0], string = ps_args[1];
    PSPin pin_proc(proc), pin_string(string);
    const int entry_depth = ps_estack.count;
    for (int i = 0; i < string.length; ++i) {
        PSObject one = string;
        // A one-character view into the original bytes, so nothing is allocated in the VM for each
        // character.
        one.v.s = string.v.s + i;
        one.length = 1;
        // The procedure may have chosen another font.
        PSFont* now = text_font(true);
        if (!now) return;
        show_string(*now, one, no_extra);
        if (ps_error_raising() || ps_request() != PS_REQUEST_NONE) return;
        // The procedure runs between characters, not after the last: for "abc" it runs twice, with
        // 97 98 and then 98 99.
        if (i + 1 == string.length) break;
        // Room for both codes is checked first, so an overflow leaves neither of them on the
        // stack.
        if (!ps_ostack.has_room(2)) {
            ps_error(PS_E_STACKOVERFLOW);
            return;
        }
        ps_push_int(string.v.s[i]);
        ps_push_int(string.v.s[i + 1]);
        if (!ps_loop_pass(proc, entry_depth)) return;
    }
}

// Painting off for a scope, put back as it was (a glyph procedure may measure text itself).
struct PaintingOff {
    explicit PaintingOff(std::vector<PSPathElement>* collect)
        : was_on(ps_painting()), was_collecting(ps_painting_collector()) {
        ps_set_painting(false, collect);
    }
    ~PaintingOff() { ps_set_painting(was_on, was_collecting); }
    PaintingOff(const PaintingOff&) = delete;
    PaintingOff& operator=(const PaintingOff&) = delete;
    bool was_on;
    std::vector<PSPathElement>* was_collecting;
};

void op_stringwidth() {
    PSFont* f = text_font(false);
    if (!f) return;
    PSGState& gs = ps_current_gstate();
    const PSPath saved_path = gs.path;
    const PSMatrix saved_ctm = gs.ctm;
    const PSObject string = ps_args[0];
    // Starting from user-space (0, 0) makes the current point after the string equal to its width.
    ps_path_moveto(0, 0);
    {
        PaintingOff off(nullptr);
        show_string(*f, string, no_extra);
    }
    double x = 0, y = 0;
    const bool ok = !ps_error_raising() && ps_path_current_point(x, y);
    // The state is fetched again because the glyphs saved and restored graphics states since gs
    // was taken. Path and CTM go back even after an error.
    PSGState& now = ps_current_gstate();
    now.path = saved_path;
    now.ctm = saved_ctm;
    if (!ok || ps_error_raising()) return;
    ps_push(ps_make_real(x));
    ps_push(ps_make_real(y));
}

void op_charpath() {
    PSFont* f = text_font(true);
    if (!f) return;
    const PSObject string = ps_args[0];
    const PSObject pins[1] = {font_object(f)};
    PSPin p0(string), p1(pins[0]), p2(f->dictionary);
    const PSMatrix saved = ps_current_gstate().ctm;
    std::vector<PSPathElement> glyph;
    PaintingOff off(&glyph);
    f->begin_show();
    for (int i = 0; i < string.length; ++i) {
        // render_glyph appends to this vector, so without the clear earlier characters would be
        // added to the path again.
        glyph.clear();
        if (!f->render_glyph(string.v.s[i], &glyph)) break;
        // The outline is joined to the path here, after render_glyph has gone back to the caller's
        // graphics state; the path built inside was dropped with the inner state.
        ps_path_append(glyph);
        f->advance(0, 0);
        if (ps_error_raising()) break;
    }
    ps_current_gstate().ctm = saved;
}

void op_cachestatus() {
    for (int v : {94084, 360000, 198, 199, 2336, 2399, 1250}) ps_push_int(v);
}

void set_width(double wx, double wy) {
    // The glyph procedure may have saved the state or set another font, so the search goes from
    // the newest record down to the innermost font whose program is rendering. Outside a glyph
    // procedure none is found and undefined is raised.
    for (int i = ps_gstate_index(); i >= 1; --i) {
        PSFont* f = ps_gstate_record(i).font;
        if (f && f->program && f->program->rendering()) {
            f->wx = wx, f->wy = wy;
            return;
        }
    }
    ps_error(PS_E_UNDEFINED);
}

// Only the width is used; the four bounding box numbers are type-checked and then ignored.
void op_setcachedevice() { set_width(ps_number(ps_args[0]), ps_number(ps_args[1])); }
void op_setcharwidth() { set_width(ps_number(ps_args[0]), ps_number(ps_args[1])); }
void op_setcachelimit() {}

}  // namespace

PSFont* ps_font_of(const PSObject& dictionary) {
    const PSObject fid = entry(dictionary, "FID");
    return fid.type == PS_FONT ? static_cast<PSFont*>(fid.v.p) : nullptr;
}

PSFont::PSFont(const PSObject& dict, PSFontProgram* shared) : dictionary(dict), level(ps_vm().level()) {
    const PSObject matrix = entry(dict, "FontMatrix");
    const PSObject type = entry(dict, "FontType");
    // Returning before the last line leaves the font without valid set, which make_font turns into
    // invalidfont.
    if (!ps_is_matrix_array(matrix) || type.type != PS_INT) return;
    font_matrix = ps_matrix_from_array(matrix);
    font_type = type.v.i;
    if (shared) {
        // A derived font uses its base's program as it is, so a scaled font does not read the
        // charstrings or BuildChar again.
        program = shared;
    } else {
        PSFontProgram* p = nullptr;
        if (font_type == 1) p = new Type1Program(dict);
        else if (font_type == 3) p = new Type3Program(dict);
        if (!p) return;
        if (!p->valid()) {
            delete p;
            return;
        }
        // The program is tracked as a record of its own, apart from the font, since several fonts
        // can share it.
        if (!ps_vm().track(p)) return;
        program = p;
    }
    valid = true;
}

void PSFont::begin_show() {
    PSGState& gs = ps_current_gstate();
    saved_ctm = gs.ctm;
    gs.ctm = PSMatrix::concat(font_matrix, gs.ctm);
    double x = 0, y = 0;
    // The current point is taken back into glyph space and made the origin. With an identity CTM,
    // a font scale of 0.012 and the point at (120, 60), the shift is (10000, 5000), so glyph (0,
    // 0) lands on the point.
    if (gs.path.has_current_point && gs.ctm.apply_inverse(gs.path.cx, gs.path.cy, x, y)) gs.ctm.translate(x, y);
}

bool PSFont::render_glyph(int code, std::vector<PSPathElement>* glyph) {
    const int level = ps_gsave();
    if (level < 0) return false;
    // Each glyph starts with an empty path at its own origin; the caller's path is safe in the
    // saved state.
    ps_current_gstate().path.reset();
    ps_path_moveto(0, 0);
    program->render(*this, code);
    if (glyph) {
        const PSPath& p = ps_current_gstate().path;
        // The outline has to be copied out before the restore below discards the state that holds
        // it.
        glyph->insert(glyph->end(), p.elements.begin(), p.elements.begin() + long(p.drawn_count()));
    }
    // Going back to a given level also removes states that the glyph saved and did not restore.
    ps_grestore_to(level);
    return !ps_error_raising() && ps_request() == PS_REQUEST_NONE;
}

void PSFont::advance(double dx, double dy) {
    double gx = 0, gy = 0;
    // The extra is in user space but the CTM now starts from glyph space, so it is converted
    // first. With a font scale of 0.012, an extra of 3 becomes 250; added to a width of 500 it
    // moves 750 glyph units, or 9 in user space.
    font_matrix.apply_inverse_distance(dx, dy, gx, gy);
    PSGState& gs = ps_current_gstate();
    gs.ctm.translate(gx + wx, gy + wy);
    // The current point follows the origin, so the next string starts here and stringwidth can
    // read the total.
    ps_path_moveto(0, 0);
}

Type3Program::Type3Program(const PSObject& dict) {
    build_char_ = entry(dict, "BuildChar");
    // A literal array would only be pushed, not run, so BuildChar must be executable.
    valid_ = build_char_.type == PS_ARRAY && build_char_.executable();
}

void Type3Program::render(PSFont& font, int code) {
    if (!ps_ostack.has_room(2)) {
        ps_error(PS_E_STACKOVERFLOW);
        return;
    }
    ps_push(font.dictionary);
    ps_push_int(code);
    // The old value is put back instead of false: a glyph procedure may show text in the same
    // font, and the outer glyph still has to be found by set_width afterwards.
    const bool was = rendering_;
    rendering_ = true;
    ps_execute(build_char_, false);
    rendering_ = was;
}

bool ps_register_fonts() {
    bool ok = true;
    ok &= add_op("definefont", op_definefont, 2, PS_ANY, PS_DICT);
    ok &= add_op("findfont", op_findfont, 1, PS_ANY);
    ok &= add_op("scalefont", op_scalefont, 2, PS_DICT, PS_NUMBER);
    ok &= add_op("makefont", op_makefont, 2, PS_DICT, PS_ARRAY);
    ok &= add_op("setfont", op_setfont, 1, PS_DICT);
    ok &= add_op("currentfont", op_currentfont, 0);
    ok &= add_op("show", op_show, 1, PS_STRING);
    ok &= add_op("ashow", op_ashow, 3, PS_NUMBER, PS_NUMBER, PS_STRING);
    ok &= add_op("widthshow", op_widthshow, 4, PS_NUMBER, PS_NUMBER, PS_INT, PS_STRING);
    ok &= add_op("awidthshow", op_awidthshow, 6, PS_NUMBER, PS_NUMBER, PS_INT, PS_NUMBER, PS_NUMBER, PS_STRING);
    ok &= add_op("kshow", op_kshow, 2, PS_PROC, PS_STRING);
    ok &= add_op("stringwidth", op_stringwidth, 1, PS_STRING);
    ok &= add_op("charpath", op_charpath, 2, PS_STRING, PS_BOOL);
    ok &= add_op("cachestatus", op_cachestatus, 0);
    ok &= add_op("setcachedevice", op_setcachedevice, 6, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER,
                 PS_NUMBER);
    ok &= add_op("setcharwidth", op_setcharwidth, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("setcachelimit", op_setcachelimit, 1, PS_INT);
    return ok;
}
