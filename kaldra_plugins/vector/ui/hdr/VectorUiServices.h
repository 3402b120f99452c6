// The vector levels' services in the program: files are chosen through the
// application's file requester and imported through the EPS import client, and
// text levels ask for their text and font in the text dialog.
#pragma once
#include "VectorImportService.h"

class QORStringSet;

// Runs "Open Vector Files" (ai, eps, ps; several files) and adds the chosen
// paths to files; whether any were chosen.
bool choose_vector_files(QORStringSet& files);
// Imports the file into the two targets: an empty message, or
// "vector/PostscriptError" with the path and the interpreter's error text.
QORString import_vector_file(const char* path, FrameSet& curves, PaintList& paint);

class VectorUiServices : public DefaultVectorImportService {
public:
    bool choose_files(QORStringSet& files) override { return choose_vector_files(files); }
    QORString import_file(const char* path, FrameSet& curves, PaintList& paint) override {
        return import_vector_file(path, curves, paint);
    }
    void ask_text(QORString& text, QORString& font, int& size, int truetype) override;
};

// Installs the services once; later calls do nothing.
void install_vector_ui_services();
