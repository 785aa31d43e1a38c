// Brindle - Format, the platform's formatting routine over a list of TVarRec
#pragma once

#include <initializer_list>
#include <span>

#include "brindle/strings.h"
#include "brindle/var_rec.h"

namespace brindle {

// Writes args under pattern: `%` [index `:`] [`-`] [width] [`.` precision]
// type, with index, width and precision possibly `*`; types d u x e f g n m p s
// and `%%`. Reads FormatSettings for separators and currency layouts.
// Throws EConvertError "Format '<pattern>' invalid or incompatible with
// argument" for a directive without a fitting argument, and EConvertError
// "Format result longer than 4096 characters" for a result past 4096 characters.
AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args);
AnsiString Format(const AnsiString& pattern, std::initializer_list<TVarRec> args);

}  // namespace brindle
