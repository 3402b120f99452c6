// Typed input interface that the type decoders implement: read constructors
// receive one and read their members through it.
#pragma once
#include "QORStream.h"

class ByteBuffer;
class ClassDescriptor;
class QORObject;

class QORIStream : public ByteSource {
public:
    virtual QORObject* read_object(ClassDescriptor* requested) = 0;
    virtual QORIStream& operator>>(ByteBuffer& block) = 0;
    virtual QORIStream& operator>>(char* buffer) = 0;
    virtual QORIStream& operator>>(float& v) = 0;
    virtual QORIStream& operator>>(double& v) = 0;
    virtual QORIStream& operator>>(long& v) = 0;
    virtual QORIStream& operator>>(int& v) = 0;
    virtual QORObject* register_object(QORObject* ob) = 0;
    virtual int version() const = 0;
    virtual void set_version(int v) = 0;
    virtual int max_string_length() const { return -1; }
    virtual int set_max_string_length(int) { return -1; }
    // True when the object last read was a reference back to one read before
    // in this stream: it already has an owner.
    virtual bool last_read_was_back_reference() const { return false; }
};
