// The program's file dialog: Qt's own (never the desktop's), with the
// program's checks of the chosen names and its own overwrite question,
// folders with an accepted extension (scenes) chosen as documents, a typed
// folder entered, and the default extension added.
#pragma once
#include <QFileDialog>

#include "QORStringSet.h"

class QORFileDialog : public QFileDialog {
public:
    // An open dialog needs existing files; a save dialog asks before it
    // replaces one.
    explicit QORFileDialog(bool open_dialog, QWidget* parent = nullptr);

    void set_file_types(const QORStringSet& types);
    const QORStringSet& file_types() const { return types_; }
    bool is_open_dialog() const { return open_; }
    void set_multiple(bool on);

    // The dialog's result after OK: the chosen paths (or the chosen
    // document folder); empty after Cancel.
    const QStringList& result_paths() const { return result_; }
    // The folder the choice was made in ("" after Cancel).
    const QString& current_folder() const { return current_folder_; }
    // Where the dialog opens; also the folder it is in before any change.
    void start_in(const QString& folder);

    // Checks every chosen name; closes only when all pass.
    void accept() override;
    // The dialog moved to folder: a folder with an accepted extension is
    // taken as the chosen document.
    void folder_entered(const QString& folder);

    int exec() override;

private:
    bool check_paths(const QStringList& paths);
    QORStringSet types_;
    bool open_;
    bool entering_ = false;
    QString current_folder_;
    QString start_folder_;
    QStringList result_;
};

// Runs the file dialogs modally; tests install a script in place of a person.
class FileDialogRunner {
public:
    virtual ~FileDialogRunner() = default;
    // QDialog::Accepted or Rejected.
    virtual int run(QORFileDialog& dialog) = 0;
};
FileDialogRunner& file_dialog_runner();
void set_file_dialog_runner(FileDialogRunner* runner);  // null: exec again
