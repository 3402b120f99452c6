// The drawing window's render setting, kept in "Kaldra/RenderPrefs" in the
// preferences folder.
#pragma once
#include <memory>

#include "QORObject.h"
#include "QORString.h"

class KaldraRenderPrefs : public QORObject {
    QOR_DECLARE_CLASS(KaldraRenderPrefs)
public:
    KaldraRenderPrefs() = default;
    explicit KaldraRenderPrefs(QORIStream& in);
    void storer(QOROStream& out) const override;

    // Read on first use; setting 1 when the file is missing or unreadable.
    static KaldraRenderPrefs& instance();
    static QORString file_path();
    static std::unique_ptr<KaldraRenderPrefs> read_file(const QORString& path);
    // Makes the folder (0755) and writes by write-and-rename; false on failure.
    bool save();
    bool write_file(const QORString& path);

    int setting() const { return setting_; }
    void set_setting(int value) { setting_ = value; }

private:
    int setting_ = 1;
};
