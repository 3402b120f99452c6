#include "LevelDialogs.h"

#include <cctype>

#include "AlertHandler.h"
#include "ColourModelUpdate.h"
#include "FileRequester.h"
#include "FileUtils.h"
#include "LostFileReplacer.h"
#include "QORApp_PBC.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "StringPrompt.h"

namespace {

LevelFolderChooser*& chooser_slot() {
    static LevelFolderChooser* chooser = nullptr;
    return chooser;
}

LevelFolderChooser& chooser() {
    static LevelFolderChooser requesters;
    return chooser_slot() != nullptr ? *chooser_slot() : requesters;
}

const char* const kLevelKinds[] = {"lvl", nullptr};

// The last component of a path, either separator.
QORString last_component(const QORString& path) {
    const std::string s = path.c_str() != nullptr ? path.c_str() : "";
    std::size_t end = s.size();
    while (end > 0 && (s[end - 1] == '/' || s[end - 1] == '\\')) --end;
    const std::size_t start = s.find_last_of("/\\", end == 0 ? 0 : end - 1);
    return QORString(s.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1)).c_str());
}

}  // namespace

void set_level_folder_chooser(LevelFolderChooser* c) { chooser_slot() = c; }

std::vector<QORString> LevelFolderChooser::choose_levels() {
    std::vector<QORString> paths;
    FileRequester requester(QORString("Import Levels"));
    requester.set_multiple(true);
    if (!requester.choose_type_list(kLevelKinds)) return paths;
    while (requester.next_path()) paths.push_back(requester.current_path());
    return paths;
}

QORString LevelFolderChooser::choose_new_level() {
    SaveFileRequester requester(QORString("New Level"));
    if (!requester.choose_type_list(kLevelKinds)) return QORString("");
    return requester.first_selected_path();
}

std::unique_ptr<QORString> LevelFolderChooser::ask_level_name(const QORString& proposal) {
    StringPrompt prompt;
    prompt.set_title(QORMessage("kalinkpaint/SetLevelName").text);
    prompt.set_prompt(QORMessage("kalinkpaint/LevelName").text);
    prompt.set_text(proposal);
    if (!prompt.run()) return nullptr;
    return std::make_unique<QORString>(prompt.text());
}

// ---- LevelRequest ---------------------------------------------------------------

bool LevelRequest::import_levels() {
    paths_ = chooser().choose_levels();
    next_ = 0;
    return !paths_.empty();
}

bool LevelRequest::new_level() {
    paths_.clear();
    next_ = 0;
    const QORString path = chooser().choose_new_level();
    if (path.is_empty()) return false;
    if (file_exists(path) || is_directory(path)) {
        alert(QORMessage("kalinkpaint/CantReplace", MessageText(QORApp_PBC::app_name())));
        return false;
    }
    const QORString leaf = last_component(path);
    const char first = leaf.c_str() != nullptr && leaf.length() > 0 ? leaf.c_str()[0] : 'A';
    const char proposal[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(first))), '\0'};
    std::unique_ptr<QORString> name = chooser().ask_level_name(QORString(proposal));
    if (name == nullptr) return false;
    const std::string entered = name->c_str() != nullptr ? name->c_str() : "";
    named_.push_back(std::make_unique<QORFileReference>(path, 0, true));
    named_.back()->set_attribute("Name", QORString(entered.substr(0, 7).c_str()));
    paths_.push_back(path);
    return true;
}

QORString LevelRequest::next_path(bool* more) {
    QORString path = next_ < static_cast<int>(paths_.size()) ? paths_[static_cast<std::size_t>(next_)] : QORString("");
    if (next_ < static_cast<int>(paths_.size())) ++next_;
    if (more != nullptr) *more = next_ < static_cast<int>(paths_.size());
    return path;
}

// ---- ProgramLevelDialogs -----------------------------------------------------------

ProgramLevelDialogs& ProgramLevelDialogs::instance() {
    static ProgramLevelDialogs one;
    return one;
}

ProgramLevelDialogs::~ProgramLevelDialogs() {
    if (handler_current_ && current_file_locator() == handler_) remove_file_locator();
}

void ProgramLevelDialogs::begin() {
    if (handler_current_) return;
    handler_ = new LostFileReplacer;
    install_file_locator(handler_);
    handler_current_ = true;
}

void ProgramLevelDialogs::end() {
    if (!handler_current_) return;
    // The default handler again; the switch deletes the interactive one.
    if (current_file_locator() == handler_) remove_file_locator();
    handler_ = nullptr;
    handler_current_ = false;
}

bool ProgramLevelDialogs::choose_level(QORFileReference*& folder, QORString& path, bool& more, int mode) {
    bool open = more_to_come_;
    if (!more_to_come_) {
        more_to_come_ = mode == 1 ? request_.new_level() : request_.import_levels();
        open = more_to_come_;
    }
    bool chosen = false;
    if (open) {
        path = request_.next_path(&more_to_come_);
        folder = new QORFileReference(path, 0, true);
        chosen = !path.is_empty() && !check_colour_model_update(*folder, 0, 0);
    }
    more = more_to_come_;
    return chosen;
}
