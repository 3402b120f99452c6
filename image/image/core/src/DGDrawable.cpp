/*
 * Defines the destructor out of line, with the default behaviour.
 */
#include "DGDrawable.h"

DGDrawable::~DGDrawable() = default;
