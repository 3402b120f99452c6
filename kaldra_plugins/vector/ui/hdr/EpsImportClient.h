// The interpreter's client of an EPS import in the program: paints into a
// drawing through the import device, runs a DOS EPS file's PostScript section
// from a private copy, shows the file being read on a progress panel, and
// names a TIFF file for each raster image once the user asked to save them.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "PSClient.h"

class EpsImportDevice;
class EpsProgressPanel;
class FrameSet;
class PaintList;

class EpsImportClient : public PSClient {
public:
    // Neither target is owned.
    EpsImportClient(FrameSet* curves, PaintList* paint);
    ~EpsImportClient() override;

    // The interpreter's error text, or null; a missing file runs nothing.
    const char* import_file(const char* path);

    const char* image_file_path() override;
    void file_opened(const char* path) override;
    void file_closed(const char* path) override;
    void file_progress(const char* path, int percent) override;
    bool stop_requested() override;

    EpsProgressPanel& progress_panel() const { return *panel_; }

private:
    std::unique_ptr<EpsImportDevice> target_;
    std::optional<std::string> image_path_;
    bool images_asked_ = false;
    // Counted per client, so that every import shows its first progress.
    long progress_calls_ = 0;
    std::unique_ptr<EpsProgressPanel> panel_;
};

// The name of the image after path: the digits before the extension counted
// up, with the extension ".tiff" (pic.tiff, pic1.tiff, pic2.tiff ...).
std::string next_image_file_name(const std::string& path);
