// A byte source reading a named file, or an already open standard input,
// through a 32768-byte buffer; seeks within the buffered piece move a pointer only.
#pragma once
#include <cstdio>
#include <memory>

#include "QORStream.h"

class FileSource : public ByteSource {
public:
    static constexpr int kBufferSize = 32768;

    // Opens path for reading; when open_stream is given, reads that stream's
    // descriptor instead (it is not closed). A failed open leaves the system's
    // error number as the error.
    explicit FileSource(const char* path, std::FILE* open_stream = nullptr);
    // Opens path only when it is a regular file, never waiting on a FIFO or
    // device there (open_regular_file's error number otherwise).
    struct RegularFileOnly {};
    FileSource(const char* path, RegularFileOnly);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    const char* name() const override { return name_.text(); }
    void set_error(int code) override { error_ = code; }
    int error() const override { return error_; }
    int* error_ref() override { return &error_; }
    int tell() override;
    // 0 on success, 1 when the file is not open or cannot be positioned.
    int seek(int pos) override;
    void get(char& c) override;
    int read(char* buffer, int n) override;

    bool is_open() const { return fd_ >= 0; }

private:
    FileSource(const char* path, std::FILE* open_stream, bool regular_only);
    void refill();
    int left() const { return static_cast<int>(ready_end_ - ready_); }
    int error_ = 0;
    int fd_ = -1;
    bool owns_fd_ = true;
    QORString name_;
    // The buffered piece still to read is [ready_, ready_end_).
    std::unique_ptr<char[]> buffer_;
};
