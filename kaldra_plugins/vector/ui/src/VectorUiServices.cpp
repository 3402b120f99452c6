/*
 * Connects file choice, import and the text question to the dialogs and the EPS client, and
 * installs one shared object that offers them.
 */
#include "VectorUiServices.h"

#include "EpsImportClient.h"
#include "FileRequester.h"
#include "QORMessage.h"
#include "QORStringSet.h"
#include "TextFontPrompt.h"

bool choose_vector_files(QORStringSet& files) {
    FileRequester requester(QORString("Open Vector Files"));
    static const char* const kTypes[] = {"ai", "eps", "ps"};
    const std::unique_ptr<QORStringSet> chosen = requester.selected_paths(QORStringSet(kTypes, 3), true);
    if (chosen == nullptr || chosen->count() == 0) return false;
    // Paths are added to what the caller's set already holds; a cancelled choice returns earlier
    // and leaves it untouched.
    for (int i = 0; i < chosen->count(); ++i) files.add(chosen->at(i));
    return true;
}

QORString import_vector_file(const char* path, FrameSet& curves, PaintList& paint) {
    const char* error = nullptr;
    {
        EpsImportClient client(&curves, &paint);
        error = client.import_file(path);
    }
    // The error text lives in the interpreter until the next run.
    if (error == nullptr) return QORString("");
    return QORMessage("vector/PostscriptError", path != nullptr ? path : "", error).text;
}

// The leading :: selects the free function; without it the call would find this method and
// recurse.
void VectorUiServices::ask_text(QORString& text, QORString& font, int& size, int truetype) {
    ::ask_text(text, font, size, truetype);
}

void install_vector_ui_services() {
    // Static because install() is given its address, which must stay valid after this function
    // returns.
    static VectorUiServices services;
    VectorImportService::install(&services);
}
