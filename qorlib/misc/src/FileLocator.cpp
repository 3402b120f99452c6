#include "FileLocator.h"

#include <iostream>

#include "AlertHandler.h"
#include "FileUtils.h"
#include "QORMessage.h"

namespace {

FileLocator& default_locator() {
    static FileLocator* locator = new FileLocator;
    return *locator;
}

FileLocator*& installed() {
    static FileLocator* locator = nullptr;
    return locator;
}

QORMessage as_message(const MessageText& text) {
    QORMessage m(nullptr);
    m.text = text.text;
    return m;
}

}  // namespace

FileLocator::~FileLocator() = default;

QORString FileLocator::locate(const QORString& path, const QORString&, bool* missing) {
    std::cout << "*** MISSING FILE : " << path.c_str() << "\n";
    std::cout.flush();
    if (missing) *missing = true;
    return "";
}

QORString FileLocator::check(const QORString& path, const QORString& prompt, bool* missing) {
    if (file_exists(path)) return path;
    return FileLocator::locate(path, prompt, missing);
}

bool FileLocator::replaced_any() { return false; }

bool FileLocator::stop_requested() { return false; }

FileLocator* current_file_locator() { return installed() ? installed() : &default_locator(); }

void install_file_locator(FileLocator* locator) {
    FileLocator*& slot = installed();
    if (slot == locator) return;
    if (slot != &default_locator()) delete slot;
    slot = locator;
}

void remove_file_locator() {
    FileLocator*& slot = installed();
    if (slot != &default_locator()) delete slot;
    slot = &default_locator();
}

LoaderQuestions::~LoaderQuestions() = default;

bool LoaderQuestions::ask(const MessageText& message, const MessageText& title, const MessageText& first,
                          const MessageText& second) {
    return alert_choice3(as_message(message), as_message(title), as_message(first), as_message(second)) != 1;
}

void LoaderQuestions::tell(const MessageText& message, const MessageText& title, const MessageText& button) {
    alert3(as_message(message), as_message(title), as_message(button));
}
