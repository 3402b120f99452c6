// A byte sink writing a named file. Saving never loses what was on disk: the
// bytes go to a new file in the same folder, which replaces the old file only
// when the sink closes without error; a failed or discarded save leaves the old
// file as it was. A sink may also write an already open standard stream.
#pragma once
#include <cstdio>
#include <memory>

#include "QORStream.h"

class FileSink : public ByteSink {
public:
    static constexpr int kBufferSize = 32768;

    explicit FileSink(const char* path);
    // A file made new gets new_file_mode from the start, whatever the umask
    // allows; a file replaced keeps its own permissions.
    FileSink(const char* path, int new_file_mode);
    // Writes to an already open stream of the process (standard output or error),
    // which stays open.
    FileSink(const char* name, std::FILE* open_stream);
    // Closes (and so commits) unless the sink is in error.
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    int tell() override;
    // 0 on success; -1 when closed or the position cannot be set.
    int seek(int pos) override;
    // Writes what is buffered; when there is no error, makes the file final
    // (flushed to disk, renamed over the old file). Runs once.
    void close() override;
    void flush() override;
    void put(char c) override;
    int write(const char* buffer, int n) override;

    // Abandons the save: the new file is removed and the old one stays.
    void discard();
    bool is_open() const { return fd_ >= 0 || stream_ != nullptr; }

private:
    bool open_replacement(const char* path, int new_file_mode);
    bool flush_buffer();
    void fail(int error_number) { set_error_if_none(error_number); }
    void remove_replacement();

    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    QORString final_path_;  // the file replaced at close; empty when written in place
    QORString temp_path_;
    int final_mode_ = -1;   // permissions the new file takes
    long long file_pos_ = 0;
    std::unique_ptr<char[]> buffer_;
    int buffered_ = 0;
    bool closed_ = false;
};
