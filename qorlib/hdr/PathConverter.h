// Path conversion between the local form (opens a file on this machine), the
// universal form ("\\host\share\rest", names it from any machine of the studio
// network) and the foreign form (slash-separated paths of older material), through
// one process-wide converter; the "Network.cfg" prefix table of the data folder;
// and helpers that take Windows paths apart by "\" only.
//
// On this platform the local form is an absolute POSIX path. A local path is its
// own universal form unless a "Network.cfg" row maps it; a universal path becomes
// local only through a row (or, for the "\\unconverted\..." form that marks a
// foreign absolute path, by giving the slash path back). Nothing here touches the
// network, and drive-letter paths are kept as text.
#pragma once
#include "QORString.h"

class PathConverter {
public:
    virtual ~PathConverter();
    virtual bool is_universal(const QORString& path) const = 0;
    // Whether the path names something other machines can reach.
    virtual bool is_reachable(const QORString& path) const = 0;
    virtual QORString to_universal(const QORString& path, bool alerts) const = 0;
    virtual QORString to_local(const QORString& path) const = 0;
    // A universal, local or relative ("." first) form of a foreign path.
    virtual QORString from_foreign(const QORString& path) const = 0;
    virtual QORString name() const = 0;
};

class DefaultPathConverter : public PathConverter {
public:
    bool is_universal(const QORString& path) const override;
    bool is_reachable(const QORString& path) const override;
    QORString to_universal(const QORString& path, bool alerts) const override;
    QORString to_local(const QORString& path) const override;
    QORString from_foreign(const QORString& path) const override;
    QORString name() const override;  // "QOR Default"
};

// Installs converter when it is not null (it is never deleted). Then, when none is
// installed, a site converter plug-in ("path_conv", looked up only among the
// configured plug-ins) may install its own; failing that a DefaultPathConverter is.
void install_path_converter(PathConverter* converter);
// The installed converter, or null before the first conversion or installation.
PathConverter* installed_path_converter();
// The installed converter, installing one first when none is.
PathConverter& path_converter();

bool path_is_universal(const QORString& path);
QORString path_to_universal(const QORString& path, bool alerts);
QORString path_to_local(const QORString& path);
QORString path_from_foreign(const QORString& path);
QORString path_converter_name();

// Universal paths, absolute POSIX paths and drive paths ("X:\" or "X:/").
bool path_is_absolute(const QORString& path);

// Lower-cases the text before the first "\" found from the third character on
// (a universal path's "\\" and machine name); when none follows, only the first
// character. Paths shorter than two characters are left alone.
void normalise(QORString& path);
// normalise for universal paths; any other path is returned as it is (a local
// POSIX path is case-sensitive and must keep its form).
QORString normalised_universal(const QORString& path);

// The confirmation shown when a foreign path cannot be converted (off at start).
void set_foreign_path_prompt(bool on);
bool foreign_path_prompt();

// ---- the replacement table ("Network.cfg" in the data folder) ----

// One row of the table.
struct NetworkReplacement {
    QORString pattern;
    QORString replacement;
};

// Rewrites the path by the first row whose pattern matches a proper prefix of it:
// the replacement followed by the rest of the path; the path itself when no row
// matches. A "*" in a pattern matches a run of characters up to the next "/" or
// "\", or up to the next character equal to the one after the "*".
QORString replace_network_path(const QORString& path);
// Where the rest of path begins when pattern matches a proper prefix of it; -1 when
// it does not match.
int match_network_pattern(const QORString& pattern, const QORString& path);
// The first row, in table order, whose replacement accept takes (every row when
// accept is null) and whose pattern (normalised when universal) matches a proper
// prefix of path; rest is where the rest of the path begins. False when none.
bool find_network_row(const QORString& path, bool (*accept)(const QORString& replacement), NetworkReplacement& row,
                      int& rest);
// The rows, read on first use.
int network_replacement_count();
NetworkReplacement network_replacement(int index);
// Forgets the table; the next use reads it from table_path (from the data folder's
// "Network.cfg" when null). For tests and tools; not while conversions run.
void set_network_table_file(const QORString& table_path);

// ---- Windows path helpers: only "\" separates ----

// Scanning back from the end to the first "." or "\": cuts at a "." and appends ext.
void win_replace_extension(QORString& path, const QORString& ext);
// From the last "." when no "\" follows it, the dot included; else null.
QORString win_extension(const QORString& path);
// The part before the last "\"; "\" when that is the first character; null when none.
QORString win_dir_name(const QORString& path);
QORString win_join(const QORString& a, const QORString& b);
// The part after the last "\" (the whole path when none), without its extension
// unless keep_extension; null for a null path.
QORString win_leaf_name(const QORString& path, bool keep_extension);
