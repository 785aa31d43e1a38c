// Brindle fuzzing - Format, then DeFormat or sscanf, must give back the value written
//
// Integers through %d and %x, currency amounts through %m and %M in every one
// of the 4 positive and 16 negative layouts, and the Int64 text helpers read
// back by %Li. Values, layouts, symbols and separators come from the data.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "brindle/currency.h"
#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/format.h"
#include "brindle/format_settings.h"
#include "brindle/int64_text.h"
#include "brindle/sscanf.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"

using brindle::AnsiString;
using brindle::TVarRec;

namespace {

[[noreturn]] void Mismatch(const char* what, const AnsiString& text, long long wrote, long long read) {
  std::fprintf(stderr, "round trip failed: %s: text \"%s\" wrote %lld read %lld\n", what, text.c_str(), wrote, read);
  std::abort();
}

void Integers(std::int32_t value) {
  AnsiString decimal = brindle::Format("%d", {TVarRec::FromInteger(value)});
  std::int32_t read = ~value;
  if (brindle::sscanf(decimal.c_str(), "%d", {&read}) != 1 || read != value)
    Mismatch("Format %d then sscanf %d", decimal, value, read);
  read = ~value;
  if (brindle::DeFormat(decimal, "%d", {TVarRec::FromPointer(&read)}) != 1 || read != value)
    Mismatch("Format %d then DeFormat %d", decimal, value, read);

  AnsiString hex = brindle::Format("%x", {TVarRec::FromInteger(value)});
  read = ~value;
  if (brindle::sscanf(hex.c_str(), "%x", {&read}) != 1 || read != value)
    Mismatch("Format %x then sscanf %x", hex, value, read);
  read = ~value;
  if (brindle::DeFormat(hex, "%x", {TVarRec::FromPointer(&read)}) != 1 || read != value)
    Mismatch("Format %x then DeFormat %x", hex, value, read);
}

void Int64s(std::int64_t value) {
  std::int64_t wrote = value;
  AnsiString hex = brindle::Format("%x", {TVarRec::FromInt64(&wrote)});
  std::int64_t read = ~value;
  if (brindle::sscanf(hex.c_str(), "%Lx", {&read}) != 1 || read != value)
    Mismatch("Format %x of an Int64 then sscanf %Lx", hex, value, read);

  const AnsiString texts[] = {brindle::Int64ToDecText(value), brindle::Int64ToHexText(value),
                              brindle::Int64ToOctText(value)};
  for (const AnsiString& text : texts) {
    read = ~value;
    if (brindle::sscanf(text.c_str(), "%Li", {&read}) != 1 || read != value)
      Mismatch("Int64 text then sscanf %Li", text, value, read);
  }
  // DeFormat's %i reads decimal and hexadecimal, never octal.
  for (int k = 0; k < 2; ++k) {
    read = ~value;
    if (brindle::DeFormat(texts[k], "%Li", {TVarRec::FromPointer(&read)}) != 1 || read != value)
      Mismatch("Int64 text then DeFormat %Li", texts[k], value, read);
  }
}

constexpr std::array<const char*, 6> Symbols = {"$", "Cr", "DM", "kr", "\xE2\x82\xAC", "Fr."};

void Currencies(FuzzedDataProvider& fdp) {
  // 17 significant digits at most: Format prints an amount through an
  // extended real, which holds 19, so every digit written is exact.
  brindle::Currency value = fdp.ConsumeIntegral<std::int64_t>() % 100000000000000000;
  bool fourDecimals = fdp.ConsumeBool();
  if (!fourDecimals) value -= value % 100;  // two decimals print every digit of such a value
  bool commaDecimal = fdp.ConsumeBool();

  brindle::FormatSettings.DecimalSeparator = commaDecimal ? ',' : '.';
  brindle::FormatSettings.ThousandSeparator = commaDecimal ? '.' : ',';
  brindle::FormatSettings.CurrencyDecimals = fourDecimals ? 4 : 2;
  brindle::FormatSettings.CurrencyString = Symbols[fdp.ConsumeIntegralInRange<std::size_t>(0, Symbols.size() - 1)];
  // Fr. holds the full stop; with it as the decimal separator the symbol would
  // read as part of the amount, which no locale does.
  if (!commaDecimal && brindle::FormatSettings.CurrencyString == "Fr.") brindle::FormatSettings.CurrencyString = "Fr";
  brindle::FormatSettings.CurrencyFormat = fdp.ConsumeIntegralInRange<std::uint8_t>(0, 3);
  brindle::FormatSettings.NegCurrFormat = fdp.ConsumeIntegralInRange<std::uint8_t>(0, 15);

  brindle::Currency wrote = value;
  AnsiString written = brindle::Format("%m", {TVarRec::FromCurrency(&wrote)});
  brindle::Currency read = ~value;
  if (brindle::DeFormat(written, "%M", {TVarRec::FromCurrency(&read)}) != 1 || read != value)
    Mismatch("Format %m then DeFormat %M", written, value, read);
  read = ~value;
  try {
    read = brindle::TextToCurrency(written);
  } catch (const brindle::EConvertError&) {
    Mismatch("Format %m then TextToCurrency", written, value, read);
  }
  if (read != value) Mismatch("Format %m then TextToCurrency", written, value, read);

  // The plain amount, without the symbol, through %n and %m.
  AnsiString plain = brindle::Format(fourDecimals ? "%.4n" : "%.2n", {TVarRec::FromCurrency(&wrote)});
  read = ~value;
  if (brindle::DeFormat(plain, "%m", {TVarRec::FromCurrency(&read)}) != 1 || read != value)
    Mismatch("Format %n then DeFormat %m", plain, value, read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  brindle::TFormatSettings saved = brindle::FormatSettings;
  switch (fdp.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: Integers(fdp.ConsumeIntegral<std::int32_t>()); break;
    case 1: Int64s(fdp.ConsumeIntegral<std::int64_t>()); break;
    default: Currencies(fdp); break;
  }
  brindle::FormatSettings = saved;
  return 0;
}
