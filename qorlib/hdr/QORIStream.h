// Typed input interface that the type decoders implement: read constructors
// receive one and read their members through it.
#pragma once
#include <cstddef>

#include "QORStream.h"

class ByteBuffer;
class ClassDescriptor;
class QORObject;

class QORIStream : public ByteSource {
public:
    virtual QORObject* read_object(ClassDescriptor* requested) = 0;
    // Builds an object at storage: place constructs one there from the stream.
    using PlaceFunction = QORObject* (*)(void* storage, QORIStream& in);
    // For a reader that keeps only a copy of what it reads: a new record of
    // exactly class d nested in a read is built at storage (in_place; the
    // caller destroys it, and no later reference reaches it, as none reaches
    // a read object the reader has freed). Anything else goes to read_object.
    virtual QORObject* read_object_into(ClassDescriptor* d, void* /*storage*/, PlaceFunction /*place*/, bool& in_place) {
        in_place = false;
        return read_object(d);
    }
    // For the same readers: a new record of exactly class d whose body is just
    // n ints, holding `objects` objects (its own and its embedded values'),
    // taken whole into values when the stream has it at hand (true; nothing
    // reaches those objects later, as with read_object_into). Else nothing is
    // taken (false) and the record is for the general way.
    virtual bool read_int_record(const ClassDescriptor* /*d*/, int /*objects*/, int* /*values*/, int /*n*/) {
        return false;
    }
    virtual QORIStream& operator>>(ByteBuffer& block) = 0;
    // A C string into a buffer of capacity bytes, the NUL included. A stored
    // string that does not fit sets error 9997 and leaves the buffer empty; the
    // size always travels with the buffer, so no stored string can overrun it.
    virtual QORIStream& read_cstring(char* buffer, std::size_t capacity) = 0;
    template <std::size_t N>
    QORIStream& operator>>(char (&buffer)[N]) {
        return read_cstring(buffer, N);
    }
    virtual QORIStream& operator>>(float& v) = 0;
    virtual QORIStream& operator>>(double& v) = 0;
    virtual QORIStream& operator>>(long& v) = 0;
    virtual QORIStream& operator>>(int& v) = 0;
    virtual QORObject* register_object(QORObject* ob) = 0;
    virtual int version() const = 0;
    virtual void set_version(int v) = 0;
    // Text codec only: a shorter limit for the next C-string read, whose cut
    // token goes on in the next read; -1 in the binary codec.
    virtual int max_string_length() const { return -1; }
    virtual int set_max_string_length(int) { return -1; }
    // True when the object last read was a reference back to one read before
    // in this stream: it already has an owner.
    virtual bool last_read_was_back_reference() const { return false; }
};
