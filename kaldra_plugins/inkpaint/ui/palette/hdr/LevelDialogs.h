// The level dialogs of the ink-and-paint levels in the program: the level
// request that asks for new or existing level folders and hands them out one
// a call, and the hooks through which the level nodes reach it, with the
// interactive missing-file handler while levels are chosen.
#pragma once
#include <memory>
#include <vector>

#include "LevelDialogHooks.h"
#include "QORString.h"

class FileLocator;
class QORFileReference;

// What finds the files a loading level names but that are missing.
using MissingFileHandler = FileLocator;

// What asks for level folders; tests install a scripted one. Empty paths or
// null answers mean cancelled.
class LevelFolderChooser {
public:
    virtual ~LevelFolderChooser() = default;
    // A multiple-selection requester titled "Import Levels" for the kind "lvl".
    virtual std::vector<QORString> choose_levels();
    // A requester titled "New Level" for the kind "lvl".
    virtual QORString choose_new_level();
    // The level name, captioned "kalinkpaint/SetLevelName"; null when cancelled.
    virtual std::unique_ptr<QORString> ask_level_name(const QORString& proposal);
};
void set_level_folder_chooser(LevelFolderChooser* chooser);  // null: the requesters

class LevelRequest {
public:
    // The chosen paths replace the list; whether any was chosen.
    bool import_levels();
    // One new level folder that does not exist yet, with its "Name" stored.
    bool new_level();
    // A copy of the next path; more tells whether paths remain after it.
    QORString next_path(bool* more = nullptr);
    int remaining() const { return static_cast<int>(paths_.size()) - next_; }

private:
    std::vector<QORString> paths_;
    int next_ = 0;
    // The references through which new levels were named: their side data
    // lives as long as they do.
    std::vector<std::unique_ptr<QORFileReference>> named_;
};

class ProgramLevelDialogs : public LevelDialogHooks {
public:
    ~ProgramLevelDialogs() override;
    void begin() override;
    void end() override;
    bool choose_level(QORFileReference*& folder, QORString& path, bool& more, int mode) override;
    // Makes keys of the column from names taken in the naming window: each
    // name that is a frame number keys that frame, in one undo step.
    bool set_up_key_naming(DopingSubColumn& column, DrawingList& drawings, bool ask) override;

    static ProgramLevelDialogs& instance();
    bool handler_current() const { return handler_current_; }
    LevelRequest& request() { return request_; }

private:
    MissingFileHandler* handler_ = nullptr;  // owned by the locator switch while current
    bool handler_current_ = false;
    LevelRequest request_;
    bool more_to_come_ = false;
};
