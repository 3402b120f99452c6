/*
 * Routes file and program imports through one replaceable service, held in an atomic pointer, with
 * a default EPS importer standing in while none is installed.
 */
#include "VectorImportService.h"

#include "EpsImporter.h"

#include <atomic>
#include <string>

namespace {
std::atomic<VectorImportService*> g_service{nullptr};
}  // namespace

VectorImportService& VectorImportService::installed() {
    static DefaultVectorImportService fallback;
    VectorImportService* s = g_service.load();
    return s != nullptr ? *s : fallback;
}

// Returns the service replaced, so a caller can put it back later; null means the default was in
// use. Nothing here deletes a service.
VectorImportService* VectorImportService::install(VectorImportService* service) { return g_service.exchange(service); }

QORString DefaultVectorImportService::import_file(const char* path, FrameSet& curves, PaintList& paint) {
    return QORString(eps_import_message(path, curves, paint).c_str());
}

QORString VectorImportService::import_program(const char* program, const char* name, FrameSet& curves,
                                              PaintList& paint) {
    return QORString(eps_import_program_message(program != nullptr ? program : "", name != nullptr ? name : "",
                                                curves, paint)
                         .c_str());
}
