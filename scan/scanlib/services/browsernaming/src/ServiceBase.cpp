/*
 * Gives the service base its virtual destructor, so deletion through the base works.
 */
#include "ServiceBase.h"

ServiceBase::~ServiceBase() = default;
