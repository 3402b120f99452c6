// Asks the user for a file that a scene or level names but that has gone:
// a file requester in the missing file's folder, then whether to look for
// the other lost files where this one was found, or, when cancelled, whether
// to give up the missing file's folder.
#pragma once
#include "FileReplacementResolver.h"
#include "LostFileCheck.h"

class LostFileReplacer : public LostFileCheck {
public:
    // The path chosen, or "" when the user cancelled.
    QORString ask_user(const QORString& path, const QORString& prompt) override;
};

// The replacer behind the levels' lost-file questions: earlier answers find
// or give up later files before the user is asked again.
class LostFileReplacementResolver : public FileReplacementResolver {
public:
    QORString replacement_for(const QORString& missing, const QORString& title, bool* cancelled) override;
    LostFileReplacer& replacer() { return replacer_; }

private:
    LostFileReplacer replacer_;
};

// Installs a LostFileReplacementResolver as the program's resolver.
void install_lost_file_replacer();
