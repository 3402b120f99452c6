// A fresh folder under $TMPDIR (or the folder given) for one test, removed with
// everything in it. The one temporary-folder helper of the tests and benchmarks.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
public:
    TempFolder() : TempFolder(std::string()) {}
    explicit TempFolder(const std::string& under) {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = !under.empty() ? under : tmp && *tmp ? tmp : "/tmp";
        std::string pattern = base + "/kaldra-test-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data())) path = made;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& leaf) const { return path + "/" + leaf; }

    std::string write(const std::string& leaf, const std::string& bytes) const {
        const std::string p = file(leaf);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    static std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Entries of the folder, names only.
    int entry_count() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path)) ++n;
        return n;
    }

    std::string path;
};
