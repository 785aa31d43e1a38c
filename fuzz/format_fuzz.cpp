// Brindle fuzzing - Format with a pattern, arguments and locale settings chosen from the data
//
// Data: the pattern, a zero byte, then the settings and the arguments. Format
// must return at most 4096 characters or throw EConvertError, and must never
// follow an argument that its directive does not take (the vtPointer
// arguments hold addresses that point nowhere).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/exceptions.h"
#include "brindle/format.h"
#include "brindle/format_settings.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"
#include "scanf_destinations.h"

using brindle::TVarRec;
using brindle_fuzz::ExactCopy;
using brindle_fuzz::Finding;

namespace {

constexpr std::size_t MaxResult = 4096;

// The selector runs from 0 to 9 but only 0 to 7 have cases of their own, so 8 and 9 both give an
// ordinary finite double. Case 7 gives whole numbers across the Int64 range.
long double SpecialReal(FuzzedDataProvider& fdp) {
  switch (fdp.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: return std::numeric_limits<long double>::infinity();
    case 1: return -std::numeric_limits<long double>::infinity();
    case 2: return std::numeric_limits<long double>::quiet_NaN();
    case 3: return std::numeric_limits<long double>::max();
    case 4: return -std::numeric_limits<long double>::max();
    case 5: return std::numeric_limits<long double>::denorm_min();
    case 6: return -0.0L;
    case 7: return static_cast<long double>(fdp.ConsumeIntegral<std::int64_t>());
    default: return static_cast<long double>(fdp.ConsumeFloatingPoint<double>());
  }
}

// `list` is what Format receives, and many of its entries hold the address of a value owned by the
// other vectors. Each value has its own heap block, so when a vector grows only the owning
// pointers move and the addresses already in `list` stay valid. The object must therefore outlive
// the Format call.
struct Arguments {
  std::vector<TVarRec> list;
  std::vector<std::unique_ptr<long double>> reals;
  std::vector<std::unique_ptr<std::int64_t>> integers;
  std::vector<std::unique_ptr<brindle::AnsiString>> strings;
  std::vector<std::unique_ptr<char[]>> texts;
  std::vector<std::unique_ptr<brindle::ShortString>> shorts;

  explicit Arguments(FuzzedDataProvider& fdp) {
    // Each pass draws at least its selector from the data, so the loop ends when the bytes run out
    // or at 24 arguments. With no bytes left at the start, the list stays empty.
    while (fdp.remaining_bytes() > 0 && list.size() < 24) {
      switch (fdp.ConsumeIntegralInRange<int>(0, 10)) {
        case 0: list.push_back(TVarRec::FromInteger(fdp.ConsumeIntegral<std::int32_t>())); break;
        // Full 32-bit draws would seldom land in this narrow band of small values.
        case 1: list.push_back(TVarRec::FromInteger(fdp.ConsumeIntegralInRange<std::int32_t>(-3, 300))); break;
        case 2:
          integers.push_back(std::make_unique<std::int64_t>(fdp.ConsumeIntegral<std::int64_t>()));
          list.push_back(TVarRec::FromInt64(integers.back().get()));
          break;
        case 3:
          reals.push_back(std::make_unique<long double>(SpecialReal(fdp)));
          list.push_back(TVarRec::FromExtended(reals.back().get()));
          break;
        case 4:
          // The raw Int64 carries four implied decimals, so 12345 is the amount 1.2345.
          integers.push_back(std::make_unique<std::int64_t>(fdp.ConsumeIntegral<std::int64_t>()));
          list.push_back(TVarRec::FromCurrency(integers.back().get()));
          break;
        case 5:
          strings.push_back(std::make_unique<brindle::AnsiString>(fdp.ConsumeRandomLengthString(64)));
          list.push_back(TVarRec::FromAnsiString(*strings.back()));
          break;
        case 6: {
          // The text may contain zero bytes itself; a reader of the C string then stops at the
          // first one.
          texts.push_back(ExactCopy(fdp.ConsumeRandomLengthString(64)));
          list.push_back(TVarRec::FromPChar(texts.back().get()));
          break;
        }
        case 7: {
          shorts.push_back(std::make_unique<brindle::ShortString>());
          // Up to 300 characters are offered, more than the 255 a ShortString is given elsewhere,
          // so over-long text is tried too.
          brindle::AssignShortString(*shorts.back(), fdp.ConsumeRandomLengthString(300));
          list.push_back(TVarRec::FromShortString(shorts.back().get()));
          break;
        }
        case 8: list.push_back(TVarRec::FromChar(fdp.ConsumeIntegral<char>())); break;
        // Setting the lowest bit makes the address odd and never null: a drawn 0 becomes 1.
        case 9:
          // An address that must only ever be printed.
          list.push_back(TVarRec::FromPointer(reinterpret_cast<void*>(fdp.ConsumeIntegral<std::uintptr_t>() | 1u)));
          break;
        default: list.push_back(TVarRec::FromBoolean(fdp.ConsumeBool())); break;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t split = all.find('\0');
  std::string_view patternText = all.substr(0, split);
  // Without a zero byte `split` is npos, and npos + 1 wraps to 0, which would feed the whole
  // pattern in again as argument data. For "%d", zero, "abc", `split` is 2 and the rest is "abc".
  std::string_view rest = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  FuzzedDataProvider fdp(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());

  // The settings are global to the process and one process runs many inputs, so they are put back
  // at the end to keep each result dependent on its own data.
  brindle::TFormatSettings saved = brindle::FormatSettings;
  brindle::FormatSettings.DecimalSeparator = fdp.ConsumeBool() ? '.' : ',';
  // Any character can come up here, including zero or the decimal separator itself.
  brindle::FormatSettings.ThousandSeparator = fdp.ConsumeBool() ? ',' : fdp.ConsumeIntegral<char>();
  brindle::FormatSettings.CurrencyFormat = fdp.ConsumeIntegralInRange<std::uint8_t>(0, 3);
  brindle::FormatSettings.NegCurrFormat = fdp.ConsumeIntegralInRange<std::uint8_t>(0, 15);
  brindle::FormatSettings.CurrencyDecimals = fdp.ConsumeIntegral<std::uint8_t>();
  brindle::FormatSettings.CurrencyString = fdp.ConsumeRandomLengthString(8);
  if (brindle::FormatSettings.DecimalSeparator == '\0') brindle::FormatSettings.DecimalSeparator = '.';

  // Built after the settings because it may use up all the remaining data.
  Arguments args(fdp);
  brindle::AnsiString pattern(patternText.data(), patternText.size());
  // EConvertError is the one exception accepted; any other leaves the function and ends the run as
  // a failure.
  try {
    brindle::AnsiString result = brindle::Format(pattern, args.list);
    // Exactly 4096 characters still pass; 4097 are reported.
    if (result.size() > MaxResult) Finding("Format result longer than 4096 characters");
    if (result.c_str()[result.size()] != '\0') Finding("Format result not zero-terminated");
  } catch (const brindle::EConvertError&) {
  }
  // Reached both after a normal return and after a caught EConvertError.
  brindle::FormatSettings = saved;
  return 0;
}
