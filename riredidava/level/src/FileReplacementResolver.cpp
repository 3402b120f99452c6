/*
 * Keeps one replaceable resolver for the process, with a built-in fallback that answers every
 * question with an empty path and a cancel.
 */
#include "FileReplacementResolver.h"

namespace {
FileReplacementResolver& default_resolver() {
    static FileReplacementResolver* r = new FileReplacementResolver;
    return *r;
}
FileReplacementResolver*& installed() {
    static FileReplacementResolver* r = nullptr;
    return r;
}
}  // namespace

FileReplacementResolver::~FileReplacementResolver() = default;

QORString FileReplacementResolver::replacement_for(const QORString&, const QORString&, bool* cancelled) {
    if (cancelled) *cancelled = true;
    return QORString("");
}

FileReplacementResolver* current_file_replacement_resolver() {
    return installed() ? installed() : &default_resolver();
}

// Takes ownership: the old resolver is deleted, and null brings the default back. Installing the
// current one again must do nothing, or it would be deleted and still kept.
void install_file_replacement_resolver(FileReplacementResolver* resolver) {
    FileReplacementResolver*& slot = installed();
    if (slot == resolver) return;
    delete slot;
    slot = resolver;
}
