/*
 * Gives StatusRecord a destructor that does only the default cleanup.
 */
#include "StatusRecord.h"

StatusRecord::~StatusRecord() = default;
