/*
 * Runs a QORFileDialog for callers that want paths, and remembers per set of types the folder of
 * the last choice. The run and choose variants end in run_single, which picks the starting folder,
 * runs the dialog and, after OK, updates the folder memory. The results stay in the dialog, where
 * first_selected_path, selection_count and next_path read them. The folder memory is shared by the
 * requesters: an installed one, or else the application's.
 */
#include "FileRequester.h"

#include <algorithm>

#include "QORApp_PBC.h"
#include "QORFileDialog.h"

namespace {

QORStringSetToString* installed_memory = nullptr;

QString qs(const QORString& s) { return QString::fromUtf8(s.c_str() ? s.c_str() : ""); }
QORString qor(const QString& s) { return QORString(s.toUtf8().constData()); }

}  // namespace

QORStringSetToString* requester_folder_memory() {
    // An installed memory comes before the application's. The result is null when there is
    // neither, and run_single then opens and closes without remembering.
    if (installed_memory) return installed_memory;
    QORApp_PBC* app = QORApp_PBC::instance();
    return app ? app->exts_mapping() : nullptr;
}

void set_requester_folder_memory(QORStringSetToString* memory) { installed_memory = memory; }

SaveFileRequester::SaveFileRequester(const QORString& title) : SaveFileRequester(title, false) {}

SaveFileRequester::SaveFileRequester(const QORString& title, bool open_dialog)
    : dialog_(std::make_unique<QORFileDialog>(open_dialog)) {
    if (!title.is_empty()) set_title(title);
}

SaveFileRequester::~SaveFileRequester() = default;

void SaveFileRequester::set_title(const QORString& title) { dialog_->setWindowTitle(qs(title)); }

void SaveFileRequester::set_initial_folder(const QORString& folder) {
    folder_ = folder;
    // Kept apart from the folder's text, so that an empty folder given on purpose still takes
    // precedence over the memory.
    folder_given_ = true;
}

void SaveFileRequester::set_file_type(const QORString& extension) { set_file_types(QORStringSet(extension.c_str())); }

void SaveFileRequester::set_file_types(const QORStringSet& types) {
    // This copy is also the key under which run_single looks up and stores the folder.
    types_ = types;
    dialog_->set_file_types(types_);
}

bool SaveFileRequester::run_single(const char* folder, const char* name) {
    QORStringSetToString* memory = requester_folder_memory();
    // The argument wins over set_initial_folder, which wins over the memory. With none of them
    // start stays empty, and start_in then leaves the dialog's directory alone.
    QORString start;
    if (folder)
        start = folder;
    else if (folder_given_)
        start = folder_;
    else if (memory)
        start = memory->lookup(types_);
    dialog_->start_in(qs(start));
    // Follows start_in, because a name without a folder is meant in the folder the dialog has just
    // been given.
    if (name) dialog_->selectFile(QString::fromUtf8(name));
    if (dialog_->exec() != QDialog::Accepted) return false;
    // A cancelled run has already returned, so it changes no remembered folder. The choice is
    // stored twice: for this set of types, and as the fallback for sets without a folder of their
    // own.
    if (memory) {
        const QORString chosen_in = qor(dialog_->current_folder());
        memory->set(types_, chosen_in);
        memory->set_fallback(chosen_in);
    }
    return true;
}

bool SaveFileRequester::run_with_types(const char* folder, const char* name, const QORStringSet& types) {
    set_file_types(types);
    return run_single(folder, name);
}

bool SaveFileRequester::run_with_type_list(const char* folder, const char* name, const char* const* types) {
    return run_with_types(folder, name, QORStringSet(types));
}

bool SaveFileRequester::choose_types(const QORStringSet& types) { return run_with_types(nullptr, nullptr, types); }

bool SaveFileRequester::choose_type_list(const char* const* types) { return choose_types(QORStringSet(types)); }

QORString SaveFileRequester::first_selected_path() const {
    const QStringList& paths = dialog_->result_paths();
    return paths.isEmpty() ? QORString("") : qor(paths.front());
}

int SaveFileRequester::selection_count() const { return static_cast<int>(dialog_->result_paths().size()); }

FileRequester::FileRequester(const QORString& title) : SaveFileRequester(title, true) { set_multiple(false); }

FileRequester::~FileRequester() = default;

void FileRequester::set_multiple(bool on) { dialog().set_multiple(on); }

bool FileRequester::next_path() {
    // The first call copies and sorts the dialog's paths, and later calls walk that copy. After
    // the last path the copy is emptied but sorted_built_ stays set, so further calls keep
    // returning false until selected_paths resets it.
    if (!sorted_built_) {
        sorted_built_ = true;
        for (const QString& p : dialog().result_paths()) sorted_.push_back(qor(p));
        std::sort(sorted_.begin(), sorted_.end(),
                  [](const QORString& a, const QORString& b) { return compare_strings(a, b) < 0; });
        next_ = 0;
    }
    if (next_ >= sorted_.size()) {
        sorted_.clear();
        next_ = 0;
        return false;
    }
    current_ = sorted_[next_++];
    return true;
}

std::unique_ptr<QORStringSet> FileRequester::selected_paths(const QORStringSet& types, bool multiple) {
    set_multiple(multiple);
    // Cancel gives null rather than an empty set, so a set that is returned holds at least one
    // path.
    if (!choose_types(types) || selection_count() == 0) return nullptr;
    auto out = std::make_unique<QORStringSet>();
    // Drops the list of an earlier run, so that next_path builds it again from this run's result.
    sorted_built_ = false;
    sorted_.clear();
    while (next_path()) out->add_unique(current_.c_str());
    return out;
}
