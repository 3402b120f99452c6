/*
 * Defines the virtual-style base destructor out of line, with default behaviour.
 */
#include "ErrorHandler.h"

ErrorHandler::~ErrorHandler() = default;
