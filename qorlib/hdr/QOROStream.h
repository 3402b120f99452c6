// Typed output interface that the type encoders implement: storers receive one
// and write their members through it.
#pragma once
#include "QORStream.h"

class ByteBuffer;
class QORObject;

class QOROStream : public ByteSink {
public:
    using ByteSink::ByteSink;
    virtual void store(const QORObject& ob) = 0;
    virtual QOROStream& operator<<(const QORObject* ob) = 0;
    virtual QOROStream& operator<<(const ByteBuffer& block) = 0;
    virtual QOROStream& operator<<(const char* text) = 0;
    virtual QOROStream& operator<<(float v) = 0;
    virtual QOROStream& operator<<(double v) = 0;
    virtual QOROStream& operator<<(long v) = 0;
    virtual QOROStream& operator<<(int v) = 0;
    virtual void note_version(int v) = 0;
};
