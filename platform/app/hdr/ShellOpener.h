// Opening a document or a web address in the program the desktop associates
// with it. Only a local file or a checked URL is handed over; no text is ever
// run as a command.
#pragma once
#include <string>

class QUrl;

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // False when the target is refused or the desktop could not open it.
    virtual bool open(const std::string& path_or_url) = 0;
};

// The URL handed to the desktop: a "file:" URL naming a local file, an http,
// https or mailto URL that parses strictly, or a local path made into a file
// URL; an invalid URL for anything else (other schemes, empty text).
QUrl url_for_shell(const std::string& path_or_url);

// QDesktopServices::openUrl of url_for_shell, unless a test installs another.
ShellOpener& shell_opener();
void set_shell_opener(ShellOpener* opener);  // null puts the desktop one back
