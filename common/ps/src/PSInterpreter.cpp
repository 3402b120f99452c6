/*
 * Runs PostScript programs given as a path or as text, and returns null or the text of the error.
 * The first use of the single interpreter sets up the dictionary stack, registers the operator
 * families and runs the prologue. Each run starts and ends with an empty operand stack and only
 * the two start-up dictionaries, and a run other than the prologue is enclosed in a save and
 * restore of the VM. Log output goes to stdout or to a string set by redirection, while the error
 * text sits in one shared buffer that every run clears first.
 */
#include "PSInterpreter.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "AlertHandler.h"
#include "FileUtils.h"
#include "ProcessEnv.h"
#include "QORMessage.h"
#include "PSExec.h"
#include "PSFamilies.h"
#include "PSFont.h"
#include "PSName.h"
#include "PSOperator.h"
#include "PSScanner.h"
#include "PSStream.h"

namespace {

// Not owned: the caller must keep the string alive until the log is redirected again.
std::string* g_log_target = nullptr;
char g_error_text[256] = {0};
// Separate from the text, so that an error with empty text still counts as one.
bool g_error_pending = false;

struct Family {
    bool (*registration)();
};

// The constructor goes through these in order; one that returns false is noted and the rest still
// run.
const Family kFamilies[] = {
    {PSName::init},           {ps_register_errors},  {ps_register_gstate_stack}, {ps_register_dot_error},
    {ps_register_control},    {ps_register_math},    {ps_register_relational},   {ps_register_stack},
    {ps_register_file_io},    {ps_register_strings}, {ps_register_dict},         {ps_register_misc},
    {ps_register_type},       {ps_register_vm},      {ps_register_device},       {ps_register_paths},
    {ps_register_matrix},     {ps_register_gstate},  {ps_register_fonts},              {ps_register_file_open},
    {ps_register_arrays},     {ps_register_images},
};

PSObject system_value(const char* name) {
    PSObject v;
    if (!ps_systemdict().v.d->get(ps_literal_name(name), v)) v = ps_make_null();
    return v;
}

}  // namespace

int ps_log_bytes(const char* bytes, size_t length) {
    if (g_log_target) g_log_target->append(bytes, length);
    else std::fwrite(bytes, 1, length, stdout);
    return static_cast<int>(length);
}

int ps_log(const char* format, ...) {
    char small[256];
    va_list ap;
    va_start(ap, format);
    va_list again;
    // The first vsnprintf uses up ap, so a second pass over the arguments needs its own copy.
    va_copy(again, ap);
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(again);
        return 0;
    }
    // n leaves out the closing null, so 255 characters still fit in small and 256 go to the larger
    // buffer.
    if (size_t(n) < sizeof small) {
        va_end(again);
        return ps_log_bytes(small, size_t(n));
    }
    std::string big(size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    return ps_log_bytes(big.data(), size_t(n));
}

void ps_log_redirect(std::string* target) { g_log_target = target; }
std::string* ps_log_target() { return g_log_target; }

void ps_set_error_text(const char* text) {
    g_error_pending = true;
    std::strncpy(g_error_text, text, sizeof g_error_text - 1);
    // strncpy writes no null when the text fills the space, so a longer text is cut to 255
    // characters and closed here.
    g_error_text[sizeof g_error_text - 1] = 0;
}

// The pointer leads into the shared buffer, so a caller must copy the text if it needs it beyond
// the next run.
const char* ps_error_code() { return g_error_pending ? g_error_text : nullptr; }
void ps_clear_error_text() {
    g_error_pending = false;
    g_error_text[0] = 0;
}

PSInterpreter& PSInterpreter::instance() {
    static PSInterpreter interpreter;
    return interpreter;
}

PSInterpreter::PSInterpreter() {
    std::printf("Starting QORScript server v%s ", kVersion);
    ps_vm();
    ps_dstack.count = 0;
    // These two must stay in slots 0 and 1: run cuts the stack back to a count of 2 and relies on
    // finding them there.
    ps_dstack.slots[ps_dstack.count++] = ps_systemdict();
    ps_dstack.slots[ps_dstack.count++] = ps_userdict();
    ps_font_directory();
    for (const Family& f : kFamilies) {
        if (f.registration()) {
            std::fputs(".", stdout);
        } else {
            std::fputs("\nfailed", stdout);
            all_registered_ = false;
        }
    }
    // The start-up dictionaries are known by name to every program.
    PSDict* sys = ps_systemdict().v.d;
    sys->put(ps_literal_name("systemdict"), ps_systemdict());
    sys->put(ps_literal_name("userdict"), ps_userdict());
    sys->put(ps_literal_name("FontDirectory"), ps_font_directory());
    if (all_registered_) std::fputs(" ok.\n\n", stdout);
    std::fflush(stdout);
    // This runs while the static in instance() is still being built, so nothing reached from the
    // prologue may call instance().
    if (all_registered_) load_prologue();
}

// A PSInit in the user's preferences folder wins over the one in the data directory. With neither,
// the user is alerted and an error text is left pending.
void PSInterpreter::load_prologue() {
    QORString prefs = user_prefs_dir();
    QORString path = prefs;
    path.add_path_component("PSInit");
    if (!file_exists(path)) {
        path = QORString(data_directory());
        path.add_path_component("PSInit");
    }
    if (file_exists(path)) {
        std::printf("Taking QPS prologue from %s\n", path.c_str());
        std::fflush(stdout);
        run_file(path.c_str(), true);
        return;
    }
    alert3(QORMessage("ps/InitFileMissing", prefs.c_str(), data_directory()), QORMessage("base/Alert"),
           QORMessage("base/Abort"));
    ps_set_error_text("No PostScript init file found");
}

const char* PSInterpreter::run_file(const char* path, bool prologue) { return run(true, path, prologue); }
const char* PSInterpreter::run_text(const std::string& program) { return run(false, program, false); }

const char* PSInterpreter::run(bool from_file, const std::string& what, bool prologue) {
    ps_clear_error_text();
    ps_reset_execution();
    ps_ostack.count = 0;
    ps_dstack.count = 2;
    // The prologue is not enclosed in a save, since its definitions have to last for later runs;
    // -1 marks that there is nothing to restore.
    const int saved = prologue ? -1 : ps_vm().save();
    // The file being run may be read whatever else the policy allows.
    std::vector<std::string>& readable = ps_file_policy().readable;
    // Taken off again at the end of the function, so an early return added in between would leave
    // the path readable.
    if (from_file) readable.push_back(what);
    // The run is built from objects, not from source text with the path pasted in.
    PSObject program;
    // For the path /a/b.ps the body becomes: initgraphics (/a/b.ps) (r) file cvx exec. That is six
    // objects, or five if initgraphics is not an operator.
    if (from_file && what.size() <= 65535) {
        PSObject body[6];
        int n = 0;
        const PSObject init = system_value("initgraphics");
        if (init.type == PS_OPERATOR) body[n++] = init;
        PSObject path = ps_new_string(static_cast<int>(what.size()));
        PSObject access = ps_new_string(1);
        if (path.type == PS_STRING && access.type == PS_STRING) {
            std::memcpy(path.v.s, what.data(), what.size());
            access.v.s[0] = 'r';
            body[n++] = path;
            body[n++] = access;
            body[n++] = system_value("file");
            body[n++] = system_value("cvx");
            body[n++] = system_value("exec");
            program = ps_new_array(n);
            if (program.type == PS_ARRAY) {
                std::memcpy(static_cast<void*>(program.v.a), body, sizeof(PSObject) * size_t(n));
                // An array that is not literal is a procedure, so it is executed instead of being
                // pushed as data.
                program.literal = 0;
            }
        }
    } else if (!from_file) {
        auto* copy = static_cast<uint8_t*>(ps_vm().allocate(what.size()));
        // Empty text is allowed to have no copy; for any other text a null copy means the memory
        // ran out.
        PSStringStream* s = copy || what.empty() ? ps_string_stream(copy, what.size()) : nullptr;
        if (s) {
            if (!what.empty()) std::memcpy(copy, what.data(), what.size());
            program = ps_file_object(s, true);
        }
    }
    if (program.type == PS_NULL) {
        ps_set_error_text("%%[ Error: VMerror; OffendingCommand: run ]%%\n");
    } else {
        // Paths and graphics states grow in native memory: running out ends the run.
        try {
            // handleerror is run only after a stop, and not when the budget is spent.
            if (ps_execute_stopped(program) == 1 && !ps_budget_spent()) ps_execute(ps_name_cstr("handleerror"), false);
        } catch (const std::bad_alloc&) {
            ps_set_error_text("%%[ Error: VMerror; OffendingCommand: run ]%%\n");
        }
    }
    // The stacks are emptied before the restore, so that they hold nothing made since the save.
    ps_reset_execution();
    ps_ostack.count = 0;
    ps_dstack.count = 2;
    if (saved >= 0) ps_vm().restore(saved);
    if (from_file) readable.pop_back();
    return ps_error_code();
}

// The interpreter is fetched before the redirection, so on first use its start-up output stays out
// of the result. The old target is put back afterwards, which lets captures nest; an error text is
// added at the end.
std::string ps_run_captured(const std::string& program, bool is_file) {
    PSInterpreter& in = PSInterpreter::instance();
    std::string out;
    std::string* old = ps_log_target();
    ps_log_redirect(&out);
    const char* error = is_file ? in.run_file(program.c_str(), false) : in.run_text(program);
    ps_log_redirect(old);
    if (error) out += error;
    return out;
}
