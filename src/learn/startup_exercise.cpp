// Brindle - the sample calls the workbench runs through the library before its window opens
#include <unistd.h>

#include <atomic>

#include "brindle/brindle.h"
#include "brindle/learn.h"

namespace brindle::learn {

namespace {

void TerminalBell() {
  // Before a window system is up the bell of the terminal the program was
  // started from is the only standard beep there is.
  if (::isatty(STDERR_FILENO)) {
    const char bell = '\a';
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, &bell, 1);
  }
}

std::atomic<BeepHandler> beepHandler{nullptr};

// The exercise's variables. Nothing reads them afterwards; they live for one
// run. The short text is a whole ShortString, more room than the 31
// characters and zero that the samples store into it.
struct Samples {
  Extended SampleReal = 0;
  float SampleSingle = 0;
  std::int64_t SampleInt64 = 0;
  Currency SampleCurrency = 0;
  Currency FormattedCurrency = 0;
  AnsiString SampleText;
  AnsiString SamplePattern;
  ShortString SampleShortText{};
  std::int32_t SampleCount = 0;
  std::uint32_t SampleUnsigned = 0;
  std::int32_t SampleSigned = 0;
};

TVarRec At(void* variable) { return TVarRec::FromPointer(variable); }
const TVarRec NoDestination = TVarRec::FromPointer(nullptr);

// Formats amount with "%m" (between blanks when padded) and reads it back with
// "%M"; true when one value came back equal to it.
bool CurrencyReadsBack(Samples& s, Currency amount, const char* pattern) {
  s.FormattedCurrency = amount;
  s.SampleCurrency = 0;
  s.SampleText = Format(pattern, {TVarRec::FromCurrency(&s.FormattedCurrency)});
  s.SampleCount = DeFormat(s.SampleText, "%M", {At(&s.SampleCurrency)});
  return s.SampleCount == 1 && s.SampleCurrency == s.FormattedCurrency;
}

}  // namespace

BeepHandler SetBeepHandler(BeepHandler handler) noexcept { return beepHandler.exchange(handler); }

void Beep() {
  BeepHandler handler = beepHandler.load();
  (handler ? handler : TerminalBell)();
}

void RunStartupExercise() {
  Samples s;

  // Reals, 64-bit integers and their texts.
  DeFormat("1.23e456", "%f", {At(&s.SampleReal)});
  DeFormat("-0xEeddef0b4e93e34f", "%Li", {At(&s.SampleInt64)});
  s.SampleText = Int64ToDecText(s.SampleInt64);
  sscanf("-01777777777777777777777", "%Li", {&s.SampleInt64});
  s.SampleText = Int64ToHexText(s.SampleInt64);
  s.SampleText = Int64ToOctText(s.SampleInt64);

  // Texts, scan sets and widths taken from the list.
  sscanf(" Your name and age :  Alice , 7", "%*[^:]: %30hs , %Hu", {&s.SampleShortText, &s.SampleUnsigned});
  DeFormat(" Name and age: Anna Maria Bergman , 2300", " %[^:]: %*h[^,] , %u",
           {NoDestination, TVarRec::FromInteger(30), At(&s.SampleShortText), At(&s.SampleCount)});
  DeFormat(" Uses scanf;  {this is a comment} ", "%[^{]{ %l[^}] ", {NoDestination, At(&s.SampleText)});
  // The store replaces the very text being scanned.
  s.SampleText = " Parameter = Value  # Everything after # is ignored";
  sscanf(s.SampleText.c_str(), " %l[^#]", {&s.SampleText});

  // An amount too large for a Currency.
  s.SampleText = "$123456789123456789";
  try {
    DeFormat(s.SampleText, "$%m", {At(&s.SampleCurrency)});
  } catch (const EOverflow&) {
    Beep();
  }

  // Every currency layout, written by Format and read back. A layout that
  // does not read back ends the negative layouts for that positive one.
  for (int c = 0; c <= 3; ++c) {
    FormatSettings.CurrencyFormat = static_cast<std::uint8_t>(c);
    for (int k = 0; k <= 15; ++k) {
      FormatSettings.NegCurrFormat = static_cast<std::uint8_t>(k);
      if (!CurrencyReadsBack(s, 9876543210100, " %m ")) break;
      if (!CurrencyReadsBack(s, -9876543210100, "%m")) break;
    }
  }

  s.SampleText = "128";
  sscanf(s.SampleText.c_str(), "%Hd", {&s.SampleSigned});

  s.SampleCurrency = -1234567890987;
  s.SampleText = Format("%m", {TVarRec::FromCurrency(&s.SampleCurrency)});
  s.SampleCurrency = TextToCurrency(s.SampleText);
  s.SampleText = Format("%m", {TVarRec::FromCurrency(&s.SampleCurrency)});
  s.SampleCurrency = 0;
  DeFormat(s.SampleText, "%M", {At(&s.SampleCurrency)});

  // A stream.
  {
    TMemoryStream stream;
    s.SamplePattern = "Total price for %d pieces of %s is \r\n\t\t%f";
    Extended price = 12345.67L;
    AnsiString gold = "gold";
    s.SampleText = Format(s.SamplePattern,
                          {TVarRec::FromInteger(5), TVarRec::FromAnsiString(gold), TVarRec::FromExtended(&price)});
    stream.Write(s.SampleText.data(), static_cast<std::int32_t>(s.SampleText.size()));
    stream.Seek(0, soBeginning);
    s.SampleCurrency = 0;
    s.SampleUnsigned = 0;
    s.SampleShortText.Length = 0;
    s.SampleCount =
        fscanf(stream, s.SamplePattern.c_str(), {&s.SampleUnsigned, s.SampleShortText.Chars, &s.SampleSingle});
  }

  sscanf("45e6", "%e", {&s.SampleReal});
  s.SampleCount = 10;
  sscanf("Variable_i_will_be_overwritten!", "%s", {s.SampleShortText.Chars});
  DeFormat(" -2", "%d", {At(&s.SampleSigned)});
  // A value where an address belongs: the engine reads the 0 as no destination.
  s.SampleCount = 0;
  DeFormat(" 12345 ", "%d", {TVarRec::FromInteger(s.SampleCount)});
}

}  // namespace brindle::learn
