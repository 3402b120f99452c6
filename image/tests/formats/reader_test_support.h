// Shared by the reader tests: one read of a file through a reader as the
// registry's load does it, with the reader's code, the pixels, and what it
// said on standard error or to its progress object.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgressMonitor.h"
#include "QORPixmap.h"

namespace readertest {

using Bytes = std::vector<unsigned char>;

// Collects the texts a reader shows through its progress object.
class Warnings : public ProgressMonitor {
public:
    bool poll(int) override { return false; }
    void show_text(const QORString& text) override {
        if (!text.is_empty()) texts.push_back(text.c_str());
    }
    std::vector<std::string> texts;
};

struct Read {
    int code = -1;
    std::unique_ptr<QORPixmap> pixmap;
    std::string err;                    // standard error, then the progress texts
    std::vector<std::string> warnings;  // the progress texts alone
    Bytes pixels() const {
        if (!pixmap || !pixmap->data()) return {};
        return Bytes(pixmap->data(), pixmap->data() + pixmap->data_size());
    }
};

template <class Reader>
Read read_with(const std::string& path, bool header_only = false) {
    Read r;
    Reader reader(path.c_str());
    Warnings warnings;
    reader.set_progress(&warnings);
    r.pixmap = std::make_unique<QORPixmap>(1, 1, QORPixmap::GREY8);
    testing::internal::CaptureStderr();
    reader.load(r.pixmap.get(), header_only, 0, false, false);
    r.err = testing::internal::GetCapturedStderr();
    r.code = reader.error_code();
    r.warnings = warnings.texts;
    for (const std::string& t : warnings.texts) r.err += t;
    return r;
}

}  // namespace readertest
