// Matrices and the matrix operator family.
#include <cmath>

#include "PSDevice.h"
#include "PSExec.h"
#include "PSFamilies.h"
#include "PSGState.h"
#include "PSMatrix.h"
#include "PSOperator.h"
#include "PSVM.h"

// Both cached results are derived from these six values, so clearing flags forces inverse() and
// scale_factor() to compute again on their next call.
void PSMatrix::set(double a_, double b_, double c_, double d_, double tx_, double ty_) {
    a = a_, b = b_, c = c_, d = d_, tx = tx_, ty = ty_;
    flags = 0;
    invertible = 1;
}

// The move is applied before the existing matrix, so the offset is in the old input space: with a
// = 2 and tx = 10, translate(3, 0) gives tx = 16. The four linear terms stay, but the cached
// inverse holds its own translation and must still be dropped.
void PSMatrix::translate(double x, double y) {
    tx = a * x + c * y + tx;
    ty = b * x + d * y + ty;
    flags = 0;
}

// Scales the input axes before the rest of the matrix acts, which is why tx and ty do not change.
// A zero factor is accepted here and shows up later as a failed inverse().
void PSMatrix::scale_by(double sx, double sy) {
    a *= sx, b *= sx, c *= sy, d *= sy;
    flags = 0;
}

// Takes radians. The four results go to temporaries because each needs old values of the others.
// Rotating an identity by a quarter turn gives a = 0, b = 1, c = -1, d = 0, so (1, 0) maps to (0,
// 1).
void PSMatrix::rotate(double r) {
    const double C = std::cos(r), S = std::sin(r);
    const double na = C * a + S * c, nb = C * b + S * d, nc = C * c - S * a, nd = C * d - S * b;
    a = na, b = nb, c = nc, d = nd;
    flags = 0;
}

// The result applies A first and B second, and the order matters: a move by 5 in x followed by a
// doubling gives tx = 10, the other way round it gives 5.
PSMatrix PSMatrix::concat(const PSMatrix& A, const PSMatrix& B) {
    PSMatrix m;
    m.set(A.a * B.a + A.b * B.c, A.a * B.b + A.b * B.d, A.c * B.a + A.d * B.c, A.c * B.b + A.d * B.d,
          A.tx * B.a + A.ty * B.c + B.tx, A.tx * B.b + A.ty * B.d + B.ty);
    return m;
}

// Bit 1 of flags means the inverse has been worked out and invertible holds the outcome. Code that
// changes an element directly has to clear flags, or a stale inverse is used.
bool PSMatrix::inverse() {
    if (flags & 1) return invertible != 0;
    const double det = a * d - b * c;
    // Set before the outcome is known, so a singular matrix is remembered too and later calls fail
    // at once without dividing again.
    flags |= 1;
    // A determinant too small to divide by is as singular as zero: its inverse overflows.
    const double l = 1.0 / det;
    // The finite tests also catch a determinant that overflowed or is NaN. On this path the
    // inverse fields keep their old contents, so callers must test the result before reading them.
    if (det == 0 || !std::isfinite(l) || !std::isfinite(det)) {
        invertible = 0;
        return false;
    }
    invertible = 1;
    // With a = 2, d = 4, tx = 10, ty = 8 and b = c = 0 the determinant is 8, giving ia = 0.5, id =
    // 0.25, itx = -5 and ity = -2.
    ia = d * l, ib = -b * l, ic = -c * l, id = a * l;
    itx = (c * ty - d * tx) * l;
    ity = -(a * ty - b * tx) * l;
    return true;
}

// Bit 2 of flags guards this cache separately from the inverse. The factor is the length of (a,
// c), the two coefficients that feed the output x: a = 3 and c = 4 give 5.
double PSMatrix::scale_factor() {
    if (!(flags & 2)) {
        scale = std::sqrt(a * a + c * c);
        flags |= 2;
    }
    return scale;
}

// Leaves ox and oy untouched when the matrix is singular. It may fill the inverse cache, so it
// cannot be called on a const matrix.
bool PSMatrix::apply_inverse(double x, double y, double& ox, double& oy) {
    if (!inverse()) return false;
    ox = ia * x + ic * y + itx;
    oy = ib * x + id * y + ity;
    return true;
}

// Distances have no position, so the translation terms are left out.
bool PSMatrix::apply_inverse_distance(double x, double y, double& ox, double& oy) {
    if (!inverse()) return false;
    ox = ia * x + ic * y;
    oy = ib * x + id * y;
    return true;
}

// The length test comes first because the loop reads exactly six elements. Integers and reals may
// be mixed.
bool ps_is_matrix_array(const PSObject& o) {
    if (o.type != PS_ARRAY || o.length != 6) return false;
    for (int i = 0; i < 6; ++i)
        if (!ps_is_number(o.v.a[i])) return false;
    return true;
}

// Checks nothing itself: o must already have passed ps_is_matrix_array, otherwise the six reads
// may run past the array.
PSMatrix ps_matrix_from_array(const PSObject& o) {
    PSMatrix m;
    const PSObject* e = o.v.a;
    m.set(ps_number(e[0]), ps_number(e[1]), ps_number(e[2]), ps_number(e[3]), ps_number(e[4]), ps_number(e[5]));
    return m;
}

// Stops at the first store that fails, so the elements before it have already been overwritten
// when false comes back.
bool ps_matrix_to_array(const PSMatrix& m, const PSObject& array) {
    const double v[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    for (int i = 0; i < 6; ++i)
        if (!ps_array_store(array, i, ps_make_real(v[i]))) return false;
    return true;
}

namespace {

// Reads operand i without a type check, relying on the operand types given at registration. Index
// 0 is the operand pushed first.
inline double num(int i) { return ps_number(ps_args[i]); }

// Returns a reference, so the operators below change the current graphics state in place.
PSMatrix& ctm() { return ps_current_gstate().ctm; }

// Pushes the same array object that was filled, and pushes nothing when a store fails.
void push_matrix(const PSMatrix& m, const PSObject& array) {
    if (!ps_matrix_to_array(m, array)) ps_error(PS_E_VMERROR);
    else ps_push(array);
}

// Fills a six-element array operand, or raises `error` for another length.
void fill_array(const PSObject& array, const PSMatrix& m, int error) {
    if (array.length != 6) ps_error(error);
    else push_matrix(m, array);
}

void push_point(double x, double y) {
    // Points beyond the range of reals are not numbers a program can use.
    if (!(std::fabs(x) <= 3.4e38 && std::fabs(y) <= 3.4e38)) {
        // The negated comparison also sends NaN here. Both coordinates are tested before either is
        // pushed, so a failure does not leave half a point on the stack.
        ps_error(PS_E_UNDEFINEDRESULT);
        return;
    }
    ps_push(ps_make_real(x));
    ps_push(ps_make_real(y));
}

void op_matrix() {
    PSObject m = ps_new_array(6);
    if (m.type != PS_ARRAY) ps_error(PS_E_VMERROR);
    else push_matrix(PSMatrix(), m);
}
void op_initmatrix() { ps_current_device().get_default_matrix(ctm()); }
void op_identmatrix() { fill_array(ps_args[0], PSMatrix(), PS_E_RANGECHECK); }
void op_defaultmatrix() {
    PSMatrix m;
    ps_current_device().get_default_matrix(m);
    fill_array(ps_args[0], m, PS_E_RANGECHECK);
}
void op_currentmatrix() { fill_array(ps_args[0], ctm(), PS_E_RANGECHECK); }
// Registration only guarantees an array, so length and element types are tested here before the
// current matrix is replaced.
void op_setmatrix() {
    if (!ps_is_matrix_array(ps_args[0])) ps_error(PS_E_TYPECHECK);
    else ctm() = ps_matrix_from_array(ps_args[0]);
}
void op_translate() { ctm().translate(num(0), num(1)); }
// The forms that take an array build a separate matrix and leave the current one alone. They
// report a wrong length as a typecheck, while the plain fill operators use rangecheck.
void op_translate_m() {
    PSMatrix m;
    m.set(1, 0, 0, 1, num(0), num(1));
    fill_array(ps_args[2], m, PS_E_TYPECHECK);
}
void op_scale() { ctm().scale_by(num(0), num(1)); }
void op_scale_m() {
    PSMatrix m;
    m.set(num(0), 0, 0, num(1), 0, 0);
    fill_array(ps_args[2], m, PS_E_TYPECHECK);
}
void op_rotate() { ctm().rotate(num(0) * kPSRotateRadians); }
void op_rotate_m() {
    PSMatrix m;
    m.rotate(num(0) * kPSRotateRadians);
    fill_array(ps_args[1], m, PS_E_TYPECHECK);
}
// The operand goes first in the product, so new coordinates pass through it and then through the
// old current matrix.
void op_concat() {
    if (!ps_is_matrix_array(ps_args[0])) ps_error(PS_E_TYPECHECK);
    else ctm() = PSMatrix::concat(ps_matrix_from_array(ps_args[0]), ctm());
}
void op_concatmatrix() {
    // The product is complete before anything is stored, so the destination may be the same array
    // as either input.
    if (!ps_is_matrix_array(ps_args[0]) || !ps_is_matrix_array(ps_args[1])) ps_error(PS_E_TYPECHECK);
    else fill_array(ps_args[2], PSMatrix::concat(ps_matrix_from_array(ps_args[0]), ps_matrix_from_array(ps_args[1])),
                    PS_E_RANGECHECK);
}

enum Mapping { POINT, DISTANCE, INVERSE_POINT, INVERSE_DISTANCE };

// Only the two inverse cases can fail. Taking m by reference lets the current matrix keep its
// cached inverse, so a run of itransform calls inverts it once.
void map(PSMatrix& m, Mapping how) {
    double x = num(0), y = num(1), ox = 0, oy = 0;
    switch (how) {
    case POINT: m.apply(x, y, ox, oy); break;
    case DISTANCE: m.apply_distance(x, y, ox, oy); break;
    case INVERSE_POINT:
    case INVERSE_DISTANCE:
        if (!(how == INVERSE_POINT ? m.apply_inverse(x, y, ox, oy) : m.apply_inverse_distance(x, y, ox, oy))) {
            ps_error(PS_E_UNDEFINEDRESULT);
            return;
        }
        break;
    }
    push_point(ox, oy);
}

void map_with(Mapping how) {
    if (!ps_is_matrix_array(ps_args[2])) {
        ps_error(PS_E_TYPECHECK);
        return;
    }
    // This copy is local, so the inverse forms with an array operand invert it again on each call.
    PSMatrix m = ps_matrix_from_array(ps_args[2]);
    map(m, how);
}

void op_transform() { map(ctm(), POINT); }
void op_transform_m() { map_with(POINT); }
void op_dtransform() { map(ctm(), DISTANCE); }
void op_dtransform_m() { map_with(DISTANCE); }
void op_itransform() { map(ctm(), INVERSE_POINT); }
void op_itransform_m() { map_with(INVERSE_POINT); }
void op_idtransform() { map(ctm(), INVERSE_DISTANCE); }
void op_idtransform_m() { map_with(INVERSE_DISTANCE); }

void op_invertmatrix() {
    if (!ps_is_matrix_array(ps_args[0])) {
        ps_error(PS_E_TYPECHECK);
        return;
    }
    // Only the length matters for the destination, because its old elements are overwritten and
    // need not be numbers.
    if (ps_args[1].length != 6) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    PSMatrix m = ps_matrix_from_array(ps_args[0]);
    if (!m.inverse()) {
        ps_error(PS_E_UNDEFINEDRESULT);
        return;
    }
    PSMatrix inv;
    inv.set(m.ia, m.ib, m.ic, m.id, m.itx, m.ity);
    push_matrix(inv, ps_args[1]);
}

}  // namespace

// Operators with an optional matrix are registered twice under one name, the longer form with an
// array as last operand. Using &= still attempts the remaining registrations after one fails, and
// the result reports whether all succeeded.
bool ps_register_matrix() {
    bool ok = true;
    ok &= add_op("matrix", op_matrix, 0);
    ok &= add_op("initmatrix", op_initmatrix, 0);
    ok &= add_op("identmatrix", op_identmatrix, 1, PS_ARRAY);
    ok &= add_op("defaultmatrix", op_defaultmatrix, 1, PS_ARRAY);
    ok &= add_op("currentmatrix", op_currentmatrix, 1, PS_ARRAY);
    ok &= add_op("setmatrix", op_setmatrix, 1, PS_ARRAY);
    ok &= add_op("translate", op_translate, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("translate", op_translate_m, 3, PS_NUMBER, PS_NUMBER, PS_ARRAY);
    ok &= add_op("scale", op_scale, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("scale", op_scale_m, 3, PS_NUMBER, PS_NUMBER, PS_ARRAY);
    ok &= add_op("rotate", op_rotate, 1, PS_NUMBER);
    ok &= add_op("rotate", op_rotate_m, 2, PS_NUMBER, PS_ARRAY);
    ok &= add_op("concat", op_concat, 1, PS_ARRAY);
    ok &= add_op("concatmatrix", op_concatmatrix, 3, PS_ARRAY, PS_ARRAY, PS_ARRAY);
    ok &= add_op("transform", op_transform, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("transform", op_transform_m, 3, PS_NUMBER, PS_NUMBER, PS_ARRAY);
    ok &= add_op("dtransform", op_dtransform, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("dtransform", op_dtransform_m, 3, PS_NUMBER, PS_NUMBER, PS_ARRAY);
    ok &= add_op("itransform", op_itransform, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("itransform", op_itransform_m, 3, PS_NUMBER, PS_NUMBER, PS_ARRAY);
    ok &= add_op("idtransform", op_idtransform, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("idtransform", op_idtransform_m, 3, PS_NUMBER, PS_NUMBER, PS_ARRAY);
    ok &= add_op("invertmatrix", op_invertmatrix, 2, PS_ARRAY, PS_ARRAY);
    return ok;
}
