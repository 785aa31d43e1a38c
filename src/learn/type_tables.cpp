// Brindle - the workbench's destination types: the names in the type list, a pattern for each, and how a trial shows each
#include "type_tables.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "brindle/int64_text.h"
#include "brindle/learn.h"
#include "brindle/real48.h"

namespace brindle::learn {

namespace {

template <typename T>
T Load(const StoredBytes& stored) noexcept {
  T value;
  std::memcpy(&value, stored.Data, sizeof value);
  return value;
}

// An integer type: the first bytes as that type, widened to 32 bits, in
// decimal and in hexadecimal (so an unsigned 32-bit value shows as signed).
template <typename T>
void ShowInteger(const StoredBytes& stored, ValueDisplay& display) {
  // NOLINTNEXTLINE(bugprone-signed-char-misuse): a signed byte, sign-extended on purpose
  const std::int32_t value = Load<T>(stored);
  display.Pattern = "%d ($%x)";
  display.Args = {TVarRec::FromInteger(value), TVarRec::FromInteger(value)};
}

// Format takes no 64-bit integer through %d, so the texts are the pattern
// itself; its one argument is never read.
void ShowInt64(const StoredBytes& stored, ValueDisplay& display) {
  const auto value = Load<std::int64_t>(stored);
  display.Pattern = AnsiString(std::string_view(Int64ToDecText(value))) + " (";
  display.Pattern += std::string_view(Int64ToHexText(value));
  display.Pattern += ")";
  display.Args = {TVarRec::FromPointer(nullptr)};
}

void ShowWidened(Extended value, ValueDisplay& display) {
  display.Widened = value;
  display.Pattern = "%f";
  display.Args = {TVarRec::FromExtended(&display.Widened)};
}

template <typename T>
void ShowReal(const StoredBytes& stored, ValueDisplay& display) {
  ShowWidened(Load<T>(stored), display);
}

void ShowReal48(const StoredBytes& stored, ValueDisplay& display) { ShowWidened(LoadReal48(stored.Data), display); }

void ShowExtended(const StoredBytes& stored, ValueDisplay& display) {
  display.Pattern = "%f";
  display.Args = {TVarRec::FromExtended(reinterpret_cast<Extended*>(stored.Data))};
}

void ShowCurrency(const StoredBytes& stored, ValueDisplay& display) {
  display.Pattern = "%m";
  display.Args = {TVarRec::FromCurrency(reinterpret_cast<Currency*>(stored.Data))};
}

// The first four bytes, as the platform's 32-bit pointers were.
void ShowPointer(const StoredBytes& stored, ValueDisplay& display) {
  const auto address = Load<std::uint32_t>(stored);
  display.Pattern = "%p";
  display.Args = {TVarRec::FromPointer(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)))};
}

// The buffer as a zero-terminated text; it always ends in zeros.
void ShowText(const StoredBytes& stored, ValueDisplay& display) {
  display.Pattern = "\"%s\"";
  display.Args = {TVarRec::FromPChar(stored.Data)};
}

// Only a string the engine assigned is read as one; any other bytes show as
// the empty string rather than being followed as an address.
void ShowAnsiString(const StoredBytes& stored, ValueDisplay& display) {
  TVarRec text = TVarRec::FromPointer(nullptr);
  text.VType = vtAnsiString;
  text.VAnsiString = stored.LongString;
  display.Pattern = "\"%s\"";
  display.Args = {text};
}

void ShowShortString(const StoredBytes& stored, ValueDisplay& display) {
  display.Pattern = "\"%s\"";
  display.Args = {TVarRec::FromShortString(reinterpret_cast<ShortString*>(stored.Data))};
}

template <const char* DestinationType::*Column>
constexpr std::array<const char*, 18> ColumnOf(const std::array<DestinationType, 18>& types) {
  std::array<const char*, 18> column{};
  for (std::size_t i = 0; i < types.size(); ++i) column[i] = types[i].*Column;
  return column;
}

}  // namespace

// A signed and an unsigned type of one size share a suggestion. The Array of
// Char suggestion is a width of 2551, not 255; the trial's result buffer is
// sized from the input so that it holds whatever such a field takes.
constexpr std::array<DestinationType, 18> DestinationTypes = {{
    {"ShortInt", "%Hi", ShowInteger<std::int8_t>, StoredType::Int8},
    {"Byte", "%Hi", ShowInteger<std::uint8_t>, StoredType::Int8},
    {"SmallInt", "%hi", ShowInteger<std::int16_t>, StoredType::Int16},
    {"Word", "%hi", ShowInteger<std::uint16_t>, StoredType::Int16},
    {"Integer", "%i", ShowInteger<std::int32_t>, StoredType::Int32},
    {"Cardinal", "%i", ShowInteger<std::int32_t>, StoredType::Int32},
    {"Int64 (Comp)", "%Li", ShowInt64, StoredType::Int64},
    {"Single", "%hf", ShowReal<float>, StoredType::Single},
    {"Double", "%lf", ShowReal<double>, StoredType::Double},
    {"Real", "%Hf", ShowReal48, StoredType::Real48},
    {"Extended", "%Lf", ShowExtended, StoredType::Extended},
    {"Currency", "%m", ShowCurrency, StoredType::Currency},
    {"Pointer", "%p", ShowPointer, StoredType::Int32},
    {"Char", "%c", ShowText, StoredType::Chars},
    {"Array of Char (limit 255)", "%2551c", ShowText, StoredType::Chars},
    {"AnsiString", "%ls", ShowAnsiString, StoredType::AnsiString},
    {"ShortString", "%255hs", ShowShortString, StoredType::ShortString},
    {"PChar (limit 255)", "%255s", ShowText, StoredType::Text},
}};

constinit const std::array<const char*, 18> TypeNames = ColumnOf<&DestinationType::Name>(DestinationTypes);
constinit const std::array<const char*, 18> TypeSuggestions = ColumnOf<&DestinationType::Suggestion>(DestinationTypes);

}  // namespace brindle::learn
