#include "VectorImportService.h"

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

VectorImportService* VectorImportService::install(VectorImportService* service) { return g_service.exchange(service); }

QORString DefaultVectorImportService::import_file(const char* path, FrameSet&, PaintList&) {
    const std::string text = std::string("The file ") + (path != nullptr ? path : "") + " could not be imported.";
    return QORString(text.c_str());
}
