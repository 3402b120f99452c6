/*
 * Turns a target string into a URL of a permitted kind and hands it to the desktop. An invalid
 * QUrl is the refusal, and the desktop opener then returns false without calling the desktop. An
 * opener set with set_shell_opener() takes its place until null is set; it is not owned, so it
 * must outlive its use.
 */
#include "ShellOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

QUrl url_for_shell(const std::string& target) {
    if (target.empty()) return QUrl();
    const QString text = QString::fromStdString(target);
    const int colon = text.indexOf(':');
    // A scheme is two or more letters before the first colon (a single letter
    // would be a drive).
    if (colon >= 2 && text.left(colon).contains(QRegularExpression("^[A-Za-z][A-Za-z0-9+.-]*$"))) {
        QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid()) return QUrl();
        if (scheme == "file") return url.isLocalFile() && !url.toLocalFile().isEmpty() ? url : QUrl();
        if ((scheme == "http" || scheme == "https") && !url.host().isEmpty()) return url;
        if (scheme == "mailto" && !url.path().isEmpty()) return url;
        return QUrl();
    }
    // A relative path is resolved against the current directory at the time of the call.
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(text)));
}

namespace {

class DesktopOpener : public ShellOpener {
public:
    bool open(const std::string& target) override {
        const QUrl url = url_for_shell(target);
        return url.isValid() && QDesktopServices::openUrl(url);
    }
};

ShellOpener* installed_opener = nullptr;

}  // namespace

ShellOpener& shell_opener() {
    static DesktopOpener desktop;
    return installed_opener ? *installed_opener : desktop;
}

void set_shell_opener(ShellOpener* o) { installed_opener = o; }
