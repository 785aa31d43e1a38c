// Brindle - the workbench's destination types: the name, the suggested pattern and how a trial shows each
#pragma once

#include <array>
#include <vector>

#include "brindle/pattern.h"
#include "brindle/strings.h"
#include "brindle/types.h"
#include "brindle/var_rec.h"

namespace brindle::learn {

// A trial's result buffer as a read-back sees it: its bytes, aligned for
// every store and zero past what the engine wrote, and the handle of the long
// string the engine assigned there (null when it assigned none).
struct StoredBytes {
  char* Data;
  char* LongString;
};

// The value stored, as the report's value line shows it: a Format pattern and
// its arguments. An argument may point into the buffer or at Widened, so a
// display is filled in place and not copied.
struct ValueDisplay {
  AnsiString Pattern;
  std::vector<TVarRec> Args;
  Extended Widened = 0;  // a Single, Double or Real read from the buffer
};

// One destination type: its name in the type list, the pattern Suggest
// proposes for it, and how its value is read from the buffer.
struct DestinationType {
  const char* Name;
  const char* Suggestion;
  void (*Show)(const StoredBytes& stored, ValueDisplay& display);
  StoredType Stores;  // what a directive stores for the read-back to show it as stored
};

// The 18 destination types by type number 0-17. TypeNames and TypeSuggestions
// are its first two columns.
extern const std::array<DestinationType, 18> DestinationTypes;

}  // namespace brindle::learn
