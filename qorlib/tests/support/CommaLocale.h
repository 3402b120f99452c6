// For tests that numbers ignore the process locale: while an instance lives,
// LC_NUMERIC is a locale with a decimal comma (compiled into a private folder
// when the system has none installed); active() is false when neither works.
#pragma once
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"

class ScopedCommaLocale {
public:
    ScopedCommaLocale() {
        const std::string name = find_or_build();
        active_ = !name.empty() && std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
    }
    ~ScopedCommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        if (!private_dir_) return;
        unsetenv("LOCPATH");
        private_dir_.reset();
    }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string find_or_build() {
        for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            locale_t loc = newlocale(LC_NUMERIC_MASK, n, static_cast<locale_t>(nullptr));
            if (loc != static_cast<locale_t>(nullptr)) {
                freelocale(loc);
                return n;
            }
        }
        private_dir_.emplace();
        if (private_dir_->path.empty()) return "";
        const std::string target = private_dir_->file("de_DE.UTF-8");
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("localedef", "localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return "";
        setenv("LOCPATH", private_dir_->path.c_str(), 1);
        return "de_DE.UTF-8";
    }

    std::optional<TempFolder> private_dir_;
    bool active_ = false;
};
