// The execution engine: the loop that runs objects in nested execution levels,
// stop and exit unwinding, and the errors that run a handler from errordict.
#pragma once
#include <cstdint>

#include "PSDict.h"
#include "PSStack.h"

enum PSErrorNumber {
    PS_E_DICTFULL = 1, PS_E_DICTSTACKOVERFLOW, PS_E_DICTSTACKUNDERFLOW, PS_E_EXECSTACKOVERFLOW,
    PS_E_HANDLEERROR, PS_E_INTERRUPT, PS_E_INVALIDACCESS, PS_E_INVALIDEXIT, PS_E_INVALIDFILEACCESS,
    PS_E_INVALIDFONT, PS_E_INVALIDRESTORE, PS_E_IOERROR, PS_E_LIMITCHECK, PS_E_NOCURRENTPOINT,
    PS_E_RANGECHECK, PS_E_STACKOVERFLOW, PS_E_STACKUNDERFLOW, PS_E_SYNTAXERROR, PS_E_TIMEOUT,
    PS_E_TYPECHECK, PS_E_UNDEFINED, PS_E_UNDEFINEDFILENAME, PS_E_UNDEFINEDRESULT, PS_E_UNMATCHEDMARK,
    PS_E_UNREGISTERED, PS_E_VMERROR, PS_E_INTERNALERROR, PS_E_USERDEFINEDERROR,
};

enum PSRequest { PS_REQUEST_NONE = 0, PS_REQUEST_STOP, PS_REQUEST_EXIT };

// Runs the object in a new execution level: 0 when it ran to its end, 1 when a
// stop ended it, 2 when an exit ended a loop level.
int ps_execute(const PSObject& object, bool stopped);
inline int ps_execute_stopped(const PSObject& object) { return ps_execute(object, true); }
// One pass of a loop operator's procedure: true to go on. False after a stop
// or exit, and after quit emptied the execution stack below the caller.
bool ps_loop_pass(const PSObject& proc, int entry_depth);
void ps_exec_procedure(const PSObject& proc);

bool ps_lookup(const PSObject& key, PSObject& out);
// `store`: the topmost dictionary holding the key, else the current one.
bool ps_store(const PSObject& key, const PSObject& value);
PSDict* ps_current_dict();

void ps_error(int number);
void ps_error_info(int number, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ps_error_named(const PSObject& offending, const PSObject& error_name);
bool ps_error_raising();
bool add_error_op(int number, const char* name, void (*handler)());
const char* ps_error_text_of(int number);

void ps_request_stop();
void ps_request_exit();
int ps_request();
// The object most recently taken from the execution stack.
const PSObject& ps_current_object();
// Puts back the running operator after native code ran other objects.
void ps_set_current_object(const PSObject& o);

// The operation budget of a run: each object the loop takes counts one. When
// it is spent the run ends at once with a timeout report, whatever stopped
// contexts the program set up; -1 is no budget.
void ps_set_step_budget(int64_t steps);
bool ps_budget_spent();

// Error family (errordict, $error, handleerror) and `.error`.
bool ps_register_errors();
bool ps_register_dot_error();

// Clears the execution state for a new top-level run.
void ps_reset_execution();

PSObject& ps_systemdict();
PSObject& ps_userdict();
// FontDirectory: made at start-up, filled and published by the font operators.
PSObject& ps_font_directory();
