// Base of the type decoders: an input stream that decodes typed values from a
// byte source and turns object records back into objects, keeping the table of
// objects already read so that back references resolve. All stacked streams
// share the source's error cell.
#pragma once
#include <cerrno>
#include <cstddef>
#include <memory>
#include <vector>

#include "QORIStream.h"
#include "ReadObjectTracker.h"

class TypeDecoder : public QORIStream {
public:
    explicit TypeDecoder(ByteSource* source);
    ~TypeDecoder() override;
    TypeDecoder(const TypeDecoder&) = delete;
    TypeDecoder& operator=(const TypeDecoder&) = delete;

    const char* name() const override;
    void set_error(int code) final { *error_cell_ = code; }
    int error() const final { return *error_cell_; }
    int* error_ref() final { return error_cell_; }
    int tell() override { return -1; }
    int seek(int) override { return -1; }
    int copy_to(ByteSink& sink, int n) override;
    int copy_char_to(ByteSink& sink) override;

    QORObject* register_object(QORObject* ob) override;
    // The opening and closing every decoder shares: the nesting check, the
    // first delimiter, and no partial object when the record fails.
    QORObject* read_object(ClassDescriptor* requested) override;
    QORObject* read_object_into(ClassDescriptor* d, void* storage, PlaceFunction place, bool& in_place) override;
    int version() const override { return version_; }
    void set_version(int v) override { version_ = v; }

    ByteSource* source() const { return source_; }
    // Whether the last read_object answered an object read earlier (a back
    // reference) rather than a new one: an owning reader must not take
    // ownership of such an object a second time.
    bool last_read_was_back_reference() const override { return last_was_back_reference_; }
    // Records nested deeper than this are refused, so that hostile data cannot
    // exhaust the stack through the recursion of read constructors.
    static constexpr int kMaxNesting = 2000;

    // Objects in the back-reference table (entry n + 1 answers back reference n).
    int registered_count() const { return static_cast<int>(back_refs_.size()) - 1; }

protected:
    // The record from its first character, as an object of class r or one
    // deriving from it. back_reference_read: the answer is an object read
    // earlier. One call reads the delimiter and what follows it, sparing a
    // virtual get per record.
    virtual QORObject* read_record(ClassDescriptor* r, bool& back_reference_read) = 0;
    // read_object_into's short cut: takes the opening of a record of exactly
    // class d from what the source holds ready and answers true, or takes
    // nothing. finish_record then reads the record's end.
    virtual bool take_record_opening(const ClassDescriptor*) { return false; }
    virtual void finish_record() {}
    // Whether a record of class d may be taken whole now, as read_object_into
    // would build it in place: nested in a read, no error, and not deeper than
    // the nesting check allows.
    bool may_take_whole(const ClassDescriptor* d) const {
        return *error_cell_ == 0 && table_active_ && d != nullptr && nesting_ < kMaxNesting;
    }
    // The table entries of n objects taken whole: numbered as read, reached by
    // no reference.
    void add_unreachable(int n) {
        if (!back_refs_.push_nulls(static_cast<std::size_t>(n))) record_error(ENOMEM);
    }

    // Brackets one read_object call. begin answers whether this call made the
    // back-reference table; end frees it then. With the stream in error, end
    // answers null, deleting the result when this call created it (no partial
    // objects); an object reached by a back reference belongs to another.
    struct ReadScope {
        bool owns_table;
        int registered_before;
        bool too_deep;  // records nested beyond kMaxNesting: error 9998 is set
    };
    ReadScope begin_read();
    QORObject* end_read(const ReadScope& scope, QORObject* result, bool created);
    // What end_read does after an error or for the call that made the table.
    [[gnu::noinline]] QORObject* finish_read(const ReadScope& scope, QORObject* result, bool created);
    // Out of line: the message stays off the path of every read.
    [[gnu::cold, gnu::noinline]] void report_too_deep();

    // Entry n + 1 when it exists and has not been freed, else null (n = -1 and
    // INT_MAX included).
    QORObject* back_reference(int n) const;
    // A back reference's object when it is of class r or derives from it
    // (marked with spare_hook); else reports, sets 9998 and answers null.
    QORObject* accept_back_reference(QORObject* object, const ClassDescriptor* r);
    // d is r or derives from it; r null stands for QORObject.
    static bool derives_from(const ClassDescriptor* d, const ClassDescriptor* r);
    static ClassDescriptor* root_descriptor_if_null(ClassDescriptor* r);
    // The descriptor of a class name read from a stream, through the old names.
    static ClassDescriptor* lookup_class(const char* name);

    void record_error(int code) { set_error_if_none(code); }
    // The source's next byte: straight from its memory while there is no
    // error, else through its get (0 once in error).
    void source_get(char& c) {
        if (*error_cell_ == 0 && source_->take_ready(c)) return;
        source_->get(c);
    }
    // n bytes of the source the same way; answers the number read.
    int source_read(char* buffer, int n) {
        if (*error_cell_ == 0 && source_->take_ready(buffer, n)) return n;
        return source_->read(buffer, n);
    }
    void set_last_was_back_reference(bool on) { last_was_back_reference_ = on; }

    ByteSource* source_ = nullptr;

private:
    std::unique_ptr<ByteSource> null_source_;
    int* error_cell_ = nullptr;
    // The objects read, by place, in chunks of equal size: a long stream's
    // table grows without copying what it holds, and its memory comes from the
    // heap rather than from fresh pages at each doubling.
    class RefTable {
    public:
        std::size_t size() const { return size_; }
        QORObject*& operator[](std::size_t i) { return chunks_[i >> kShift][i & kMask]; }
        QORObject* operator[](std::size_t i) const { return chunks_[i >> kShift][i & kMask]; }
        // False, the table as it was, when memory ran out.
        bool push_back(QORObject* ob) {
            if ((size_ & kMask) == 0 && (size_ >> kShift) == chunks_.size() && !add_chunk()) return false;
            (*this)[size_++] = ob;
            return true;
        }
        // n null entries; false, with those that fitted, when memory ran out.
        bool push_nulls(std::size_t n) {
            // Mostly all in the chunk under way.
            const std::size_t at = size_ & kMask;
            if (at != 0 && at + n <= kChunk) {
                QORObject** to = &chunks_[size_ >> kShift][at];
                for (std::size_t i = 0; i < n; ++i) to[i] = nullptr;
                size_ += n;
                return true;
            }
            for (std::size_t i = 0; i < n; ++i)
                if (!push_back(nullptr)) return false;
            return true;
        }
        // Keeps the first n entries and the first chunk's memory.
        void shrink_to(std::size_t n) {
            size_ = n;
            const std::size_t needed = n == 0 ? 1 : (n + kMask) >> kShift;
            if (chunks_.size() > needed) chunks_.resize(needed);
        }

    private:
        [[gnu::noinline]] bool add_chunk();
        static constexpr int kShift = 10;
        static constexpr std::size_t kChunk = std::size_t(1) << kShift;
        static constexpr std::size_t kMask = kChunk - 1;
        std::vector<std::unique_ptr<QORObject*[]>> chunks_;
        std::size_t size_ = 0;
    };
    RefTable back_refs_;  // entry 0 is never used
    ReadObjectTracker made_;             // during a top-level read: what it made
    bool table_active_ = false;
    bool last_was_back_reference_ = false;
    // While an object is built in place: what registers is not the tracker's
    // (it is the caller's, and its table entries are dropped afterwards).
    int placing_ = 0;
    int nesting_ = 0;
    int version_ = 0;
};
