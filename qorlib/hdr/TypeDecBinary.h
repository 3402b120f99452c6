// Binary type decoder: reads the tagged forms of the binary encoder. A wrong
// tag, an over-long integer or an impossible length sets error 9997; a bad
// object record (unknown back reference, class index outside the header's
// class count, class of the wrong kind) sets 9998, an unknown class 10004.
#pragma once
#include <vector>

#include "TypeDecoder.h"

class ClassDescriptor;

class TypeDecBinary : public TypeDecoder {
public:
    // class_count: the writer's number of registered classes, from the header;
    // record class indexes must lie below it.
    TypeDecBinary(ByteSource* source, int class_count);

    void drop_lookahead() override { has_lookahead_ = false; }
    int lookahead_count() const override { return 0; }
    // Final, as are the value reads: the decoder's own calls of them are direct.
    void get(char& c) final;
    int read(char* buffer, int n) override;

    QORObject* read_record(ClassDescriptor* r, bool& back_reference_read) final;
    bool take_record_opening(const ClassDescriptor* d) final;
    bool read_int_record(const ClassDescriptor* d, int objects, int* values, int n) final;
    void finish_record() final;
    using QORIStream::operator>>;
    QORIStream& operator>>(ByteBuffer& block) override;
    // The string into the caller's buffer, ended by a NUL.
    QORIStream& read_cstring(char* buffer, std::size_t capacity) override;
    QORIStream& operator>>(float& v) final;
    QORIStream& operator>>(double& v) final;
    QORIStream& operator>>(long& v) final;
    QORIStream& operator>>(int& v) final;

    int class_count() const { return class_count_; }
    // The largest class count a header may give.
    static constexpr int kMaxClassCount = 1 << 16;

private:
    struct ClassEntry {
        ClassDescriptor* descriptor = nullptr;
        int derives_from_index = -1;  // the last requested class it was found to derive from
    };
    // Where a value's bytes come from: the source's memory, parsed in place
    // (a value that is not wholly there, or is bad, is read again one byte at
    // a time), or the source one byte at a time, which records what is wrong.
    struct InPlace;
    struct OneByOne;
    enum class Decoded { kDone, kEnded, kBad };
    template <class Bytes>
    static Decoded decode_magnitude(Bytes& in, unsigned tag, int tag_bits, int max_bits,
                                    unsigned long long& magnitude);
    template <class Bytes>
    static Decoded decode_integer(Bytes& in, long long lowest, long long highest, long long& v);
    template <class Bytes>
    static Decoded decode_real(Bytes& in, double& v);
    // An int of at most four groups after its tag from [p, end), p moved past
    // it; else false with p as it was (the value goes the general way).
    static bool take_ready_int(const unsigned char*& p, const unsigned char* end, int& v);
    // Reads the continuation bytes of a tagged value whose tag is already read.
    bool read_magnitude(unsigned char tag, int tag_bits, int max_bits, unsigned long long& magnitude);
    bool read_tag(unsigned char& tag);
    bool read_integer(long long lowest, long long highest, long long& v);
    // What the in-place reads leave: the value read again one byte at a time.
    [[gnu::noinline]] bool read_integer_slowly(long long lowest, long long highest, long long& v);
    // An int of any length; operator>> takes the short ones itself and
    // leaves the rest to this by a jump (nothing saved on the way).
    [[gnu::noinline]] QORIStream& read_int_in_general(int& v);
    [[gnu::noinline]] void read_real_slowly(double& v);
    [[gnu::noinline]] void get_slowly(char& c);
    // The outcome of a value read one byte at a time; kBad records 9997.
    bool settle(Decoded outcome);
    // A length whose tag, masked, is tag_low.
    bool read_length(unsigned char tag_low, unsigned char tag_mask, int tag_bits, int& length);
    // A string of at most capacity - 1 characters into buffer; false when longer
    // (the buffer is then empty) or on an error.
    bool read_string_into(char* buffer, std::size_t capacity, int& length, bool& too_long);
    // The entry of a record's class index; null with error 9998 when the index
    // lies outside the header's class count.
    ClassEntry* class_entry(int index);
    [[gnu::noinline]] ClassEntry* new_class_entry(int index);
    // The first record of a class: its name, looked up; null with the error set
    // when it cannot be read or names no class.
    [[gnu::noinline]] ClassDescriptor* read_class_name(ClassEntry& entry);
    // Whether the entry's class derives from r (then remembered); else 9998.
    [[gnu::noinline]] bool accept_class(ClassEntry& entry, ClassDescriptor* r);
    QORObject* read_class_record(ClassDescriptor* r);
    // The entry of a record opening the source holds ready: '#' and a class
    // index of one or two bytes, of a class whose name came before; next then
    // points past the index. Else null, with nothing taken.
    const ClassEntry* ready_record_opening(const unsigned char*& next) const;
    // The record's end from the source's memory when it is there, else through get.
    void take_record_end();
    // The object of a class once its record is open, and the record's end.
    QORObject* read_record_body(ClassDescriptor* d);
    // Any record, its delimiter first: out of line, so that the common record
    // saves nothing on the way in.
    [[gnu::noinline]] QORObject* read_record_in_general(ClassDescriptor* r, bool& back_reference_read);

    std::vector<ClassEntry> classes_;
    int class_count_;
    bool has_lookahead_ = false;
};
