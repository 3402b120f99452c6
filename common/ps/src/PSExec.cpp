/*
 * Runs PostScript objects on an explicit execution stack. ps_execute opens a level with a marker,
 * then pops and runs objects until the marker comes off. ps_exec_procedure calls operators in
 * place and hands other objects back to that stack with the rest of the procedure below them. Stop
 * and exit are a shared request that each level checks between objects. An error pushes its
 * handler from errordict onto the same stack, so ps_register_errors must have filled the error
 * table first.
 */
#include "PSExec.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PSInterpreter.h"
#include "PSName.h"
#include "PSOperator.h"
#include "PSPrint.h"
#include "PSScanner.h"

namespace {

struct ErrorState {
    // Set from the raising of an error until its handler runs. Errors raised in between are
    // dropped, so the first one is the one reported.
    bool raising = false;
    bool fresh = false;  // raised and not yet reported
    PSObject error_name;
    PSObject offending;
    char info[256] = {0};
    // Indexed by error number. Numbers start at 1, which is why there is one entry more.
    PSObject names[PS_E_USERDEFINEDERROR + 1];  // the error table
    PSObject errordict;
};

ErrorState& err() {
    static ErrorState e;
    return e;
}

PSObject g_current;
int g_request = PS_REQUEST_NONE;
// Steps left to run; a negative value means no limit.
int64_t g_budget = -1;
bool g_spent = false;
std::vector<PSObject> g_pins;

void ostack_overflow(PSStack&, const PSObject&) { ps_error(PS_E_STACKOVERFLOW); }
// The error is only noted here, so the caller still gets an object, a null one, to go on with.
PSObject ostack_underflow(PSStack&) {
    ps_error(PS_E_STACKUNDERFLOW);
    return ps_make_null();
}
void dstack_overflow(PSStack&, const PSObject&) { ps_error(PS_E_DICTSTACKOVERFLOW); }
PSObject dstack_underflow(PSStack&) {
    ps_error(PS_E_DICTSTACKUNDERFLOW);
    return ps_make_null();
}
// The spare slots take the overflowing object and the handler the error
// pushes; the last one is kept for that handler alone.
void estack_overflow(PSStack& s, const PSObject& o) {
    if (s.count < s.capacity + PSStack::kSpare - 1) s.slots[s.count++] = o;
    ps_error(PS_E_EXECSTACKOVERFLOW);
}
PSObject estack_underflow(PSStack&) {
    ps_error(PS_E_INTERNALERROR);
    return ps_make_null();
}

void push_handler(const PSObject& handler) {
    PSStack& s = ps_estack;
    // Writes the slot directly: a push on a full stack would end in estack_overflow and raise
    // another error. This check also lets the handler have the last spare slot.
    if (s.count < s.capacity + PSStack::kSpare) s.slots[s.count++] = handler;
}

void raise(int number, bool clear_info) {
    ErrorState& e = err();
    if (e.raising) return;
    e.raising = true;
    e.fresh = true;
    // The object current at this moment is the one the report blames, so callers that run objects
    // in place must set g_current first.
    e.offending = g_current;
    if (number < 1 || number > PS_E_USERDEFINEDERROR || e.names[number].type != PS_NAME) {
        e.raising = false;
        ps_log("internal error: unknown error number %d\n", number);
        return;
    }
    if (clear_info) e.info[0] = 0;
    PSObject handler;
    // The handler is looked up at the time of the error, so a program that replaces an entry in
    // errordict changes what happens.
    if (e.errordict.type != PS_DICT || !e.errordict.v.d->get(e.names[number], handler)) {
        ps_log("internal error - unlinked error number\n");
        // Without a handler nothing would clear the flag: unwind at once.
        e.error_name = e.names[number];
        e.raising = false;
        ps_request_stop();
        return;
    }
    // The handler serves as the error's name in the report, and ps_error_named pushes it again if
    // it is called while this error is pending.
    e.error_name = handler;
    push_handler(handler);
}

// The finishing of a level whose execution stack quit emptied, or whose budget is spent.
void spend_budget() {
    g_spent = true;
    ErrorState& e = err();
    std::string report = "%%[ Error: timeout; OffendingCommand: ";
    std::string* old = ps_log_target();
    ps_log_redirect(&report);
    ps_print_text(g_current);
    ps_log_redirect(old);
    // Cut before the ending is added, so a long offending object cannot crowd out the closing
    // bracket.
    report.resize(std::min<size_t>(report.size(), 900));
    report += " ]%%\n";
    ps_set_error_text(report.c_str());
    e.raising = false;
    // With the stack empty every open ps_execute finds its base gone and returns.
    ps_estack.count = 0;
}

// ps_lookup of a name, inlined in the loops that run names.
inline bool lookup_name(const PSObject& name, PSObject& out) {
    const PSStack& ds = ps_dstack;
    // Searches from the top down, so a later dictionary hides the same name in those below it. The
    // slots are read as dictionaries without a check of their type.
    for (int i = ds.count - 1; i >= 0; --i)
        if (const PSObject* v = ds.slots[i].v.d->find_name(name)) {
            out = *v;
            return true;
        }
    return false;
}
void exec_name(const PSObject& name) {
    PSObject value;
    if (!lookup_name(name, value)) {
        ps_error(PS_E_UNDEFINED);
        return;
    }
    // A literal value is an operand and an operator is called at once; anything else goes on the
    // execution stack for the loop to run.
    if (value.literal) ps_ostack.push(value);
    else if (value.type == PS_OPERATOR) ps_call_operator(value);
    else ps_estack.push(value);
}

inline void exec_object(const PSObject& cur) {
    switch (cur.type) {
    case PS_NULL: break;
    case PS_ARRAY: ps_exec_procedure(cur); break;
    case PS_FILE: ps_exec_file(cur); break;
    case PS_STRING: ps_exec_string(cur); break;
    case PS_OPERATOR: ps_call_operator(cur); break;
    case PS_NAME: exec_name(cur); break;
    case PS_BOOL:
    case PS_DICT:
    case PS_INT:
    case PS_MARK:
    case PS_REAL: ps_ostack.push(cur); break;
    default: ps_error(PS_E_INTERNALERROR); break;
    }
}

// Either marker ends its level by being popped as a literal, so no other literal may reach the
// execution stack above it.
const PSObject kStoppedMarker = ps_make_bool(true);
const PSObject kLoopMarker = ps_make_mark();

}  // namespace

PSStack ps_ostack(500, 0, ostack_overflow, ostack_underflow);
PSStack ps_dstack(500, 2, dstack_overflow, dstack_underflow);
PSStack ps_estack(250, 0, estack_overflow, estack_underflow);

PSStack::PSStack(int cap, int bot, Overflow o, Underflow u)
    : slots(new PSObject[size_t(cap + kSpare)]), capacity(cap), bottom(bot), overflow(o), underflow(u) {}
PSStack::~PSStack() { delete[] slots; }

PSPin::PSPin(const PSObject& o) { g_pins.push_back(o); }
// Removes the last pin whichever object it holds, so pins must be released in reverse order, as
// local variables are.
PSPin::~PSPin() { g_pins.pop_back(); }

// Tells whether a stack or a pin still holds an object made at a deeper VM level than the given
// one. Only the listed types are compared by level; the others count as not above.
bool ps_stacks_hold_above(int level) {
    auto above = [level](const PSObject& o) {
        switch (o.type) {
        case PS_ARRAY:
        case PS_DICT:
        case PS_FILE:
        case PS_FONT:
        case PS_SAVE:
        case PS_STRING: return o.level > level;
        default: return false;
        }
    };
    for (const PSStack* s : {&ps_ostack, &ps_dstack, &ps_estack})
        for (int i = 0; i < s->count; ++i)
            if (above(s->slots[i])) return true;
    for (const PSObject& o : g_pins)
        if (above(o)) return true;
    return false;
}

// Returns 0 when the level has run out, 1 when it was stopped or had no room to start, and 2 when
// exit left it. A level with stopped set absorbs a stop request, and exit is an error there. A
// spent budget also gives 0, so loops must test for it separately.
int ps_execute(const PSObject& object, bool stopped) {
    PSStack& es = ps_estack;
    if (g_spent) return 0;
    if (object.literal) {
        // A literal would read as this level's end before it was pushed.
        ps_ostack.push(object);
        return 0;
    }
    if (es.count + 2 > es.capacity) {
        // No room for a level: the error's handler goes on in the caller's level.
        ps_error(PS_E_EXECSTACKOVERFLOW);
        return 1;
    }
    const int base = es.count;
    es.slots[es.count++] = stopped ? kStoppedMarker : kLoopMarker;
    es.slots[es.count++] = object;
    for (;;) {
        // Something inside, such as quit, has emptied the stack below this level, so its marker is
        // gone and can no longer end it.
        if (es.count <= base) return 0;
        if (g_request != PS_REQUEST_NONE) {
            // Inner levels have returned, so the marker at the base is this level's.
            es.count = base;
            if (g_request == PS_REQUEST_STOP) {
                // Only a stopped level clears the request. Any other leaves it set, so the levels
                // outside stop in turn.
                if (stopped) g_request = PS_REQUEST_NONE;
                return 1;
            }
            g_request = PS_REQUEST_NONE;
            if (!stopped) return 2;
            // Exit may not cross a stopped level. The marker is put back first, so the error's
            // handler lies above it and runs in this level.
            es.slots[es.count++] = kStoppedMarker;
            ps_error(PS_E_INVALIDEXIT);
            continue;
        }
        // A budget of 1 runs one object: the first step brings it to 0, the next to -1. From then
        // on g_spent, not the budget, holds back further runs.
        if (g_budget >= 0 && --g_budget < 0) {
            spend_budget();
            return 0;
        }
        // A copy: the object's own run may set the current object again.
        const PSObject cur = es.slots[--es.count];
        g_current = cur;
        if (cur.literal) return 0;
        exec_object(cur);
    }
}

bool ps_loop_pass(const PSObject& proc, int entry_depth) {
    const int r = ps_execute(proc, false);
    // A result of 0 is not enough to go on: quit may have cut the stack below the loop's depth, or
    // the budget may have run out.
    return r == 0 && ps_estack.count >= entry_depth && !g_spent;
}

namespace {

// Shares the elements with the procedure instead of copying them: from 3 in a procedure of 5 gives
// the last 2.
PSObject remainder(const PSObject& proc, int from) {
    PSObject rest = proc;
    rest.v.a = proc.v.a + from;
    rest.length = static_cast<uint16_t>(proc.length - from);
    return rest;
}

// After an operator run in place pushed objects above `depth`, the rest of
// its procedure goes below them, as if it had been pushed before the operator ran.
void insert_remainder(const PSObject& rest, int depth) {
    PSStack& es = ps_estack;
    if (es.count >= es.capacity) {
        ps_error(PS_E_EXECSTACKOVERFLOW);
        return;
    }
    // Moves from the top down so that no slot is overwritten before it is copied. With depth 4 and
    // count 6, slot 5 goes to 6 and slot 4 to 5, which frees slot 4.
    for (int k = es.count; k > depth; --k) es.slots[k] = es.slots[k - 1];
    es.slots[depth] = rest;
    ++es.count;
}

}  // namespace

// Operators (and names whose values are operators or literals) run in place,
// without a trip through the execution stack; anything else is pushed with
// the rest of the procedure below it, for the loop to run.
void ps_exec_procedure(const PSObject& procedure) {
    // A copy: operators run in place may change what the argument refers to.
    const PSObject proc = procedure;
    const PSObject* e = proc.v.a;
    const int n = proc.length;
    PSStack& os = ps_ostack;
    PSStack& es = ps_estack;
    for (int i = 0; i < n; ++i) {
        const PSObject& el = e[i];
        // A procedure met inside another is an operand even when it is executable; it runs only
        // when something executes it later.
        if (el.literal || el.type == PS_ARRAY) {
            os.push(el);
            // An overflow's handler comes next; the rest would run before it.
            if (err().raising) return;
            continue;
        }
        PSObject value = el;
        if (el.type == PS_NAME) {
            if (!lookup_name(el, value)) {
                // The rest goes on before the error is raised, so the handler lands above it and
                // runs first.
                if (i + 1 < n) es.push(remainder(proc, i + 1));
                g_current = el;
                ps_error(PS_E_UNDEFINED);
                return;
            }
            if (value.literal) {
                os.push(value);
                if (err().raising) return;
                continue;
            }
        }
        // An operator that reads the execution stack must find the rest of its procedure there, so
        // it is left to the main loop instead of running in place.
        if (value.type != PS_OPERATOR || value.v.op->reads_exec_stack) {
            // Nothing is pushed when the last element is reached, so a procedure that ends by
            // calling itself does not deepen the stack.
            if (i + 1 < n) es.push(remainder(proc, i + 1));
            es.push(value);
            return;
        }
        // Operators run in place never reach the main loop's count, so they are charged to the
        // budget here.
        if (g_budget >= 0 && --g_budget < 0) {
            g_current = el;
            spend_budget();
            return;
        }
        g_current = el;
        const int depth = es.count;
        ps_call_operator(value);
        // The usual case: the operator pushed nothing to run and asked for no stop or exit, so the
        // next element follows directly.
        if (es.count == depth && g_request == PS_REQUEST_NONE) continue;
        // quit emptied the stack below this level: nothing more runs.
        if (es.count < depth) return;
        if (i + 1 < n) insert_remainder(remainder(proc, i + 1), depth);
        return;
    }
}

bool ps_lookup(const PSObject& key, PSObject& out) {
    if (key.type == PS_NAME) return lookup_name(key, out);
    const PSStack& ds = ps_dstack;
    for (int i = ds.count - 1; i >= 0; --i)
        if (ds.slots[i].v.d->get(key, out)) return true;
    return false;
}

PSDict* ps_current_dict() { return ps_dstack.top().v.d; }

bool ps_store(const PSObject& key, const PSObject& value) {
    const PSStack& ds = ps_dstack;
    // An existing key is replaced in the topmost dictionary that has it; a new key goes into the
    // current dictionary.
    for (int i = ds.count - 1; i >= 0; --i)
        if (ds.slots[i].v.d->find(key)) return ds.slots[i].v.d->put(key, value);
    return ps_current_dict()->put(key, value);
}

void ps_error(int number) { raise(number, true); }

void ps_error_info(int number, const char* format, ...) {
    ErrorState& e = err();
    // Leaves before formatting, which would overwrite the info of the error still pending.
    if (e.raising) return;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(e.info, sizeof e.info, format, ap);
    va_end(ap);
    raise(number, false);
}

void ps_error_named(const PSObject& offending, const PSObject& error_name) {
    ErrorState& e = err();
    if (e.raising) {
        push_handler(e.error_name);
        return;
    }
    raise(PS_E_USERDEFINEDERROR, true);
    // Set after raise, which fills in both fields with its own values.
    e.offending = offending;
    e.error_name = error_name;
}

bool ps_error_raising() { return err().raising; }

const char* ps_error_text_of(int number) {
    const ErrorState& e = err();
    if (number < 1 || number > PS_E_USERDEFINEDERROR || e.names[number].type != PS_NAME) return nullptr;
    return ps_name_text(e.names[number]);
}

void ps_request_stop() { g_request = PS_REQUEST_STOP; }
void ps_request_exit() { g_request = PS_REQUEST_EXIT; }
int ps_request() { return g_request; }
const PSObject& ps_current_object() { return g_current; }
void ps_set_current_object(const PSObject& o) { g_current = o; }

void ps_set_step_budget(int64_t steps) {
    // Setting a budget also lifts the block that a spent one puts on ps_execute.
    g_budget = steps;
    g_spent = false;
}
bool ps_budget_spent() { return g_spent; }

// Clears the execution state only: the operand and dictionary stacks, the budget and the spent
// flag stay as they are.
void ps_reset_execution() {
    ErrorState& e = err();
    e.raising = false;
    e.fresh = false;
    e.info[0] = 0;
    g_request = PS_REQUEST_NONE;
    ps_estack.count = 0;
    g_pins.clear();
}

PSObject& ps_systemdict() {
    // Made on the first call, so the dictionary belongs to the VM level current at that time.
    static PSObject d = ps_new_dict(300);
    return d;
}
PSObject& ps_userdict() {
    static PSObject d = ps_new_dict(200);
    return d;
}
PSObject& ps_font_directory() {
    static PSObject d = ps_new_dict(100);
    return d;
}

namespace {

// The position is the error number, so the order must match the PS_E_ constants. Entry 0 is
// unused.
const char* const kErrorNames[] = {
    nullptr, "dictfull", "dictstackoverflow", "dictstackunderflow", "execstackoverflow", "handleerror",
    "interrupt", "invalidaccess", "invalidexit", "invalidfileaccess", "invalidfont", "invalidrestore",
    "ioerror", "limitcheck", "nocurrentpoint", "rangecheck", "stackoverflow", "stackunderflow",
    "syntaxerror", "timeout", "typecheck", "undefined", "undefinedfilename", "undefinedresult",
    "unmatchedmark", "unregistered", "VMerror", "internalerror", "userdefinederror",
};

void default_handler() {
    // Lets later errors be raised again. The fresh flag stays set, so handleerror can still report
    // this one.
    err().raising = false;
    ps_request_stop();
}

// Composes the report of the pending error and records it as the error text.
void handleerror() {
    ErrorState& e = err();
    // A stop that no error caused has nothing to report.
    if (!e.fresh) return;
    // Cleared before printing, so each error is reported at most once.
    e.fresh = false;
    std::string report;
    std::string* old = ps_log_target();
    // The printing functions write to the log target, which is pointed at the string for the time
    // being and put back afterwards.
    ps_log_redirect(&report);
    ps_log("%%%%[ Error: ");
    ps_print_text(e.error_name);
    ps_log("; OffendingCommand: ");
    ps_print_text(e.offending);
    if (e.info[0]) {
        ps_log("; RelatedInfo: %s", e.info);
        e.info[0] = 0;
    }
    ps_log(" ]%%%%\n");
    ps_log_redirect(old);
    if (report.size() > 1023) report.resize(1023);
    ps_set_error_text(report.c_str());
}

void dot_error() { ps_error_named(ps_args[0], ps_args[1]); }

}  // namespace

// raise needs both the entry in errordict and the name in the table, so the name is set only once
// the entry is stored. errordict must exist before the first call.
bool add_error_op(int number, const char* name, void (*handler)()) {
    ErrorState& e = err();
    if (e.errordict.type != PS_DICT || number < 1 || number > PS_E_USERDEFINEDERROR) return false;
    const PSObject op = ps_new_operator(name, handler);
    if (!e.errordict.v.d->put(ps_literal_name(name), op)) return false;
    e.names[number] = ps_name_cstr(name);
    return true;
}

bool ps_register_errors() {
    ErrorState& e = err();
    // The 28 errors and $error take 29 of the 30 entries.
    e.errordict = ps_new_dict(30);
    if (e.errordict.type != PS_DICT) return false;
    bool ok = true;
    for (int n = 1; n <= PS_E_USERDEFINEDERROR; ++n)
        ok &= add_error_op(n, kErrorNames[n], n == PS_E_HANDLEERROR ? handleerror : default_handler);
    const PSObject dollar = ps_new_dict(6);
    ok &= dollar.type == PS_DICT && e.errordict.v.d->put(ps_literal_name("$error"), dollar);
    ok &= add_op("handleerror", handleerror, 0);
    ok &= ps_systemdict().v.d->put(ps_literal_name("errordict"), e.errordict);
    return ok;
}

bool ps_register_dot_error() { return add_op(".error", dot_error, 2, PS_NAME, PS_NAME); }
