/*
 * Each shared rule is built on first use and lasts until the program ends. For a growth of 100,
 * keep moves the two edges by 0 and 0, move by 100 and 100, stretch by 0 and 100.
 */
#include "FlexRules.h"

const FlexHorizontalRule& FlexHorizontalRule::keep() { static const FlexHorizontalRule r(0, 0); return r; }
const FlexHorizontalRule& FlexHorizontalRule::move() { static const FlexHorizontalRule r(1, 1); return r; }
const FlexHorizontalRule& FlexHorizontalRule::stretch() { static const FlexHorizontalRule r(0, 1); return r; }
const FlexVerticalRule& FlexVerticalRule::keep() { static const FlexVerticalRule r(0, 0); return r; }
const FlexVerticalRule& FlexVerticalRule::move() { static const FlexVerticalRule r(1, 1); return r; }
const FlexVerticalRule& FlexVerticalRule::stretch() { static const FlexVerticalRule r(0, 1); return r; }
