// Small shared services: the last file error as a code and a text, the
// process-wide pseudo-random generator, word-array growth and a growable array of
// text pointers.
#pragma once
#include "QORString.h"

#include <cstdint>

// The code of errno: EPERM 0, ENOENT 1, EIO 2, EACCES 3, EFAULT 4, EEXIST 5,
// EFBIG 6, ENOSPC 7, EROFS 8, anything else 9.
int file_error_code();
int file_error_code_of(int error_number);
// The run time's text for errno.
QORString file_error_text();

// Next value of the process-wide generator (three-word shift generator; the same
// sequence on every run). Safe to call from several threads; not for secrets.
std::uint32_t random_next();
// Restarts the sequence from its initial state (reproducible runs and tests).
void random_restart();

// A new array of new_size words holding the first old_count words of old (the rest
// zero); frees old. Arrays are allocated with new[].
std::uint32_t* grow_words(std::uint32_t* old, int old_count, int new_size);

// Growable array of text pointers it does not own; capacity starts at 8 and doubles.
class TextPtrArray {
public:
    TextPtrArray();
    ~TextPtrArray();
    TextPtrArray(const TextPtrArray&) = delete;
    TextPtrArray& operator=(const TextPtrArray&) = delete;

    void push(const char* text);
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    // The pointer at i; null outside 0..capacity-1.
    const char* at(int i) const;
    const char* const* items() const { return items_; }

private:
    void grow();
    int count_ = 0;
    int capacity_ = 0;
    const char** items_ = nullptr;
};
