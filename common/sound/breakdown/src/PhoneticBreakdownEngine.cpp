/*
 * Registers the engine and its descriptor under their base classes and versions, and duplicates
 * descriptors for copy().
 */
#include "PhoneticBreakdownEngine.h"

#include <new>

#include "QORClass.h"

QOR_DEFINE_CLASS(PhoneticBreakdownEngine, "QORObject", PhoneticBreakdownEngine::kVersion)
QOR_DEFINE_CLASS(PhoneticBreakdownEngineDescriptor, "ClassDescriptor", 104)

QORObject* PhoneticBreakdownEngineDescriptor::copy() const {
    return new (std::nothrow) PhoneticBreakdownEngineDescriptor(*this);
}
