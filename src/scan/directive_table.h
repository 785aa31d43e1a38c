// Brindle - the type-letter table and the inline parse of the common directives, shared by the engines
#pragma once

#include "brindle/conversion.h"
#include "brindle/detail/directive_rules.h"

namespace brindle {

// The one type-letter table (TypeLetters: each character's code without a
// modifier and the modifiers it accepts) and the engines' inline fast path
// over it, ParseCommonScanfDirective; both are defined with the parsers in
// brindle/detail/directive_rules.h.
using detail::ModifierBit;
using detail::ParseCommonScanfDirective;
using detail::TypeLetters;

}  // namespace brindle
