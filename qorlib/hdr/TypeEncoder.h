// Base of the type encoders: an output stream that encodes typed values onto a
// byte sink and writes object references as records, back references or null.
// All stacked streams share the sink's error cell. The codecs (text, binary)
// decide only how values and record delimiters look.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "QOROStream.h"

class ClassDescriptor;
class ObjectNumberingTable;
class QORResourceToken;

class TypeEncoder : public QOROStream {
public:
    explicit TypeEncoder(ByteSink* sink);
    ~TypeEncoder() override;
    TypeEncoder(const TypeEncoder&) = delete;
    TypeEncoder& operator=(const TypeEncoder&) = delete;

    const char* name() const override;
    void set_error(int code) override { *error_cell_ = code; }
    int error() const override { return *error_cell_; }
    int* error_ref() override { return error_cell_; }
    int tell() override { return -1; }
    int seek(int) override { return -1; }

    // Nothing is buffered here.
    void close() override {}
    void flush() override {}
    int copy_from(ByteSource& source, int n) override;
    int copy_char_from(ByteSource& source) override;
    int needed_version() const override { return highest_version_; }

    void store(const QORObject& ob) override;
    QOROStream& operator<<(const QORObject* ob) override;
    void note_version(int v) override;

    // The remaining typed writes are the codec's.
    using QOROStream::operator<<;

    ByteSink* sink() const { return sink_; }
    // False for the standard streams, whose encoders number nothing.
    bool has_numbering_table() const { return table_ != nullptr; }

protected:
    virtual void write_null_reference() = 0;
    virtual void write_back_reference(int number) = 0;
    virtual void begin_record(const ClassDescriptor& d) = 0;
    virtual void end_record() = 0;

    // True the first time it is asked for a class index in this stream.
    bool first_name_of_class(int index);
    void record_error(int code) { set_error_if_none(code); }

    ByteSink* sink_ = nullptr;

private:
    // Takes ob into the numbering (or answers its number when it is already there).
    bool enter_object(const QORObject* ob, int& existing);
    void note_class(const ClassDescriptor* d);
    void leave_object();
    // Sets the flag of a class index; true when it was not set yet.
    static bool mark(std::vector<unsigned char>& flags, int index) {
        // Inline: every record marks its class twice.
        if (index < 0 || static_cast<std::size_t>(index) >= flags.size()) return mark_outside(flags, index);
        if (flags[static_cast<std::size_t>(index)] != 0) return false;
        flags[static_cast<std::size_t>(index)] = 1;
        return true;
    }
    static bool mark_outside(std::vector<unsigned char>& flags, int index);

    std::unique_ptr<ByteSink> null_sink_;
    int* error_cell_ = nullptr;
    QORResourceToken* token_ = nullptr;
    ObjectNumberingTable* table_ = nullptr;
    std::vector<unsigned char> version_noted_;
    std::vector<unsigned char> name_written_;
    int highest_version_ = 0;
    int depth_ = 0;
};
