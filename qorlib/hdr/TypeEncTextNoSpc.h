// Text type encoders: typed values as readable characters ("%d", "%ld", "%lf",
// hexadecimal byte blocks) in the "C" form whatever the process locale, and
// object records as "#Name{\n ... \n}\n". TypeEncTextSpaced, the encoder of
// every "@QOR-ASCII:" stream, adds a space after each number and byte block;
// TypeEncTextNoSpc (plain streams) writes no separators.
#pragma once
#include "TypeEncoder.h"

class TypeEncTextNoSpc : public TypeEncoder {
public:
    explicit TypeEncTextNoSpc(ByteSink* sink) : TypeEncTextNoSpc(sink, false) {}

    void put(char c) override;
    int write(const char* buffer, int n) override;

    using TypeEncoder::operator<<;
    QOROStream& operator<<(const ByteBuffer& block) override;
    QOROStream& operator<<(const char* text) override;
    QOROStream& operator<<(float v) override;
    QOROStream& operator<<(double v) override;
    QOROStream& operator<<(long v) override;
    QOROStream& operator<<(int v) override;

protected:
    TypeEncTextNoSpc(ByteSink* sink, bool spaced);

    void write_null_reference() override;
    void write_back_reference(int number) override;
    void begin_record(const ClassDescriptor& d) override;
    void end_record() override;

private:
    // Writes text followed by the separator, in one piece.
    void write_value(char* text, int length);
    void write_real(double v);
    bool spaced_;
};

class TypeEncTextSpaced : public TypeEncTextNoSpc {
public:
    explicit TypeEncTextSpaced(ByteSink* sink) : TypeEncTextNoSpc(sink, true) {}
};
