// The scanner's source of bytes: a named file, read in blocks of the buffer's
// capacity. A file that cannot be opened reads as empty.
#pragma once
#include "Scanner.h"

class FileScanner : public Scanner {
public:
    static constexpr int kDefaultBufferSize = 1024;

    explicit FileScanner(const QORString& path);
    ~FileScanner() override;

    int fill(char* memory) override;
    // Whether the file opened.
    bool is_open() const override { return fd_ >= 0; }
    int reposition(int offset, int whence) override;
    void name(QORString& out) const override { out = path_; }

    const QORString& path() const { return path_; }

private:
    QORString path_;
    int fd_ = -1;
};
