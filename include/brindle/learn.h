// Brindle - the workbench's logic without a window: type tables, trials and reports, start-up exercise
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "brindle/strings.h"

namespace brindle::learn {

enum class Engine { DeFormat, Scanf };

// The 18 destination types, by type number 0-17, and a pattern for each.
extern const std::array<const char*, 18> TypeNames;
extern const std::array<const char*, 18> TypeSuggestions;

// One trial as a button press runs it: returns the report lines it appends.
std::vector<AnsiString> RunTrial(std::int32_t trialNumber, Engine engine, const AnsiString& input,
                                 const AnsiString& pattern, int typeIndex);

// The fixed sequence of sample calls run at start.
void RunStartupExercise();

}  // namespace brindle::learn
