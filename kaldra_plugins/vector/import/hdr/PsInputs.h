// Program sources for the interpreter: a text held in memory, and a window of
// an open file (a whole file, or the PostScript section of a DOS EPS file)
// read in place, so that no copy of outside data is written anywhere.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "PsInterpreter.h"

class PsStringInput : public PsInput {
public:
    PsStringInput(std::string text, std::string name) : text_(std::move(text)), name_(std::move(name)) {}
    size_t read(char* buf, size_t n) override;
    const std::string& name() const override { return name_; }

private:
    std::string text_;
    std::string name_;
    size_t pos_ = 0;
};

// Reads length bytes from offset of an open file (not owned), stopping early
// at the end of the file.
class PsFileSection : public PsInput {
public:
    PsFileSection(std::FILE* file, uint64_t offset, uint64_t length, std::string name);
    size_t read(char* buf, size_t n) override;
    const std::string& name() const override { return name_; }

private:
    std::FILE* file_;
    uint64_t offset_;
    uint64_t left_;
    std::string name_;
};

// The PostScript section of a file: all of it, or what a DOS EPS header names.
struct EpsSection {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool dos = false;
};

// Reads the file's first bytes and finds its section. False when a DOS EPS
// header names bytes beyond the file's size (the header is not trusted).
bool find_eps_section(std::FILE* file, uint64_t file_size, EpsSection& out);
