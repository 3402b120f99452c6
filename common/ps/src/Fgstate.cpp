// The graphics-state stack, colour conversions and the graphics-state family.
#include <cmath>

#include "PSDevice.h"
#include "PSExec.h"
#include "PSFamilies.h"
#include "PSGState.h"
#include "PSOperator.h"
#include "PSVM.h"

namespace {

// Records 0 to g_index form the live stack and g_records[g_index] is the state that operators read
// and write. ps_gsave copies the top record one place up, and ps_grestore_to lowers the index
// again, so the record below still holds the saved values.
PSGState g_records[kPSGStateRecords];
int g_index = 0;

inline double num(int i) { return ps_number(ps_args[i]); }

// The negated comparison also catches NaN, which fails v >= 0 and so becomes 0.
double clamp01(double v) {
    if (!(v >= 0)) return 0;
    return v > 1 ? 1 : v;
}

// Each branch may leave values outside 0 to 1, and the shared loop at the end clamps them.
void to_rgb(const PSColour& c, double rgb[3]) {
    switch (c.space) {
    case PS_RGB: rgb[0] = c.c[0], rgb[1] = c.c[1], rgb[2] = c.c[2]; break;
    case PS_GRAY: rgb[0] = rgb[1] = rgb[2] = c.c[0]; break;
    case PS_CMYK:
        // Black is taken off first, then the ink: cyan 0.2 with black 0.5 gives red (1 - 0.5) -
        // 0.2 = 0.3. When ink and black add up to more than 1 the result is negative and the final
        // clamp makes it 0.
        for (int i = 0; i < 3; ++i) rgb[i] = (1 - c.c[3]) - c.c[i];
        break;
    default: {
        // Spaces not named above are read as hue, saturation and brightness. Hue 0.5 with the
        // other two at 1 gives f = 3, i = 3, p = 0 and q = 1, so row {p, q, v} yields 0, 1, 1,
        // which is cyan.
        const double h = c.c[0], s = c.c[1], v = c.c[2];
        if (s == 0) {
            rgb[0] = rgb[1] = rgb[2] = v;
            break;
        }
        // Hue 1 is the same colour as hue 0. Without this case i would be 6, one past the last row
        // of the table.
        const double f = h == 1 ? 0 : 6 * h;
        const int i = static_cast<int>(f);
        const double p = float(v * (1 - s)), q = float(v * (1 - s * (f - i))), t = float(v * (1 - s * (1 - (f - i))));
        const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        // A sector outside the table gives black instead of reading past its end.
        for (int k = 0; k < 3; ++k) rgb[k] = i >= 0 && i < 6 ? table[i][k] : 0;
    }
    }
    for (int k = 0; k < 3; ++k) rgb[k] = clamp01(rgb[k]);
}

// For colours that are neither CMYK nor gray, the strongest component m fixes black as 1 - m and
// each ink is the distance from m. RGB 0.2, 0.4, 0.1 gives 0.2, 0, 0.3 and black 0.6, and to_rgb
// turns that back into the same three values.
void to_cmyk(const PSColour& c, double out[4]) {
    if (c.space == PS_CMYK) {
        for (int k = 0; k < 4; ++k) out[k] = c.c[k];
    } else if (c.space == PS_GRAY) {
        out[0] = out[1] = out[2] = 0;
        out[3] = 1 - c.c[0];
    } else {
        double rgb[3];
        to_rgb(c, rgb);
        const double m = std::fmax(rgb[0], std::fmax(rgb[1], rgb[2]));
        for (int k = 0; k < 3; ++k) out[k] = m - rgb[k];
        out[3] = 1 - m;
    }
    for (int k = 0; k < 4; ++k) out[k] = clamp01(out[k]);
}

void to_hsb(const PSColour& c, double out[3]) {
    if (c.space == PS_HSB) {
        for (int k = 0; k < 3; ++k) out[k] = c.c[k];
    } else if (c.space == PS_GRAY) {
        out[0] = out[1] = 0;
        out[2] = c.c[0];
    } else {
        double rgb[3];
        to_rgb(c, rgb);
        const double mx = std::fmax(rgb[0], std::fmax(rgb[1], rgb[2]));
        const double mn = std::fmin(rgb[0], std::fmin(rgb[1], rgb[2]));
        out[2] = mx;
        // Black has mx 0, so its saturation is set directly to avoid dividing 0 by 0.
        out[1] = mx == 0 ? 0 : (mx - mn) / mx;
        out[0] = 0;
        // A nonzero saturation means mx and mn differ, so the divisions by mx - mn below are
        // defined. Grays skip this and keep hue 0.
        if (out[1] != 0) {
            const double rc = (mx - rgb[0]) / (mx - mn), gc = (mx - rgb[1]) / (mx - mn), bc = (mx - rgb[2]) / (mx - mn);
            double h = 0;
            // The largest component picks the base sector: 0 for red, 2 for green, 4 for blue. On
            // a tie the earlier test wins.
            if (rgb[0] == mx) h = bc - gc;
            else if (rgb[1] == mx) h = 2 + rc - bc;
            else if (rgb[2] == mx) h = 4 + gc - rc;
            h /= 6;
            // Hues just below red come out negative and wrap round: RGB 1, 0, 0.5 gives h = 0.5 -
            // 1 = -0.5, then -0.083, and finally about 0.917.
            if (h < 0) h += 1;
            out[0] = h;
        }
    }
    for (int k = 0; k < 3; ++k) out[k] = clamp01(out[k]);
}

// HSB answers with its brightness component alone, while RGB and CMYK use a weighted sum. The
// weights add up to 1, so white stays 1.
double to_gray(const PSColour& c) {
    if (c.space == PS_GRAY) return clamp01(c.c[0]);
    if (c.space == PS_HSB) return clamp01(c.c[2]);
    double rgb[3];
    to_rgb(c, rgb);
    return clamp01(0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]);
}

// The setters for gray, RGB and HSB all end here, so the colour they store is RGB whatever the
// operator. The unused fourth component is zeroed so that no black value from an earlier CMYK
// colour stays behind.
void set_rgb(double r, double g, double b) {
    PSColour& c = ps_current_gstate().colour;
    c.space = PS_RGB;
    c.c[0] = r, c.c[1] = g, c.c[2] = b, c.c[3] = 0;
}

void push_reals(const double* v, int n) {
    for (int i = 0; i < n; ++i) ps_push(ps_make_real(v[i]));
}

void op_gsave() { ps_gsave(); }
// Passing the current index discards just the top record. At index 0 ps_grestore_to returns
// without doing anything.
void op_grestore() { ps_grestore_to(g_index); }
void op_grestoreall() {
    // gsave_count tells how many records lie above the last floor, which is record 0 or the one
    // pushed by save_hook. With g_index 5 and a count of 3 the level is 3, so record 2 becomes
    // current.
    const int count = ps_current_gstate().gsave_count;
    if (count > 0) ps_grestore_to(g_index - count + 1);
}
void op_initgraphics() { ps_initgraphics(); }
void op_setlinewidth() { ps_current_gstate().line_width = float(num(0)); }
void op_currentlinewidth() { ps_push(ps_make_real(ps_current_gstate().line_width)); }
// Codes 0 to 2 are accepted; with others the field keeps its old value and a range error is
// raised.
void set_code(int& field) {
    const int v = ps_args[0].v.i;
    if (v < 0 || v > 2) ps_error(PS_E_RANGECHECK);
    else field = v;
}
void op_setlinecap() { set_code(ps_current_gstate().line_cap); }
void op_currentlinecap() { ps_push_int(ps_current_gstate().line_cap); }
void op_setlinejoin() { set_code(ps_current_gstate().line_join); }
void op_currentlinejoin() { ps_push_int(ps_current_gstate().line_join); }
void op_setmiterlimit() { ps_current_gstate().miter_limit = float(num(0)); }
void op_currentmiterlimit() { ps_push(ps_make_real(ps_current_gstate().miter_limit)); }
void op_setgray() {
    const double g = clamp01(num(0));
    set_rgb(g, g, g);
}
void op_currentgray() { ps_push(ps_make_real(to_gray(ps_current_gstate().colour))); }
void op_setrgbcolor() { set_rgb(clamp01(num(0)), clamp01(num(1)), clamp01(num(2))); }
void op_currentrgbcolor() {
    double v[3];
    to_rgb(ps_current_gstate().colour, v);
    push_reals(v, 3);
}
void op_sethsbcolor() {
    PSColour hsb;
    hsb.space = PS_HSB;
    for (int i = 0; i < 3; ++i) hsb.c[i] = clamp01(num(i));
    double v[3];
    to_rgb(hsb, v);
    set_rgb(v[0], v[1], v[2]);
}
void op_currenthsbcolor() {
    double v[3];
    to_hsb(ps_current_gstate().colour, v);
    push_reals(v, 3);
}
void op_setcmykcolor() {
    PSColour& c = ps_current_gstate().colour;
    c.space = PS_CMYK;
    for (int i = 0; i < 4; ++i) c.c[i] = clamp01(num(i));
}
void op_currentcmykcolor() {
    double v[4];
    to_cmyk(ps_current_gstate().colour, v);
    push_reals(v, 4);
}
void op_setdash() {
    const PSObject& a = ps_args[0];
    PSGState& gs = ps_current_gstate();
    // An empty array selects a solid line, and the offset operand is then ignored and stored as 0.
    if (a.length == 0) {
        gs.has_dash = false;
        gs.dash.clear();
        gs.dash_offset = 0;
        return;
    }
    // Both checking loops run before the state is touched, so a rejected array leaves the old dash
    // in force. Types are checked across the whole array first, so a non-number is reported even
    // when an earlier element is 0.
    for (int i = 0; i < a.length; ++i)
        if (!ps_is_number(a.v.a[i])) {
            ps_error(PS_E_TYPECHECK);
            return;
        }
    for (int i = 0; i < a.length; ++i)
        if (!(ps_number(a.v.a[i]) > 0)) {
            ps_error(PS_E_LIMITCHECK);
            return;
        }
    gs.dash.resize(a.length);
    for (int i = 0; i < a.length; ++i) gs.dash[size_t(i)] = float(ps_number(a.v.a[i]));
    gs.dash_offset = float(num(1));
    gs.has_dash = true;
}
int truncated(double v) {
    // Casting NaN or a value beyond the int range is undefined in C++, so those become 0. Others
    // lose their fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
    return static_cast<int>(v);
}
void op_currentdash() {
    const PSGState& gs = ps_current_gstate();
    const int n = gs.has_dash ? static_cast<int>(gs.dash.size()) : 0;
    PSObject a = ps_new_array(n);
    // A failed allocation shows as a result of another type, and must be caught before the
    // elements are written.
    if (a.type != PS_ARRAY) {
        ps_error(PS_E_VMERROR);
        return;
    }
    for (int i = 0; i < n; ++i) a.v.a[i] = ps_make_int(truncated(gs.dash[size_t(i)]));
    ps_push(a);
    ps_push_int(gs.has_dash ? truncated(gs.dash_offset) : 0);
}
void op_setflat() { ps_current_gstate().flatness = truncated(num(0)); }
void op_currentflat() { ps_push(ps_make_real(ps_current_gstate().flatness)); }
void op_setscreen() {
    PSGState& gs = ps_current_gstate();
    gs.screen_frequency = float(num(0));
    gs.screen_angle = float(num(1));
    gs.screen_proc = ps_args[2];
}
void op_currentscreen() {
    // The values are pushed in the order setscreen takes them, so the procedure ends on top.
    const PSGState& gs = ps_current_gstate();
    ps_push(ps_make_real(gs.screen_frequency));
    ps_push(ps_make_real(gs.screen_angle));
    ps_push(gs.screen_proc);
}
void op_settransfer() { ps_current_gstate().transfer_proc = ps_args[0]; }
void op_currenttransfer() { ps_push(ps_current_gstate().transfer_proc); }

int save_hook() {
    const int level = ps_gsave();
    // A count of 0 makes this record a floor: ps_grestore_to refuses to go below it, so grestore
    // cannot undo a save.
    if (level >= 0) ps_current_gstate().gsave_count = 0;
    return level;
}
void restore_hook(int level) {
    // A negative level is what save_hook returns when ps_gsave failed, so there is no record to
    // drop.
    if (level < 0) return;
    // The current record may itself be a floor with count 0, which ps_grestore_to would refuse.
    // Setting it to 1 lets the restore through, and the record is discarded anyway.
    ps_current_gstate().gsave_count = 1;
    ps_grestore_to(level);
}

}  // namespace

// The reference names a fixed slot, so one taken before ps_gsave refers to the saved record
// afterwards. Fetch it again after the index moves.
PSGState& ps_current_gstate() { return g_records[g_index]; }
int ps_gstate_index() { return g_index; }
PSGState& ps_gstate_record(int index) { return g_records[index]; }

// Returns the index of the new record, which is also the level to hand to ps_grestore_to to undo
// this call, or -1 with the stack unchanged.
int ps_gsave() {
    // Copies of huge paths would multiply their memory by the stack's depth.
    size_t elements = 0;
    for (int i = 0; i <= g_index; ++i) elements += g_records[i].path.elements.size() + g_records[i].clip.elements.size();
    // The index test keeps g_index + 1 inside the array for the copy below.
    if (g_index >= kPSGStateRecords - 1 || elements > kPSMaxSavedPathElements) {
        ps_error(PS_E_LIMITCHECK);
        return -1;
    }
    g_records[g_index + 1] = g_records[g_index];
    ++g_index;
    PSGState& gs = g_records[g_index];
    gs.path.mark();
    gs.clip.mark();
    ps_current_device().gsave_notification();
    // The count came along with the copy, so each record holds one more than the record beneath it
    // until save_hook resets it.
    ++gs.gsave_count;
    return g_index;
}

// The level is the lowest record to discard, and level - 1 becomes current. A level above the top,
// a level below 1 or a current record with count 0 makes the call do nothing, without an error.
void ps_grestore_to(int level) {
    if (level > g_index || ps_current_gstate().gsave_count == 0 || level < 1) return;
    // Records above the new current one are dead: their elements go now.
    for (int i = level; i <= g_index; ++i) g_records[i].path.elements.clear();
    g_index = level - 1;
    PSGState& gs = g_records[g_index];
    gs.path.changed_since_restore = false;
    gs.clip.changed_since_restore = false;
    ps_current_device().grestore_notification(g_index);
}

// Resets the current record only. The gsave count, the screen settings and the transfer procedure
// are not assigned here.
void ps_initgraphics() {
    PSGState& gs = ps_current_gstate();
    gs.line_width = 1;
    gs.line_cap = 0;
    gs.line_join = 0;
    gs.miter_limit = 10;
    gs.colour = PSColour();
    gs.colour.space = PS_GRAY;
    gs.flatness = 0;
    gs.has_dash = false;
    gs.dash.clear();
    gs.dash_offset = 0;
    ps_current_device().get_default_matrix(gs.ctm);
    gs.path.reset();
    gs.font = nullptr;
    ps_initclip();
}

void ps_gstate_colour_rgb(const PSColour& colour, double rgb[3]) { to_rgb(colour, rgb); }
double ps_gstate_line_width() { return ps_current_gstate().ctm.scale_factor(); }

bool ps_register_gstate_stack() {
    // The index goes first because ps_initgraphics writes to the current record. That call also
    // asks the current device for its default matrix, so a device must be available by now.
    g_index = 0;
    for (PSGState& gs : g_records) gs = PSGState();
    ps_initgraphics();
    g_records[0].gsave_count = 0;
    ps_gstate_hooks().save_hook = save_hook;
    ps_gstate_hooks().restore_hook = restore_hook;
    return true;
}

bool ps_register_gstate() {
    // The &= does not short-circuit, so a failed entry turns the result false but the later
    // operators are still added. The operand types matter to the handlers: set_code reads v.i
    // directly, which relies on PS_INT being declared for its operators.
    bool ok = true;
    ok &= add_op("gsave", op_gsave, 0);
    ok &= add_op("grestore", op_grestore, 0);
    ok &= add_op("grestoreall", op_grestoreall, 0);
    ok &= add_op("initgraphics", op_initgraphics, 0);
    ok &= add_op("setlinewidth", op_setlinewidth, 1, PS_NUMBER);
    ok &= add_op("currentlinewidth", op_currentlinewidth, 0);
    ok &= add_op("setlinecap", op_setlinecap, 1, PS_INT);
    ok &= add_op("currentlinecap", op_currentlinecap, 0);
    ok &= add_op("setlinejoin", op_setlinejoin, 1, PS_INT);
    ok &= add_op("currentlinejoin", op_currentlinejoin, 0);
    ok &= add_op("setmiterlimit", op_setmiterlimit, 1, PS_NUMBER);
    ok &= add_op("currentmiterlimit", op_currentmiterlimit, 0);
    ok &= add_op("setgray", op_setgray, 1, PS_NUMBER);
    ok &= add_op("currentgray", op_currentgray, 0);
    ok &= add_op("setrgbcolor", op_setrgbcolor, 3, PS_NUMBER, PS_NUMBER, PS_NUMBER);
    ok &= add_op("currentrgbcolor", op_currentrgbcolor, 0);
    ok &= add_op("sethsbcolor", op_sethsbcolor, 3, PS_NUMBER, PS_NUMBER, PS_NUMBER);
    ok &= add_op("currenthsbcolor", op_currenthsbcolor, 0);
    ok &= add_op("setcmykcolor", op_setcmykcolor, 4, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER);
    ok &= add_op("currentcmykcolor", op_currentcmykcolor, 0);
    ok &= add_op("setdash", op_setdash, 2, PS_ARRAY, PS_NUMBER);
    ok &= add_op("currentdash", op_currentdash, 0);
    ok &= add_op("setflat", op_setflat, 1, PS_NUMBER);
    ok &= add_op("currentflat", op_currentflat, 0);
    ok &= add_op("setscreen", op_setscreen, 3, PS_NUMBER, PS_NUMBER, PS_PROC);
    ok &= add_op("currentscreen", op_currentscreen, 0);
    ok &= add_op("settransfer", op_settransfer, 1, PS_PROC);
    ok &= add_op("currenttransfer", op_currenttransfer, 0);
    return ok;
}
