#include "RegMatteFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "AlertHandler.h"
#include "QORMessage.h"
#include "QORPixmap.h"

namespace {
// Far beyond any drawing's mattes; stops a loop over a folder that answers
// "exists" for every name.
constexpr int kMaxNumber = 100000;

void report(const QORString& path) { alert(QORMessage("regnode/CantWriteRegMatte", MessageText(path.c_str()))); }
}  // namespace

QORString RegMatteFile::path_for(const QORString& drawing_path, int n) {
    std::string p = drawing_path.c_str() != nullptr ? drawing_path.c_str() : "";
    if (p.empty() || p.back() != '/') p += '/';
    p += "regmatte" + std::to_string(n) + ".tiff";
    return QORString(p.c_str());
}

QORString RegMatteFile::write(const QORString& drawing_path, QORPixmap& matte) {
    if (matte.type() != QORPixmap::GREY8) {
        report(path_for(drawing_path, 0));
        return QORString();
    }
    for (int n = 0; n < kMaxNumber; ++n) {
        const QORString path = path_for(drawing_path, n);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            report(path);
            return QORString();
        }
        ::close(fd);
        // The writer replaces the claimed name by rename; on failure the
        // claim goes too.
        if (!matte.write_file(path.c_str(), 0, 0.0, 0)) {
            ::unlink(path.c_str());
            report(path);
            return QORString();
        }
        return path;
    }
    report(path_for(drawing_path, kMaxNumber));
    return QORString();
}
