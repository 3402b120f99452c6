/*
 * Defines once what the header's two test modifiers declare as classes.
 */
#include "PixModTestSupport.h"

namespace pixmodtest {
QOR_DEFINE_CLASS(AffinePixMod, "PixMod", -1)
QOR_DEFINE_CLASS(RefusingPixMod, "PixMod", -1)
}  // namespace pixmodtest
