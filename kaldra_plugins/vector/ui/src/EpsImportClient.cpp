#include "EpsImportClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AlertHandler.h"
#include "DialogTemplate.h"
#include "EpsImportDevice.h"
#include "EpsProgressPanel.h"
#include "FileRequester.h"
#include "FileUtils.h"
#include "PSStream.h"
#include "PsInputs.h"
#include "QORMessage.h"
#include "VectorDeviceBridge.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The PostScript section of a DOS EPS file copied into a new private file
// (mode 0600) in the temporary folder, removed when this goes. Empty when the
// file is not DOS EPS, its header names bytes it does not have, or no copy
// could be made: the file is then run as it is.
class SectionCopy {
public:
    explicit SectionCopy(const std::string& path) {
        struct stat st{};
        File in(std::fopen(path.c_str(), "rb"));
        if (in == nullptr || ::fstat(fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode)) return;
        EpsSection section;
        if (!find_eps_section(in.get(), static_cast<uint64_t>(st.st_size), section) || !section.dos) return;
        std::string leaf = path.substr(path.find_last_of('/') + 1);
        leaf = leaf.substr(0, leaf.find_last_of('.'));
        std::string name = std::string(temp_directory()) + "/" + leaf + "-" + std::to_string(::getpid()) + "-XXXXXX.eps";
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0) return;
        File out(::fdopen(fd, "wb"));
        if (out == nullptr) ::close(fd);
        bool copied = out != nullptr && fseeko(in.get(), static_cast<off_t>(section.offset), SEEK_SET) == 0;
        std::vector<char> block(4096);
        for (uint64_t left = section.length; copied && left > 0;) {
            const size_t want = left < block.size() ? size_t(left) : block.size();
            const size_t got = std::fread(block.data(), 1, want, in.get());
            copied = got == want && std::fwrite(block.data(), 1, got, out.get()) == got;
            left -= got;
        }
        copied = out != nullptr && std::fclose(out.release()) == 0 && copied;
        if (copied) path_ = name;
        else std::remove(name.c_str());
    }
    ~SectionCopy() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    SectionCopy(const SectionCopy&) = delete;
    SectionCopy& operator=(const SectionCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits plus one, leading zeros dropped; "" gives "1".
std::string count_up(std::string digits) {
    digits.erase(0, digits.find_first_not_of('0'));
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && digits[size_t(i)] == '9'; --i) digits[size_t(i)] = '0';
    if (i >= 0) ++digits[size_t(i)];
    else digits.insert(digits.begin(), '1');
    return digits;
}

}  // namespace

std::string next_image_file_name(const std::string& path) {
    // The extension starts at the last "." of the leaf; without one the
    // digits at the end count, so the image stays in the chosen folder.
    const size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    size_t start = dot;
    while (start > 0 && is_digit(path[start - 1])) --start;
    return path.substr(0, start) + count_up(path.substr(start, dot - start)) + ".tiff";
}

EpsImportClient::EpsImportClient(FrameSet* curves, PaintList* paint)
    : target_(std::make_unique<EpsImportDevice>(curves, paint)), panel_(std::make_unique<EpsProgressPanel>()) {
    set_device(std::make_unique<VectorDeviceBridge>(target_.get()));
}

// The bridge left in the base never reaches the device again: painting
// happens only inside import_file.
EpsImportClient::~EpsImportClient() = default;

const char* EpsImportClient::import_file(const char* path) {
    const std::string file = path != nullptr ? path : "";
    if (file.empty() || !file_exists(QORString(file.c_str()))) return nullptr;
    const SectionCopy copy(file);
    const std::string& working = copy.path().empty() ? file : copy.path();
    panel_->start(0);
    panel_->dialog().show();
    panel_->set_range(0, 100);
    // What an outside file may open is restricted whatever was set before.
    PSFilePolicy& policy = ps_file_policy();
    const bool trusted = policy.trusted;
    policy.trusted = false;
    const char* error = ps_run(this, working.c_str());
    policy.trusted = trusted;
    panel_->stop();
    return error;
}

const char* EpsImportClient::image_file_path() {
    if (!images_asked_) {
        images_asked_ = true;
        if (alert_choice3(QORMessage("vector/EPSBitmap"), QORMessage("vector/EPSConversion"),
                          QORMessage("base/Save"), QORMessage("base/Ignore")) == 1) {
            SaveFileRequester requester(QORString("Save TIFF image"));
            requester.set_file_type(QORString("tiff"));
            if (requester.run_single(nullptr, nullptr) && requester.selection_count() > 0) {
                const QORString chosen = requester.first_selected_path();
                if (chosen.c_str() != nullptr && *chosen.c_str() != 0) image_path_ = chosen.c_str();
            }
        }
    }
    if (!image_path_) return nullptr;
    image_path_ = next_image_file_name(*image_path_);
    return image_path_->c_str();
}

void EpsImportClient::file_opened(const char* path) {
    panel_->set_reading_from(QORString(path));
    panel_->set_position(0);
}

void EpsImportClient::file_closed(const char*) { panel_->report(QORString("")); }

void EpsImportClient::file_progress(const char*, int percent) {
    // The first call and every eighth after it update the panel.
    if (progress_calls_++ % 8 == 0) panel_->set_position(percent);
}

bool EpsImportClient::stop_requested() { return panel_->poll(0); }
