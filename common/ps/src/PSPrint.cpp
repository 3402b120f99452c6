/*
 * Writes interpreter objects to the log as text, or builds that text for a caller. ps_print_text
 * gives the bare value, ps_print_full adds marks that show an object's kind, such as ( ) round a
 * string and / before a literal name, and ps_number_text fills a string instead of logging. Only
 * the full form opens arrays up, through FullPrinter, which hands plain values back to
 * ps_print_text.
 */
#include "PSPrint.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "PSDict.h"
#include "PSInterpreter.h"
#include "PSName.h"
#include "PSOperator.h"

namespace {

// Indexed directly by the type number in ps_type_name, so the order must follow the PS_ type
// values, with string last.
const char* const kTypeNames[] = {"null", "array", "bool", "dict", "file", "font", "integer",
                                  "mark", "name", "operator", "real", "save", "string"};

// Six is the precision: 0.5 gives 0.5 in general form and 0.500000 in fixed form. The largest
// double needs 309 digits, a point, six decimals and a sign in fixed form, 317 characters, so 400
// hold any finite value.
std::string format(double d, std::chars_format how) {
    if (std::isnan(d)) return std::signbit(d) ? "-nan" : "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, d, how, 6);
    return std::string(text, r.ptr);
}

// Full forms nest without end when an array holds itself, and a shared
// array can be reached many times: the path and the work are both bounded.
constexpr int kMaxDepth = 100;
constexpr long kMaxObjects = 100000;

struct FullPrinter {
    // Element pointers of the arrays now open, outermost first; an array found here again lies
    // inside itself.
    std::vector<const PSObject*> path;
    long printed = 0;

    void print(const PSObject& o) {
        // The count goes one past the limit so that the dots appear once; the enclosing array
        // loops then stop, and each still writes its closing bracket.
        if (++printed > kMaxObjects) {
            if (printed == kMaxObjects + 1) ps_log("...");
            return;
        }
        switch (o.type) {
        case PS_NULL: ps_log("-nulltype-"); return;
        case PS_ARRAY: array(o); return;
        case PS_DICT: ps_log("-dicttype-"); return;
        case PS_FILE: ps_log("-filetype-"); return;
        case PS_FONT: ps_log("-fonttype-"); return;
        case PS_MARK: ps_log("-marktype-"); return;
        case PS_SAVE: ps_log("-savetype-"); return;
        case PS_NAME:
            if (o.literal) ps_log("/");
            ps_log_bytes(ps_name_text(o), o.length);
            return;
        case PS_OPERATOR: ps_log("--%s--", ps_operator_name(o)); return;
        case PS_STRING:
            ps_log("(");
            ps_log_bytes(reinterpret_cast<const char*>(o.v.s), o.length);
            ps_log(")");
            return;
        default: ps_print_text(o); return;
        }
    }

    void array(const PSObject& o) {
        const bool proc = !o.literal;
        ps_log(proc ? "{ " : "[ ");
        bool again = path.size() >= kMaxDepth;
        for (const PSObject* p : path)
            if (p == o.v.a) again = true;
        if (again) {
            ps_log("... ");
        } else {
            path.push_back(o.v.a);
            for (int i = 0; i < o.length && printed <= kMaxObjects; ++i) {
                print(o.v.a[i]);
                ps_log(" ");
            }
            // Taken off again so that a later sibling sharing the same elements is printed in full
            // and not mistaken for a cycle.
            path.pop_back();
        }
        ps_log(proc ? "}" : "]");
    }
};

}  // namespace

std::string ps_format_g(double d) { return format(d, std::chars_format::general); }
std::string ps_format_f(double d) { return format(d, std::chars_format::fixed); }

void ps_print_text(const PSObject& o) {
    switch (o.type) {
    case PS_BOOL: ps_log(o.v.i ? "true" : "false"); return;
    case PS_INT: ps_log("%d", o.v.i); return;
    case PS_REAL: ps_log("%s", ps_format_g(o.v.r).c_str()); return;
    case PS_NAME: ps_log_bytes(ps_name_text(o), o.length); return;
    case PS_OPERATOR: ps_log("%s", ps_operator_name(o)); return;
    case PS_STRING: ps_log_bytes(reinterpret_cast<const char*>(o.v.s), o.length); return;
    default:
        if (o.type > PS_STRING) return;
        ps_log("--nostringval--");
        return;
    }
}

void ps_print_full(const PSObject& o) {
    FullPrinter p;
    p.print(o);
}

// Replaces the contents of `out`. Unlike ps_print_text it writes reals in fixed form, 0.5 as
// 0.500000, and puts dashes round operator names.
void ps_number_text(const PSObject& o, std::string& out) {
    switch (o.type) {
    case PS_BOOL: out = o.v.i ? "true" : "false"; return;
    case PS_INT: {
        char t[16];
        const auto r = std::to_chars(t, t + sizeof t, o.v.i);
        out.assign(t, r.ptr);
        return;
    }
    case PS_REAL: out = ps_format_f(o.v.r); return;
    case PS_NAME: out.assign(ps_name_text(o), o.length); return;
    case PS_OPERATOR: out = std::string("--") + ps_operator_name(o) + "--"; return;
    case PS_STRING: out.assign(reinterpret_cast<const char*>(o.v.s), o.length); return;
    default: out = o.type > PS_STRING ? "--internal--" : "--nostringval--"; return;
    }
}

const char* ps_type_name(int type) { return type >= 0 && type <= PS_STRING ? kTypeNames[type] : "internal"; }
