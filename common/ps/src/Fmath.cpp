// The arithmetic family and the relational, boolean and bitwise family.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "PSExec.h"
#include "PSFamilies.h"
#include "PSOperator.h"

namespace {

// Held as a double so that results worked out in double precision can be compared with the
// single-precision limit before they become reals.
constexpr double kMax = FLT_MAX;
constexpr double kPi = 3.141592653589793;

inline double num(int i) { return ps_number(ps_args[i]); }
inline int32_t integer(int i) { return ps_args[i].v.i; }

// Bounds allowed.
void push_real_within(double r) {
    if (r < -kMax || r > kMax) ps_error(PS_E_UNDEFINEDRESULT);
    else ps_push(ps_make_real(r));
}
// Strictly inside.
void push_real_inside(double r) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(r > -kMax && r < kMax)) ps_error(PS_E_UNDEFINEDRESULT);
    else ps_push(ps_make_real(r));
}

void add_int() {
    // The sum is formed in 64 bits, where two 32-bit values cannot overflow. 2147483647 plus 1
    // does not fit an integer again and is pushed as the real 2147483648.
    const int64_t r = int64_t(integer(0)) + integer(1);
    if (r < INT32_MIN || r > INT32_MAX) ps_push(ps_make_real(double(r)));
    else ps_push_int(int32_t(r));
}
void add_num() { push_real_within(num(0) + num(1)); }
// Works like add_int: -2147483648 minus 1 leaves the integer range and becomes a real.
void sub_int() {
    const int64_t r = int64_t(integer(0)) - integer(1);
    if (r < INT32_MIN || r > INT32_MAX) ps_push(ps_make_real(double(r)));
    else ps_push_int(int32_t(r));
}
void sub_num() { push_real_inside(num(0) - num(1)); }
// One handler serves integers and reals, so it looks at the types itself. The product is tested as
// a double before the integer multiplication, which would otherwise overflow: 46341 times 46341 is
// 2147488281 and is pushed as a real.
void mul_num() {
    const double r = num(0) * num(1);
    if (ps_args[0].type == PS_INT && ps_args[1].type == PS_INT && r > -2147483648.0 && r < 2147483647.0)
        ps_push_int(integer(0) * integer(1));
    else push_real_inside(r);
}
void div_num() {
    const double d = num(1);
    // The quotient of two integers is a real too, so 6 and 3 give 2.0. A zero divisor gets a dummy
    // quotient here and is reported by the test below, which also covers quotients outside the
    // real range.
    const double r = d == 0 ? 0 : num(0) / d;
    if (d == 0 || !(r > -kMax && r < kMax)) ps_error_info(PS_E_UNDEFINEDRESULT, "division by zero attempted");
    else ps_push(ps_make_real(r));
}
bool int_division_ok() {
    // INT32_MIN divided by -1 would be 2147483648, which does not fit and is undefined in C++ for
    // both / and %.
    return integer(1) != 0 && !(integer(0) == INT32_MIN && integer(1) == -1);
}
void idiv_int() {
    if (!int_division_ok()) ps_error(PS_E_UNDEFINEDRESULT);
    else ps_push_int(integer(0) / integer(1));
}
void mod_int() {
    if (!int_division_ok()) ps_error(PS_E_UNDEFINEDRESULT);
    else ps_push_int(integer(0) % integer(1));
}
void abs_num() {
    const PSObject& a = ps_args[0];
    if (a.type == PS_INT) {
        // The lowest integer has no positive counterpart in 32 bits, so the result changes to a
        // real.
        if (a.v.i == INT32_MIN) ps_push(ps_make_real(2147483648.0));
        else ps_push_int(a.v.i < 0 ? -a.v.i : a.v.i);
    } else {
        ps_push(ps_make_real(std::fabs(a.v.r)));
    }
}
void neg_num() {
    const PSObject& a = ps_args[0];
    if (a.type == PS_INT) {
        if (a.v.i == INT32_MIN) ps_push(ps_make_real(2147483648.0));
        else ps_push_int(-a.v.i);
    } else {
        ps_push(ps_make_real(-double(a.v.r)));
    }
}
template <double (*F)(double)>
void rounding() {
    // Integers pass through unchanged and keep their type, while reals stay reals: floor of 3.7 is
    // 3.0. Making the rounding function a template argument gives each operator its own handler
    // without parameters, as add_op is given elsewhere.
    const PSObject& a = ps_args[0];
    if (a.type == PS_INT) ps_push(a);
    else ps_push(ps_make_real(F(a.v.r)));
}
// Halves go upwards, so -6.5 becomes -6, where std::round would give -7.
double round_half_up(double x) { return std::floor(x + 0.5); }
// These thin wrappers give the overloaded library functions the one double signature that the
// template asks for.
double ceil_of(double x) { return std::ceil(x); }
double floor_of(double x) { return std::floor(x); }
double trunc_of(double x) { return std::trunc(x); }

void sqrt_num() { ps_push(ps_make_real(std::sqrt(num(0)))); }
void atan_num() {
    const double a = std::atan2(num(0), num(1));
    // The negated range refuses NaN, which comes from a NaN operand.
    if (!(a >= -kPi && a <= kPi)) {
        ps_error(PS_E_UNDEFINEDRESULT);
        return;
    }
    double deg = a * 180.0 / kPi;
    // atan2 answers from -180 to 180 degrees, and negative angles move up a full turn: operands -1
    // and 0 give -90, pushed as 270.
    if (deg < 0) deg += 360.0;
    ps_push(ps_make_real(deg));
}
// The operand is in degrees. Pi is rounded, so the cosine of 90 comes out as a tiny number and not
// exactly 0.
void cos_num() { ps_push(ps_make_real(std::cos(num(0) * (kPi * (1.0 / 180.0))))); }
void sin_num() { ps_push(ps_make_real(std::sin(num(0) * (kPi * (1.0 / 180.0))))); }
void exp_num() {
    const double r = std::pow(num(0), num(1));
    // pow gives NaN for a negative base with a fractional exponent, such as -1 and 0.5, and
    // infinity for 0 and -1. Both end as an error.
    if (std::isnan(r) || r < -kMax || r > kMax) ps_error(PS_E_UNDEFINEDRESULT);
    else ps_push(ps_make_real(r));
}
void ln_num() {
    // Zero, negative numbers and NaN all fail this test, so the logarithm sees positive operands
    // only.
    if (!(num(0) > 0)) ps_error(PS_E_UNDEFINEDRESULT);
    else ps_push(ps_make_real(std::log(num(0))));
}
void log_num() {
    if (!(num(0) > 0)) ps_error(PS_E_UNDEFINEDRESULT);
    else ps_push(ps_make_real(std::log10(num(0))));
}

// The portable generator of the C standard, 0 to 32767 on every platform.
uint32_t g_next = 1;
// Kept apart from g_next, which changes with every draw, so rrand reports the last seed given to
// srand, or 0 before the first one.
int32_t g_seed = 0;
void op_rand() {
    // Unsigned arithmetic wraps modulo 2 to the 32, which the generator depends on. From the
    // initial state 1 it reaches 1103527590, and dividing by 65536 gives 16838 as the first
    // number.
    g_next = g_next * 1103515245u + 12345u;
    ps_push_int(static_cast<int32_t>((g_next / 65536u) % 32768u));
}
void op_srand() {
    g_seed = integer(0);
    // Negative seeds wrap to large unsigned values. Setting the same seed again replays the same
    // sequence.
    g_next = static_cast<uint32_t>(g_seed);
}
void op_rrand() { ps_push_int(g_seed); }

void cvi_int() { ps_push(ps_args[0]); }
void cvi_real() {
    const double r = ps_args[0].v.r;
    // The range is checked first because casting a value that does not fit is undefined. NaN fails
    // it too. Within the range the fraction is dropped towards zero, so -3.9 gives -3.
    if (!(r > -2147483648.0 && r < 2147483648.0)) ps_error(PS_E_RANGECHECK);
    else ps_push_int(static_cast<int32_t>(std::trunc(r)));
}
void cvr_num() { ps_push(ps_make_real(num(0))); }

// Relational.
void eq_any() { ps_push_bool(ps_same(ps_args[0], ps_args[1])); }
// Both operands are compared as doubles, so the integer 4 equals the real 4.0.
void eq_num() { ps_push_bool(num(0) == num(1)); }
void ne_any() { ps_push_bool(!ps_same(ps_args[0], ps_args[1])); }
void ne_num() { ps_push_bool(num(0) != num(1)); }
void ge_num() { ps_push_bool(num(0) >= num(1)); }
void gt_num() { ps_push_bool(num(0) > num(1)); }
void le_num() { ps_push_bool(num(0) <= num(1)); }
void lt_num() { ps_push_bool(num(0) < num(1)); }
void ge_int() { ps_push_bool(integer(0) >= integer(1)); }
void gt_int() { ps_push_bool(integer(0) > integer(1)); }
void le_int() { ps_push_bool(integer(0) <= integer(1)); }
void lt_int() { ps_push_bool(integer(0) < integer(1)); }
void and_int() { ps_push_int(integer(0) & integer(1)); }
void or_int() { ps_push_int(integer(0) | integer(1)); }
void xor_int() { ps_push_int(integer(0) ^ integer(1)); }
// Booleans are read through the same integer field, with nonzero meaning true.
void and_bool() { ps_push_bool(integer(0) && integer(1)); }
void or_bool() { ps_push_bool(integer(0) || integer(1)); }
// Each side is reduced to true or false first, so two different nonzero values still count as
// equal.
void xor_bool() { ps_push_bool((integer(0) != 0) != (integer(1) != 0)); }
void not_int() { ps_push_int(~integer(0)); }
// Needs its own handler because ~1 is -2, which is nonzero and would still count as true.
void not_bool() { ps_push_bool(!integer(0)); }
void op_true() { ps_push_bool(true); }
void op_false() { ps_push_bool(false); }
void bitshift_int() {
    const uint32_t v = static_cast<uint32_t>(integer(0));
    const int32_t shift = integer(1);
    if (shift >= 0) {
        // Shifting as unsigned avoids signed overflow. The count is taken modulo 32, since a shift
        // by the full width or more is undefined: 33 shifts by 1 and 32 leaves the value as it is.
        ps_push_int(static_cast<int32_t>(v << (shift % 32)));
    } else {
        // Negating in unsigned arithmetic also works for INT32_MIN, whose negation does not fit an
        // int32_t. A shift of -33 gives 33, then 1.
        const int32_t by = static_cast<int32_t>((0u - static_cast<uint32_t>(shift)) % 32u);
        ps_push_int(integer(0) >> by);
    }
}

}  // namespace

bool ps_register_math() {
    bool ok = true;
    ok &= add_op("add", add_num, 2, PS_NUMBER, PS_NUMBER);
    // Two integers fit both entries for add, and likewise for sub. The integer version keeps the
    // result an integer where it fits.
    ok &= add_op("add", add_int, 2, PS_INT, PS_INT);
    ok &= add_op("sub", sub_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("sub", sub_int, 2, PS_INT, PS_INT);
    ok &= add_op("mul", mul_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("div", div_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("idiv", idiv_int, 2, PS_INT, PS_INT);
    ok &= add_op("mod", mod_int, 2, PS_INT, PS_INT);
    ok &= add_op("abs", abs_num, 1, PS_NUMBER);
    ok &= add_op("neg", neg_num, 1, PS_NUMBER);
    ok &= add_op("ceiling", rounding<ceil_of>, 1, PS_NUMBER);
    ok &= add_op("floor", rounding<floor_of>, 1, PS_NUMBER);
    ok &= add_op("round", rounding<round_half_up>, 1, PS_NUMBER);
    ok &= add_op("truncate", rounding<trunc_of>, 1, PS_NUMBER);
    ok &= add_op("sqrt", sqrt_num, 1, PS_NUMBER);
    ok &= add_op("atan", atan_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("cos", cos_num, 1, PS_NUMBER);
    ok &= add_op("sin", sin_num, 1, PS_NUMBER);
    ok &= add_op("exp", exp_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("ln", ln_num, 1, PS_NUMBER);
    ok &= add_op("log", log_num, 1, PS_NUMBER);
    ok &= add_op("rand", op_rand, 0);
    ok &= add_op("srand", op_srand, 1, PS_INT);
    ok &= add_op("rrand", op_rrand, 0);
    ok &= add_op("cvi", cvi_int, 1, PS_INT);
    ok &= add_op("cvi", cvi_real, 1, PS_REAL);
    ok &= add_op("cvr", cvr_num, 1, PS_NUMBER);
    return ok;
}

bool ps_register_relational() {
    bool ok = true;
    ok &= add_op("eq", eq_any, 2, PS_ANY, PS_ANY);
    ok &= add_op("eq", eq_num, 2, PS_NUMBER, PS_NUMBER);
    // Two integers match all three eq entries, while an integer with a real matches only the first
    // two. The same holds for ne.
    ok &= add_op("eq", eq_any, 2, PS_INT, PS_INT);
    ok &= add_op("ne", ne_any, 2, PS_ANY, PS_ANY);
    ok &= add_op("ne", ne_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("ne", ne_any, 2, PS_INT, PS_INT);
    ok &= add_op("ge", ge_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("ge", ge_int, 2, PS_INT, PS_INT);
    ok &= add_op("gt", gt_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("gt", gt_int, 2, PS_INT, PS_INT);
    ok &= add_op("le", le_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("le", le_int, 2, PS_INT, PS_INT);
    ok &= add_op("lt", lt_num, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("lt", lt_int, 2, PS_INT, PS_INT);
    ok &= add_op("and", and_int, 2, PS_INT, PS_INT);
    // The integer and boolean entries share no operand type, so an integer paired with a boolean
    // matches neither.
    ok &= add_op("and", and_bool, 2, PS_BOOL, PS_BOOL);
    ok &= add_op("or", or_int, 2, PS_INT, PS_INT);
    ok &= add_op("or", or_bool, 2, PS_BOOL, PS_BOOL);
    ok &= add_op("xor", xor_int, 2, PS_INT, PS_INT);
    ok &= add_op("xor", xor_bool, 2, PS_BOOL, PS_BOOL);
    ok &= add_op("not", not_int, 1, PS_INT);
    ok &= add_op("not", not_bool, 1, PS_BOOL);
    ok &= add_op("true", op_true, 0);
    ok &= add_op("false", op_false, 0);
    ok &= add_op("bitshift", bitshift_int, 2, PS_INT, PS_INT);
    return ok;
}
