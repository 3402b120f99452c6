/*
 * Runs Qt's file dialog but decides for itself when a choice is good enough to close it. Names
 * confirmed with OK arrive in accept, folders the user moves into arrive in folder_entered, and
 * both go through check_paths, which warns, asks or changes folder. Only a passed check fills
 * result_ and closes the dialog. The flag entering_ marks folder changes made by the code itself,
 * so that they are not taken for the user's.
 */
#include "QORFileDialog.h"

#include <QFileInfo>
#include <QLineEdit>

#include "AlertHandler.h"
#include "FileNameCheck.h"
#include "QORMessage.h"

namespace {

QORString qor(const QString& s) { return QORString(s.toUtf8().constData()); }

// Wraps text that is put together here, such as a warning with a path in it, since the alert
// functions take messages.
QORMessage plain(const QString& text) {
    QORMessage m(nullptr);
    m.text = qor(text);
    return m;
}

void warn(const QString& text, const QString& caption) { alert2(plain(text), plain(caption)); }

}  // namespace

QORFileDialog::QORFileDialog(bool open_dialog, QWidget* parent) : QFileDialog(parent), open_(open_dialog) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog asks itself, with the program's words.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(open_dialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open_dialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QObject::connect(this, &QFileDialog::directoryEntered, this, [this](const QString& f) { folder_entered(f); });
}

void QORFileDialog::set_file_types(const QORStringSet& types) {
    types_ = types;
    const QStringList filters = file_type_name_filters(types_);
    if (!filters.isEmpty()) setNameFilters(filters);
}

void QORFileDialog::set_multiple(bool on) {
    // A save dialog ignores this and stays in AnyFile mode, where one name that need not exist is
    // chosen.
    if (open_) setFileMode(on ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

void QORFileDialog::start_in(const QString& folder) {
    start_folder_ = folder;
    current_folder_ = folder;
    if (!folder.isEmpty()) setDirectory(folder);
}

int QORFileDialog::exec() {
    result_.clear();
    // Notes the folder the dialog opens in, so that folder_entered does not treat it as a move.
    // Clearing result_ above keeps an earlier run's paths from showing after this one.
    current_folder_ = start_folder_.isEmpty() ? directory().absolutePath() : start_folder_;
    const int r = file_dialog_runner().run(*this);
    if (r != QDialog::Accepted) {
        result_.clear();
        current_folder_.clear();
    }
    return r;
}

void QORFileDialog::folder_entered(const QString& folder) {
    // Skips moves made by this class and repeated reports of the folder already noted.
    if (entering_ || folder == current_folder_) return;
    current_folder_ = folder;
    if (!has_accepted_extension(qor(folder), types_)) return;
    // A scene is a folder: choosing it chooses the document, checked as a
    // typed name is (a save dialog asks before it replaces the scene).
    const QString parent = QFileInfo(folder).absolutePath();
    if (!check_paths({folder})) {
        // Refused: back to the folder that shows it.
        entering_ = true;
        setDirectory(parent);
        entering_ = false;
        current_folder_ = parent;
        return;
    }
    result_ = {folder};
    current_folder_ = parent;
    // Calls the base directly: the folder has been checked, and going through this class's accept
    // would check the dialog's selection and could ask a second time.
    QDialog::accept();
}

bool QORFileDialog::check_paths(const QStringList& paths) {
    // The first refused path ends the loop and refuses the whole selection, so the user sees one
    // warning and the dialog stays open.
    for (const QString& path : paths) {
        switch (check_chosen_name(qor(path), types_, open_)) {
        case NameVerdict::kAccept: break;
        case NameVerdict::kInvalidName: warn(path + "\nInvalid Filename", "Invalid file"); return false;
        case NameVerdict::kNotFound: warn(path + "\nFile not found", "Invalid File"); return false;
        case NameVerdict::kAskReplace:
            // Only 1, the Yes button, lets the path through.
            if (alert_choice3(plain(path + " already exists.\nDo you want to replace it?"), plain(windowTitle()),
                              QORMessage("base/Yes"), QORMessage("base/No")) != 1)
                return false;
            break;
        case NameVerdict::kWrongType: warn(path + "\nIncorrect file type", "Cannot Open"); return false;
        case NameVerdict::kEnterFolder:
            // A typed folder opens instead of closing the dialog.
            entering_ = true;
            setDirectory(path);
            current_folder_ = QFileInfo(path).absoluteFilePath();
            selectFile(QString());
            entering_ = false;
            return false;
        }
    }
    return true;
}

void QORFileDialog::accept() {
    // Ignores an OK that arrives while the code is changing the folder.
    if (entering_) return;
    // The extension is added before the check, so that typing "movie" for avi files asks about an
    // existing "movie.avi".
    const QStringList chosen = with_default_extension(selectedFiles(), types_);
    if (chosen.isEmpty() || !check_paths(chosen)) return;
    result_ = chosen;
    current_folder_ = QFileInfo(chosen.front()).absolutePath();
    // QDialog's accept is called past QFileDialog's, as the names have had their checks above.
    QDialog::accept();
}

namespace {

class ExecRunner : public FileDialogRunner {
public:
    // The qualified call is essential: a plain exec() would reach QORFileDialog::exec, which calls
    // the runner again without end.
    int run(QORFileDialog& d) override { return d.QFileDialog::exec(); }
};

FileDialogRunner* installed_runner = nullptr;

}  // namespace

FileDialogRunner& file_dialog_runner() {
    static ExecRunner exec_runner;
    return installed_runner ? *installed_runner : exec_runner;
}

void set_file_dialog_runner(FileDialogRunner* runner) { installed_runner = runner; }
