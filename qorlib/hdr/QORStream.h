// Base of every stream, and the byte-level input and output interfaces on which
// type codecs and object streams stand. Errors are an int code in an error cell.
#pragma once
#include "QORString.h"

class ByteSink;

class QORStream {
public:
    virtual ~QORStream();
    virtual const char* name() const = 0;
    virtual bool check_error();
    virtual void report_error();
    virtual bool is_output() const = 0;
    virtual void set_error(int code) = 0;
    virtual int error() const = 0;
    virtual int* error_ref() = 0;
    virtual int tell() { return -1; }
    virtual int seek(int) { return -1; }
    virtual bool accepts_newer_version() const { return false; }
    virtual int reserved_int() const { return -1; }

    // Keeps the first error of a stack of streams.
    int set_error_if_none(int code);
};

class ByteSource : public QORStream {
public:
    bool is_output() const override { return false; }
    virtual void drop_lookahead() {}
    virtual int lookahead_count() const { return 0; }
    virtual int copy_to(ByteSink& sink, int n);
    virtual int copy_char_to(ByteSink& sink);
    virtual void get(char& c);
    virtual int read(char* buffer, int n) = 0;
};

class ByteSink : public QORStream {
public:
    ByteSink() = default;
    explicit ByteSink(const char* name) : sink_name_(name) {}
    const char* name() const override { return sink_name_.text(); }
    bool is_output() const override { return true; }
    void set_error(int code) override { error_ = code; }
    int error() const override { return error_; }
    int* error_ref() override { return &error_; }
    virtual void close() {}
    virtual void flush() {}
    virtual int copy_from(ByteSource& source, int n);
    virtual int copy_char_from(ByteSource& source);
    virtual void put(char) {}
    virtual int write(const char*, int) { return 0; }
    virtual int needed_version() const { return 0; }

protected:
    int error_ = 0;
    QORString sink_name_;
};
