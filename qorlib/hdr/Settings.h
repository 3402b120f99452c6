// Tunable settings looked up by task and key: the running task's own entry
// ("Kaldra.Key") first, then the entry for every task ("*.Key"), with typed
// readers that fall back to the caller's default. The table is created on the
// first lookup from the settings file in the preferences folder (when there is
// one); tests and start-up code may also set entries directly.
#pragma once
#include "QORColour.h"
#include "QORString.h"

// The task part of settings keys; null until the application sets it.
void set_task_name(const QORString& name);
QORString task_name();

// The stored value of task + "." + key, else of "*." + key; null when neither
// is present. The pointer stays valid until that entry is set anew, removed or
// the table reset.
const QORString* defaults_lookup(const QORString& key);

// Decimal integer as atoi reads it (0 for text that is not a number), clamped
// to the int range; the "C" form whatever the process locale.
int defaults_int(const QORString& key, int default_value);
// Real as atof reads it, in the "C" form whatever the process locale.
double defaults_double(const QORString& key, double default_value);
QORString defaults_string(const QORString& key, const QORString& default_value);
// The first character decides: 0 F N f n false, 1 T Y t y true, anything else
// (an empty value too) the default.
bool defaults_bool(const QORString& key, bool default_value);
// "grey", "grey,alpha", "r,g,b" or "r,g,b,a", each clamped to 0..1; a value
// that does not begin with a number gives the default, an empty one opaque black.
QORColour defaults_colour(const QORString& key, const QORColour& default_value);

// ---- filling the table ----

// "Settings.cfg" in the preferences folder; "" when no home folder is known.
QORString defaults_file_path();

// Reads settings lines into the table (later lines replace earlier entries).
// Each line is "Task.Key = value" (Task is a task name or "*"), a "#" comment
// or blank. Bad lines are reported on the error stream with the file name and
// line number, and skipped. Returns the number of bad lines, or -1 (reported)
// when the file exists but cannot be read; a missing file is not an error.
int defaults_read_file(const QORString& path);

// Sets or removes one entry under its full key ("Kaldra.Key" or "*.Key").
// Creates the table (reading the settings file) first when needed.
void defaults_set_entry(const QORString& entry_key, const QORString& value);
bool defaults_remove_entry(const QORString& entry_key);

// Forgets the table: the next lookup creates it anew and reads the settings
// file again. For tests; invalidates every pointer defaults_lookup returned.
void defaults_reset();

// Sets one entry for its lifetime and then puts back what was there before
// (the old value, or no entry). For tests of code that reads settings.
class ScopedDefault {
public:
    ScopedDefault(const QORString& entry_key, const QORString& value);
    ~ScopedDefault();
    ScopedDefault(const ScopedDefault&) = delete;
    ScopedDefault& operator=(const ScopedDefault&) = delete;

private:
    QORString key_;
    QORString old_value_;
    bool had_value_ = false;
};
