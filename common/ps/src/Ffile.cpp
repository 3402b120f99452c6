// The file reading and writing family with the output operators and the
// interactive executive, and the file opening family (file, run, flush).
#include <cstdio>
#include <cstring>
#include <string>

#include "PSExec.h"
#include "PSFamilies.h"
#include "PSInterpreter.h"
#include "PSName.h"
#include "PSOperator.h"
#include "PSPrint.h"
#include "PSScanner.h"
#include "PSStream.h"

namespace {

// Moves bytes between PostScript objects and PSStream objects, prints objects and stacks, and
// opens files by path. The readers pull bytes with getc and report the end of input by pushing
// false, while the writers turn a failed putc into ioerror. file and run both open through
// ps_open_file; file hands the stream to the program, whereas run executes it and closes it.
// executive puts the console on the execution stack, and currentfile searches that stack for the
// innermost file.
inline PSStream& stream(int i) { return *ps_args[i].v.f; }

void op_closefile() { stream(0).close(); }

void op_read() {
    const int c = stream(0).getc();
    // At the end of input false is pushed alone, with no byte under it, so a program must test the
    // boolean first.
    if (c < 0) {
        ps_push_bool(false);
        return;
    }
    ps_push_int(c);
    ps_push_bool(true);
}

void op_write() {
    // Only the low eight bits are written: 321 goes out as 65 and -1 as 255.
    if (stream(0).putc(ps_args[1].v.i & 0xFF) < 0) ps_error(PS_E_IOERROR);
}

void op_readstring() {
    PSStream& s = stream(0);
    const PSObject str = ps_args[1];
    // The length is tested before getc, so a full string takes no extra byte from the stream.
    int n = 0;
    int c = 0;
    while (n < str.length && (c = s.getc()) >= 0) str.v.s[n++] = static_cast<uint8_t>(c);
    ps_push(ps_interval(str, 0, n));
    // False marks a short read: three bytes left for a string of five give a three-byte interval
    // and false. A zero-length string gives true without reading.
    ps_push_bool(n == str.length);
}

void op_writestring() {
    PSStream& s = stream(0);
    const PSObject str = ps_args[1];
    for (int i = 0; i < str.length; ++i)
        if (s.putc(str.v.s[i]) < 0) {
            ps_error(PS_E_IOERROR);
            return;
        }
}

void op_readhexstring() {
    PSStream& s = stream(0);
    const PSObject str = ps_args[1];
    int n = 0;
    // The first digit of a pair waits here, and -1 means none is waiting. The digits 4 and 1 store
    // 4 << 4 | 1, which is 65.
    int high = -1;
    int c = 0;
    while (n < str.length && (c = s.getc()) >= 0) {
        const int v = ps_hex_digit(c);
        // Other characters are skipped even between the two digits of a pair, so line breaks in
        // the data do no harm.
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            str.v.s[n++] = static_cast<uint8_t>(high << 4 | v);
            high = -1;
        }
    }
    // A lone last digit becomes the high half of a byte, so a final 7 is stored as 0x70.
    if (high >= 0 && n < str.length) str.v.s[n++] = static_cast<uint8_t>(high << 4);
    ps_push(ps_interval(str, 0, n));
    // The half byte above may fill the string although the input ran out, so c is tested as well:
    // the digits 417 for a two-byte string give two bytes and false.
    ps_push_bool(c >= 0 && n == str.length);
}

void op_writehexstring() {
    static const char digits[] = "0123456789abcdef";
    PSStream& s = stream(0);
    const PSObject str = ps_args[1];
    for (int i = 0; i < str.length; ++i)
        if (s.putc(digits[str.v.s[i] >> 4]) < 0 || s.putc(digits[str.v.s[i] & 15]) < 0) {
            ps_error(PS_E_IOERROR);
            return;
        }
}

void op_readline() {
    PSStream& s = stream(0);
    const PSObject str = ps_args[1];
    int n = 0;
    for (;;) {
        const int c = s.getc();
        // A last line without a terminator comes back with false, so a program must still use the
        // interval it gets.
        if (c < 0) {
            ps_push(ps_interval(str, 0, n));
            ps_push_bool(false);
            return;
        }
        if (c == '\n') break;
        if (c == '\r') {
            const int next = s.getc();
            // A lone carriage return also ends a line, and the byte after it belongs to the next
            // one. A line feed in that place is part of the same ending and is dropped.
            if (next >= 0 && next != '\n') s.ungetc(next);
            break;
        }
        // Only a zero-length string gets here, since the test after the store catches others as
        // they fill. Such a string can still read an empty line.
        if (n == str.length) {
            ps_error(PS_E_RANGECHECK);
            return;
        }
        // The string needs a byte to spare: five bytes take a line of at most four.
        str.v.s[n++] = static_cast<uint8_t>(c);
        // A full string is an overflow even when the line ends next.
        if (n == str.length) {
            ps_error(PS_E_RANGECHECK);
            return;
        }
    }
    ps_push(ps_interval(str, 0, n));
    ps_push_bool(true);
}

void op_token_file() {
    PSStream& s = stream(0);
    PSObject tok;
    const int r = ps_scan_token(s, tok);
    // A token is pushed with true. Without one, the end of the input closes the stream and pushes
    // false, while a scan error pushes nothing here.
    if (tok.type != PS_NULL) {
        ps_push(tok);
        ps_push_bool(true);
    } else if (r != PS_SCAN_ERROR) {
        s.close();
        ps_push_bool(false);
    }
}

void op_status_file() {
    PSStream& s = stream(0);
    const int c = s.getc();
    if (c >= 0) s.ungetc(c);
    ps_push_bool(c < 0);
}

void op_status_string() { ps_push_bool(false); }
void op_resetfile() { stream(0).seek(0, SEEK_SET); }
void op_fileflush() { stream(0).flush(); }

void op_currentfile() {
    for (int i = ps_estack.count - 1; i >= 0; --i)
        if (ps_estack.slots[i].type == PS_FILE) {
            PSObject f = ps_estack.slots[i];
            // Only the copy is made literal, so the program gets the file as data while the entry
            // on the execution stack stays executable.
            f.literal = 1;
            ps_push(f);
            return;
        }
    // None is being executed: an empty stream at its end.
    PSStringStream* s = ps_string_stream(nullptr, 0);
    if (!s) {
        ps_error(PS_E_VMERROR);
        return;
    }
    ps_push(ps_file_object(s, false));
}

void op_print() { ps_log_bytes(reinterpret_cast<const char*>(ps_args[0].v.s), ps_args[0].length); }
void op_equal() { ps_print_text(ps_args[0]); }
void op_equal_equal() { ps_print_full(ps_args[0]); }

void print_stack(void (*print)(const PSObject&), const PSStack& s) {
    for (int i = s.count - 1; i >= 0; --i) {
        print(s.slots[i]);
        ps_log("\n");
    }
}
void op_stack() { print_stack(ps_print_text, ps_ostack); }
void op_pstack() { print_stack(ps_print_full, ps_ostack); }
void op_pexec() { print_stack(ps_print_full, ps_estack); }
void op_prompt() { ps_log("PS>"); }
void op_echo() {}

void op_executive() {
    if (!ps_file_policy().trusted) {
        ps_error(PS_E_INVALIDFILEACCESS);
        return;
    }
    // Outside the VM: the console lives for the process.
    static PSConsoleStream console_stream;
    PSConsoleStream* console = &console_stream;
    static bool inside = false;
    // The first call queues the loop below, whose own calls to executive arrive here and run the
    // console. An error there makes stopped give true and handleerror run before the next round; a
    // normal end takes the exit branch.
    if (inside) {
        PSObject f = ps_make(PS_FILE, false);
        f.v.f = console;
        ps_estack.push(f);
        return;
    }
    inside = true;
    static const char loop[] = "{ {executive} stopped {handleerror} {exit} ifelse } loop";
    PSObject s = ps_new_string(sizeof loop - 1);
    if (s.type != PS_STRING) {
        ps_error(PS_E_VMERROR);
        return;
    }
    std::memcpy(s.v.s, loop, sizeof loop - 1);
    // Made executable, the string is run as program text when the interpreter reaches it.
    s.literal = 0;
    ps_estack.push(s);
}

// A path or access text; false when it holds a NUL byte.
bool text_of(const PSObject& s, std::string& out) {
    out.assign(reinterpret_cast<const char*>(s.v.s), s.length);
    // The path is passed on as a C string, which would end at the NUL: a name of "a", NUL, "b"
    // would open "a".
    return out.find('\0') == std::string::npos;
}

void op_file() {
    std::string path, access;
    PSFileStream* f = nullptr;
    // A refusal, a failed open and a full VM all come back as null and raise the same error.
    if (text_of(ps_args[0], path) && text_of(ps_args[1], access)) f = ps_open_file(path.c_str(), access.c_str());
    if (!f) {
        ps_error(PS_E_INVALIDFILEACCESS);
        return;
    }
    ps_push(ps_file_object(f, false));
}

void op_run() {
    std::string path;
    PSFileStream* f = nullptr;
    if (text_of(ps_args[0], path)) f = ps_open_file(path.c_str(), "r");
    if (!f) {
        ps_error(PS_E_INVALIDFILEACCESS);
        return;
    }
    const PSObject file = ps_file_object(f, true);
    PSPin pin(file);
    // An error in the file stops here rather than in the caller. handleerror is only queued, so it
    // runs after the close below, and it is left out once the budget is spent.
    if (ps_execute_stopped(file) == 1 && !ps_budget_spent()) ps_estack.push(ps_name_cstr("handleerror"));
    f->close();
}

void op_bytesavailable() { ps_push_int(-1); }
void op_flush() { std::fflush(stdout); }
// Deleting and renaming files is never allowed to a program.
void op_refuse() { ps_error(PS_E_INVALIDFILEACCESS); }

}  // namespace

bool ps_register_file_io() {
    bool ok = true;
    ok &= add_op("closefile", op_closefile, 1, PS_FILE);
    ok &= add_op("read", op_read, 1, PS_FILE);
    ok &= add_op("write", op_write, 2, PS_FILE, PS_INT);
    ok &= add_op("readstring", op_readstring, 2, PS_FILE, PS_STRING);
    ok &= add_op("writestring", op_writestring, 2, PS_FILE, PS_STRING);
    ok &= add_op("readhexstring", op_readhexstring, 2, PS_FILE, PS_STRING);
    ok &= add_op("writehexstring", op_writehexstring, 2, PS_FILE, PS_STRING);
    ok &= add_op("readline", op_readline, 2, PS_FILE, PS_STRING);
    ok &= add_op("token", op_token_file, 1, PS_FILE);
    ok &= add_op("status", op_status_file, 1, PS_FILE);
    ok &= add_op("status", op_status_string, 1, PS_STRING);
    ok &= add_op("resetfile", op_resetfile, 1, PS_FILE);
    ok &= add_op("fileflush", op_fileflush, 1, PS_FILE);
    ok &= add_op("currentfile", op_currentfile, 0);
    ok &= add_op("print", op_print, 1, PS_STRING);
    ok &= add_op("=", op_equal, 1, PS_ANY);
    ok &= add_op("==", op_equal_equal, 1, PS_ANY);
    ok &= add_op("stack", op_stack, 0);
    ok &= add_op("pstack", op_pstack, 0);
    ok &= add_op("pexec", op_pexec, 0);
    ok &= add_op("prompt", op_prompt, 0);
    ok &= add_op("echo", op_echo, 1, PS_BOOL);
    ok &= add_op("executive", op_executive, 0);
    ok &= ps_mark_exec_stack_reader("pexec") && ps_mark_exec_stack_reader("currentfile");
    return ok;
}

bool ps_register_file_open() {
    bool ok = true;
    ok &= add_op("file", op_file, 2, PS_STRING, PS_STRING);
    ok &= add_op("bytesavailable", op_bytesavailable, 1, PS_FILE);
    ok &= add_op("run", op_run, 1, PS_STRING);
    ok &= add_op("flush", op_flush, 0);
    ok &= add_op("deletefile", op_refuse, 1, PS_STRING);
    ok &= add_op("renamefile", op_refuse, 2, PS_STRING, PS_STRING);
    return ok;
}
