// Everything a source file needs to define a registered class.
#pragma once
#include <new>
#include "QORObject.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "ProgramError.h"
