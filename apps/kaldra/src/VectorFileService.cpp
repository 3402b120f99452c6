/*
 * Backs vector import with the program's own file requester and font prompt.
 */
#include "VectorFileService.h"

#include "FileRequester.h"
#include "QORStringSet.h"
#include "TextFontPrompt.h"

bool ProgramVectorImportService::choose_files(QORStringSet& files) {
    FileRequester requester(QORString("Open Vector Files"));
    static const char* const kTypes[] = {"ai", "eps", "ps"};
    const std::unique_ptr<QORStringSet> chosen = requester.selected_paths(QORStringSet(kTypes, 3), true);
    // Null and an empty selection both return false, leaving files untouched.
    if (chosen == nullptr || chosen->count() == 0) return false;
    for (int i = 0; i < chosen->count(); ++i) files.add(chosen->at(i));
    return true;
}

// Without the leading ::, the call would find this method itself and recurse endlessly.
void ProgramVectorImportService::ask_text(QORString& text, QORString& font, int& size, int truetype) {
    ::ask_text(text, font, size, truetype);
}

void install_program_vector_import_service() {
    // Static because install() is handed its address.
    static ProgramVectorImportService service;
    VectorImportService::install(&service);
}
