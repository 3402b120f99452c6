/*
 * Puts named byte blocks on the Qt clipboard and reads them back, each name travelling as a MIME
 * type made of kPrefix and the name. Formats gather in pending_ and reach the clipboard in one
 * step at end_put; until then the clipboard keeps its earlier content. formats and get read the
 * clipboard itself, so they do not see pending formats.
 */
#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QMimeData>
#include <memory>

#include "ClipboardService.h"

namespace {

constexpr const char* kPrefix = "application/x-qor-";

// Formats put since begin_put; the clipboard takes them at end_put.
class QtClipboardService : public ClipboardService {
public:
    void begin_put() override { pending_ = std::make_unique<QMimeData>(); }
    bool put(const std::string& name, const std::vector<unsigned char>& bytes) override {
        // An empty name would give the bare prefix, which format_name_of_mime_type does not accept
        // as a format.
        if (name.empty()) return false;
        // Lets put work without begin_put, also after end_put has handed the last set over.
        if (!pending_) pending_ = std::make_unique<QMimeData>();
        pending_->setData(QString::fromStdString(format_mime_type(name)),
                          QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        return true;
    }
    void end_put() override {
        if (!pending_ || QGuiApplication::clipboard() == nullptr) return;
        // The clipboard takes ownership of the QMimeData, hence release; pending_ is null
        // afterwards.
        QGuiApplication::clipboard()->setMimeData(pending_.release());
    }
    std::vector<std::string> formats() const override {
        std::vector<std::string> names;
        const QMimeData* data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
        if (data == nullptr) return names;
        for (const QString& mime : data->formats()) {
            std::string name = format_name_of_mime_type(mime.toStdString());
            // Foreign MIME types come back as an empty name and are skipped; a repeated name keeps
            // its first place.
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
        }
        return names;
    }
    bool get(const std::string& name, std::vector<unsigned char>& bytes) const override {
        const QMimeData* data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
        const QString mime = QString::fromStdString(format_mime_type(name));
        // bytes is left untouched when the format is absent.
        if (data == nullptr || !data->hasFormat(mime)) return false;
        const QByteArray a = data->data(mime);
        bytes.assign(a.begin(), a.end());
        return true;
    }

private:
    std::unique_ptr<QMimeData> pending_;
};

}  // namespace

std::string format_mime_type(const std::string& name) { return kPrefix + name; }

std::string format_name_of_mime_type(const std::string& mime) {
    const std::string prefix = kPrefix;
    // The size must exceed the prefix, so the bare prefix gives an empty name;
    // "application/x-qor-abc" gives "abc".
    return mime.size() > prefix.size() && mime.compare(0, prefix.size(), prefix) == 0 ? mime.substr(prefix.size())
                                                                                       : std::string();
}

ClipboardService& qt_clipboard_service() {
    // Built on the first call and shared by all callers, including its pending set.
    static QtClipboardService service;
    return service;
}
