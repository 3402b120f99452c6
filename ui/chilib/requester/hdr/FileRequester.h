// Every file choice of the program: the accepted types as a set of
// extensions, the folder last used remembered for each set, and Qt's file
// dialog behind it. A SaveFileRequester chooses a name to write; a
// FileRequester chooses existing files, one or several.
#pragma once
#include <memory>
#include <vector>

#include "QORString.h"
#include "QORStringSet.h"

class QORFileDialog;
class QORStringSetToString;

class SaveFileRequester {
public:
    explicit SaveFileRequester(const QORString& title = QORString());
    virtual ~SaveFileRequester();
    SaveFileRequester(const SaveFileRequester&) = delete;
    SaveFileRequester& operator=(const SaveFileRequester&) = delete;

    void set_title(const QORString& title);
    // Where the dialog opens, in place of the folder remembered for the types.
    void set_initial_folder(const QORString& folder);
    void set_file_type(const QORString& extension);
    void set_file_types(const QORStringSet& types);
    const QORStringSet& file_types() const { return types_; }

    // Runs the dialog in folder (else the given or remembered one) with name
    // filled in; on OK remembers the folder for the types and as the default.
    bool run_single(const char* folder, const char* name);
    bool run_with_types(const char* folder, const char* name, const QORStringSet& types);
    bool run_with_type_list(const char* folder, const char* name, const char* const* types);
    bool choose_types(const QORStringSet& types);
    bool choose_type_list(const char* const* types);

    // The first chosen path, "" when none.
    QORString first_selected_path() const;
    int selection_count() const;
    QORFileDialog& dialog() const { return *dialog_; }

protected:
    SaveFileRequester(const QORString& title, bool open_dialog);

private:
    QORStringSet types_;
    bool folder_given_ = false;
    QORString folder_;
    std::unique_ptr<QORFileDialog> dialog_;
};

class FileRequester : public SaveFileRequester {
public:
    explicit FileRequester(const QORString& title = QORString());
    ~FileRequester() override;

    void set_multiple(bool on);
    // Takes the next chosen path in ascending order into current_path;
    // false when all were taken.
    bool next_path();
    const QORString& current_path() const { return current_; }
    // Every chosen path once, or null when cancelled or nothing was chosen.
    std::unique_ptr<QORStringSet> selected_paths(const QORStringSet& types, bool multiple);

private:
    bool sorted_built_ = false;
    std::vector<QORString> sorted_;
    std::size_t next_ = 0;
    QORString current_;
};

// The extension-to-folder memory the requesters use: the one installed, else
// the application's; null when there is neither.
QORStringSetToString* requester_folder_memory();
void set_requester_folder_memory(QORStringSetToString* memory);  // null: the application's
