// The process-wide controller of the current scene folder: enters or creates the
// folder, opens and closes its section files, reports the first failure of a run
// of file operations once, and holds the modification policy of model objects.
#pragma once
#include "QORObject.h"
#include "QORString.h"

class QORIStream;
class QORMessage;

class XSheetStoreController : public QORObject {
public:
    // Mode bits of the modification policy.
    static constexpr int kEverythingModified = 2;
    static constexpr int kLoading = 4;
    static constexpr int kTrackChanges = 8;

    // The one controller, built on first call. User-interface thread only.
    static XSheetStoreController& instance();

    // file_mode 0 opens an existing folder, 1 creates a missing one. The
    // conversion flag is passed on to the path conversion.
    bool enter_folder(const QORString& path, int file_mode, int conversion_flag);
    bool create_folder(const QORString& path);
    void set_root_path(const QORString& path);
    void reset_path();
    const QORString& root_path() const { return root_path_; }
    const QORString& current_path() const { return current_path_; }
    const QORString& relative_path() const { return relative_path_; }

    bool folder_exists(const QORString& path) const;
    bool file_exists(const QORString& path) const;

    // The stream belongs to the caller until close_section, which deletes it.
    QORIStream* open_section(const QORString& name);
    bool close_section(QORIStream* stream);

    // Shows the alert of a failed file operation (only the first of a run) and
    // enters the failed state.
    void report_failure(const QORMessage& message);
    bool is_failed() const { return failed_; }
    // True when the state changed.
    bool set_failed();
    bool clear_failed();

    int mode() const { return mode_; }
    void set_mode(int mode) { mode_ = mode; }

    // Modification policy.
    bool is_tracking_changes() const { return (mode_ & kTrackChanges) != 0; }
    bool is_modified(int flags) const { return (flags & 1) != 0 || (mode_ & kEverythingModified) != 0; }
    int cleared_modified(int flags) const {
        return ((flags & 1) != 0 && is_tracking_changes()) ? (flags & ~1) : flags;
    }
    // Flags with bit 0 set, when changes are tracked; unchanged otherwise.
    int marked_modified(int flags) const { return is_tracking_changes() ? (flags | 1) : flags; }

private:
    XSheetStoreController();

    QORString root_path_;
    QORString current_path_;
    QORString relative_path_;
    int mode_ = kTrackChanges;
    bool failed_ = false;
};
