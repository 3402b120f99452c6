// The program's vector import service: vector files are chosen through the
// file requester ("Open Vector Files", several at once, ai, eps and ps), and
// imported through the PostScript interpreter as the default service does;
// text levels ask for their text, font and size in the text and font dialog.
#pragma once
#include "VectorImportService.h"

class ProgramVectorImportService : public DefaultVectorImportService {
public:
    bool choose_files(QORStringSet& files) override;
    // The text, font and size through the text and font dialog.
    void ask_text(QORString& text, QORString& font, int& size, int truetype) override;
};

// Installs the program's service once; later calls do nothing.
void install_program_vector_import_service();
