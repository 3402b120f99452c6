/*
 * Runs a glyph's encrypted charstring and turns it into path building and painting on the current
 * graphics state. The constructor gathers what it needs from the font dictionary once; render then
 * makes a fresh Run for each glyph. Inside it, interpret decrypts the bytes, pushes numbers and
 * hands operators to command and escape, and a subroutine call comes back to interpret one level
 * deeper on the same stack. The first failure sets a flag that ends the loops at every depth.
 */
#include "Type1Program.h"

#include <cmath>
#include <vector>

#include "PSDevice.h"
#include "PSExec.h"
#include "PSGState.h"

namespace {

// A missing key and a dict that is no dictionary both give a null object, so callers need only
// test the type.
PSObject entry(const PSObject& dict, const char* key) {
    PSObject v;
    if (dict.type != PS_DICT || !dict.v.d->get(ps_literal_name(key), v)) return ps_make_null();
    return v;
}

// One glyph's run: the operand stack, the flex level and the guards.
struct Run {
    PSFont& font;
    int paint_type;
    double stroke_width;
    const PSObject& subrs;
    const PSObject& other_subrs;
    double stack[Type1Program::kStackSize];
    int count = 0;
    // Stays -1 while no flex is open, otherwise it is the level that ps_gsave returned.
    int flex_level = -1;
    // Counts numbers as well as operators across nested subroutines, since the depth limit alone
    // would not bound the work.
    long commands = 0;
    bool failed = false;

    void fail() {
        if (!failed && !ps_error_raising()) ps_error(PS_E_INVALIDFONT);
        failed = true;
    }
    // The path routines raise their own errors (nocurrentpoint, limitcheck).
    void check(bool ok) {
        if (!ok || ps_error_raising()) failed = true;
    }
    bool need(int n) {
        if (count >= n) return true;
        fail();
        return false;
    }
    void push(double v) {
        if (count >= Type1Program::kStackSize) return fail();
        stack[count++] = v;
    }
    double at(int i) const { return stack[count - i]; }  // 1 is the top

    void interpret(const PSObject& charstring, int depth);
    void command(int op, int depth);
    void escape(int op);
    void other_subr();
};

void Run::interpret(const PSObject& charstring, int depth) {
    if (charstring.type != PS_STRING || depth > Type1Program::kMaxSubrDepth) return fail();
    // Decryption drops the first four bytes, hence the smaller buffer; a string of four or fewer
    // gives n = 0 and the loop does not run.
    std::vector<uint8_t> plain(charstring.length > 4 ? charstring.length - 4 : 0);
    const size_t n = ps_charstring_decrypt(charstring.v.s, charstring.length, plain.data());
    for (size_t i = 0; i < n && !failed;) {
        const int v = plain[i++];
        if (++commands > Type1Program::kMaxCommands) return fail();
        if (v >= 32) {
            double number;
            if (v <= 246) {
                // One byte covers -107 to 107: 32 is -107, 139 is 0.
                number = v - 139;
            } else if (v <= 250) {
                if (i >= n) return fail();
                // Two bytes cover 108 to 1131: 247 0 is 108, and 250 255 is 768 + 255 + 108 =
                // 1131.
                number = (v - 247) * 256 + plain[i++] + 108;
            } else if (v <= 254) {
                if (i >= n) return fail();
                // The negative mirror: 251 0 is -108, and 254 255 is -1131.
                number = -(v - 251) * 256 - plain[i++] - 108;
            } else {
                if (i + 4 > n) return fail();
                const uint32_t u = uint32_t(plain[i]) << 24 | uint32_t(plain[i + 1]) << 16 | uint32_t(plain[i + 2]) << 8 |
                                   plain[i + 3];
                i += 4;
                number = static_cast<int32_t>(u);
            }
            push(number);
        } else if (v == 12) {
            if (i >= n) return fail();
            escape(plain[i++]);
        } else {
            command(v, depth);
        }
    }
}

void Run::command(int op, int depth) {
    switch (op) {
    case 1:
    case 3: break;
    case 4:
        if (need(1)) check(ps_path_rmoveto(0, at(1)));
        break;
    case 5:
        if (need(2)) check(ps_path_rlineto(at(2), at(1)));
        break;
    case 6:
        if (need(1)) check(ps_path_rlineto(at(1), 0));
        break;
    case 7:
        if (need(1)) check(ps_path_rlineto(0, at(1)));
        break;
    case 8:
        if (need(6)) {
            // Each pair is relative to the point before it, while ps_path_rcurveto is given
            // offsets from the current point, so the sums build up: 10 0 20 30 0 5 becomes (10,0),
            // (30,30), (30,35).
            const double d[6] = {at(6), at(5), at(6) + at(4), at(5) + at(3), at(6) + at(4) + at(2), at(5) + at(3) + at(1)};
            check(ps_path_rcurveto(d));
        }
        break;
    case 9: {
        double x, y;
        // Closing a path moves the current point to the start of the subpath, but the next
        // relative move of a charstring counts from the last drawn point, so that point is put
        // back.
        if (ps_path_current_point(x, y)) {
            ps_path_closepath();
            ps_path_set_current_point(x, y);
        }
        check(!ps_error_raising());
        break;
    }
    case 10: {
        if (!need(1)) return;
        // Pops the index and nothing else; what lies below serves as the subroutine's arguments.
        const double k = stack[--count];
        if (subrs.type != PS_ARRAY || !(k >= 0 && k < subrs.length) || k != std::floor(k)) return fail();
        interpret(subrs.v.a[int(k)], depth + 1);
        return;  // the subroutine's commands leave the stack as they need it
    }
    case 11: return;
    case 13:
        if (need(2)) {
            // The operands are side bearing and width. The bearing is added to the current point,
            // so the glyph starts from wherever that point was before; without one, just the width
            // is recorded.
            font.wx = at(1), font.wy = 0;
            double x, y;
            if (ps_path_current_point(x, y)) ps_path_set_current_point(x + at(2), y);
            check(!ps_error_raising());
        }
        break;
    case 14: {
        PSGState& gs = ps_current_gstate();
        if (paint_type == 2) gs.line_width = float(stroke_width);
        ps_paint_path(paint_type == 2);
        break;
    }
    case 21:
        if (need(2)) check(ps_path_rmoveto(at(2), at(1)));
        break;
    case 22:
        if (need(1)) check(ps_path_rmoveto(at(1), 0));
        break;
    case 30:
        if (need(4)) {
            // Starts vertical and ends horizontal, so the missing offsets are zero: 10 20 30 40
            // becomes (0,10), (20,40), (60,40).
            const double d[6] = {0, at(4), at(3), at(4) + at(2), at(3) + at(1), at(4) + at(2)};
            check(ps_path_rcurveto(d));
        }
        break;
    case 31:
        if (need(4)) {
            // Starts horizontal and ends vertical: 10 20 30 40 becomes (10,0), (30,30), (30,70).
            const double d[6] = {at(4), 0, at(4) + at(3), at(2), at(4) + at(3), at(2) + at(1)};
            check(ps_path_rcurveto(d));
        }
        break;
    default: return;  // unknown commands leave the stack alone
    }
    // Operators that break out of the switch clear the whole stack, including operands they did
    // not use.
    count = 0;
}

void Run::escape(int op) {
    switch (op) {
    case 0:
    case 1:
    case 2:
    case 6: break;
    case 7:
        if (need(4)) {
            font.wx = at(2), font.wy = at(1);
            double x, y;
            if (ps_path_current_point(x, y)) ps_path_set_current_point(x + at(4), y + at(3));
            check(!ps_error_raising());
        }
        break;
    case 12:
        if (need(2)) {
            const double b = at(1), a = at(2);
            count -= 2;
            // A zero divisor gives 0. The return below skips the clearing, so the quotient stays
            // for the next operator: 7 2 leaves 3.5.
            push(b == 0 ? 0 : a / b);
        }
        return;
    case 16: other_subr(); return;
    case 17: {
        // Moves one result of other_subr from the interpreter's stack to this one; what lies under
        // bottom is out of reach.
        if (ps_ostack.count <= ps_ostack.bottom || !ps_is_number(ps_ostack.top())) return fail();
        push(ps_number(ps_ostack.pop()));
        return;
    }
    case 33:
        if (need(2)) {
            ps_path_set_current_point(at(2), at(1));
            check(!ps_error_raising());
        }
        break;
    default: return;
    }
    count = 0;
}

void Run::other_subr() {
    if (!need(2)) return;
    // The top is the routine number, the next the argument count, and the arguments lie below: 5 6
    // 2 4 calls routine 4 with 5 and 6.
    const double k = stack[count - 1], nd = stack[count - 2];
    count -= 2;
    if (!(nd >= 0 && nd <= count) || nd != std::floor(nd) || k != std::floor(k)) return fail();
    const int n = int(nd);
    if (k == 0) {
        count -= n;
        // Seven points of two numbers each, as left by seven calls of routine 2.
        if (flex_level < 0 || ps_ostack.count - ps_ostack.bottom < 14) return fail();
        double v[14];
        for (int i = 13; i >= 0; --i) {
            const PSObject o = ps_ostack.pop();
            if (!ps_is_number(o)) return fail();
            v[i] = ps_number(o);
        }
        // Undoes the moves that collected the points, so that the two curves join the path as it
        // was at routine 1.
        ps_grestore_to(flex_level);
        flex_level = -1;
        // v[0], v[1] is the reference point; six points follow.
        check(ps_path_curveto(v + 2));
        if (!failed) check(ps_path_curveto(v + 8));
        if (failed) return;
        if (!ps_ostack.has_room(2)) return fail();
        // The y goes first, so that two pops bring x and then y, the order in which escape 33
        // reads them.
        ps_ostack.push(ps_make_real(v[13]));
        ps_ostack.push(ps_make_real(v[12]));
    } else if (k == 1) {
        count -= n;
        flex_level = ps_gsave();
        if (flex_level < 0) failed = true;
    } else if (k == 2) {
        count -= n;
        double x, y;
        if (!ps_path_current_point(x, y)) {
            failed = true;
            return;
        }
        if (!ps_ostack.has_room(2)) return fail();
        ps_ostack.push(ps_make_real(x));
        ps_ostack.push(ps_make_real(y));
    } else {
        if (!ps_ostack.has_room(n)) return fail();
        // The last argument goes over first: 5 6 is pushed as 6 and then 5, which leaves 5 on top.
        for (int i = 0; i < n; ++i) ps_ostack.push(ps_make_real(stack[count - 1 - i]));
        count -= n;
        if (other_subrs.type != PS_ARRAY || !(k >= 0 && k < other_subrs.length)) return fail();
        if (!ps_dstack.has_room(2)) return fail();
        // The procedure finds names in the font dictionary first and then in systemdict;
        // dictionaries it leaves open are cut off by this count afterwards.
        const int dicts = ps_dstack.count;
        ps_dstack.push(ps_systemdict());
        ps_dstack.push(font.dictionary);
        const PSObject self = ps_current_object();
        ps_execute(other_subrs.v.a[int(k)], false);
        ps_set_current_object(self);
        if (ps_dstack.count > dicts) ps_dstack.count = dicts;
        if (ps_error_raising() || ps_request() != PS_REQUEST_NONE) failed = true;
    }
}

}  // namespace

// The key advances with the cipher bytes, so the first four must be run through although their
// plain bytes are dropped; out needs length - 4 bytes. The first byte is combined with 4330 >> 8 =
// 16, so 0x10 decrypts to 0.
size_t ps_charstring_decrypt(const uint8_t* in, size_t length, uint8_t* out) {
    uint16_t r = 4330;
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = in[i];
        const uint8_t plain = static_cast<uint8_t>(c ^ (r >> 8));
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
        if (i >= 4) out[n++] = plain;
    }
    return n;
}

// valid_ is set on the last line, after every check has passed; glyphs_ may already be filled when
// a later check returns early.
Type1Program::Type1Program(const PSObject& dict) {
    const PSObject paint = entry(dict, "PaintType");
    if (paint.type != PS_INT) return;
    paint_type_ = paint.v.i;
    if (paint_type_ == 2) {
        const PSObject w = entry(dict, "StrokeWidth");
        if (!ps_is_number(w)) return;
        stroke_width_ = ps_number(w);
    } else if (paint_type_ != 0) {
        return;
    }
    const PSObject encoding = entry(dict, "Encoding");
    const PSObject chars = entry(dict, "CharStrings");
    if (encoding.type != PS_ARRAY || chars.type != PS_DICT) return;
    for (int code = 0; code < 256; ++code) {
        PSObject v;
        if (code < encoding.length && chars.v.d->get(encoding.v.a[code], v)) glyphs_[code] = v;
    }
    const PSObject priv = entry(dict, "Private");
    if (priv.type != PS_DICT) return;
    subrs_ = entry(priv, "Subrs");
    other_subrs_ = entry(priv, "OtherSubrs");
    // A font may do without Subrs; a glyph that then calls one fails in command.
    if (subrs_.type != PS_NULL && subrs_.type != PS_ARRAY) return;
    if (other_subrs_.type != PS_NULL && other_subrs_.type != PS_ARRAY) return;
    valid_ = true;
}

void Type1Program::render(PSFont& font, int code) {
    // A code without a glyph paints nothing and raises no error.
    if (code < 0 || code > 255 || glyphs_[code].type == PS_NULL) return;
    Run run{font, paint_type_, stroke_width_, subrs_, other_subrs_, {}};
    run.interpret(glyphs_[code], 0);
}
