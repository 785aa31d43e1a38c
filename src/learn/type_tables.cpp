// Brindle - the workbench's destination types: the names in the type list and a pattern for each
#include "brindle/learn.h"

namespace brindle::learn {

// A signed and an unsigned type of one size share a suggestion. The Array of
// Char suggestion is a width of 2551, not 255; the trial's result buffer is
// sized from the input so that it holds whatever such a field takes.
const std::array<const char*, 18> TypeNames = {
    "ShortInt", "Byte",     "SmallInt", "Word",     "Integer", "Cardinal",
    "Int64 (Comp)", "Single", "Double", "Real",     "Extended", "Currency",
    "Pointer",  "Char",     "Array of Char (limit 255)", "AnsiString", "ShortString",
    "PChar (limit 255)"};

const std::array<const char*, 18> TypeSuggestions = {
    "%Hi", "%Hi", "%hi", "%hi", "%i",  "%i",  "%Li", "%hf", "%lf",
    "%Hf", "%Lf", "%m",  "%p",  "%c",  "%2551c", "%ls", "%255hs", "%255s"};

}  // namespace brindle::learn
