/*
 * Reads a ClassDescriptor from a stream with no further fields; copying gives null without memory.
 */
#include "CMSDescriptor.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(CMSDescriptor, "ClassDescriptor", 104)

CMSDescriptor::CMSDescriptor(QORIStream& in) : ClassDescriptor(in) {}

CMSDescriptor::~CMSDescriptor() = default;

QORObject* CMSDescriptor::copy() const { return new (std::nothrow) CMSDescriptor(*this); }
