// Brindle - the table reader: lines under one compiled pattern into typed columns, chunks of whole lines on threads
#include "brindle/table.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "brindle/real48.h"
#include "scan/table_destinations.h"
#include "scan/table_layout.h"

namespace brindle {

namespace {

using table::Destinations;
using table::PlannedDirective;
using table::SlotForm;

// Bounds the argument indexes a DeFormat pattern may name. Plan sizes the slot list by the highest
// index used, so this bound also caps the number of slots.
constexpr std::int32_t MaxArguments = MaxTableArguments;

// Expects d to come from a compile of this same pattern, since its offset and length are used to
// cut the directive's text out of it.
std::string Label(const PatternDirective& d, std::string_view pattern) {
  return detail::DirectiveLabel(d.number, pattern.substr(d.offset, d.length));
}

[[noreturn]] void RefuseIssue(const PatternIssue& issue, std::string_view pattern, PatternSyntax syntax) {
  const std::string label = detail::DirectiveLabel(issue.directive, pattern.substr(issue.offset, issue.length));
  // Offset of the directive's last character: offset 3 and length 2 give 4. An empty issue keeps
  // its own offset, so that length - 1 does not wrap.
  const std::size_t last = issue.offset + (issue.length > 0 ? issue.length - 1 : 0);
  switch (issue.what) {
    case PatternIssueKind::ScanSetNotClosed:
      throw ETablePattern(label + ": the scan set has no closing ']'", issue.offset);
    case PatternIssueKind::CurrencyNotConverted:
      throw ETablePattern(label + ": the scanf engine reads no currency amounts (DeFormat does)", last);
    default:
      (void)syntax;
      // The offset is held inside the pattern, and is 0 for an empty one, where size() - 1 would
      // wrap.
      throw ETablePattern(label + " is invalid", std::min(last, pattern.empty() ? 0 : pattern.size() - 1));
  }
}

ColumnType IntegerColumn(StoredType stores, bool isSigned) noexcept {
  switch (stores) {
    case StoredType::Int8: return isSigned ? ColumnType::Int8 : ColumnType::UInt8;
    case StoredType::Int16: return isSigned ? ColumnType::Int16 : ColumnType::UInt16;
    case StoredType::Int64: return isSigned ? ColumnType::Int64 : ColumnType::UInt64;
    // Whatever is not 8, 16 or 64 bits wide counts as 32 bits, matching the default of FormOf, so
    // slot and column agree on the size read back.
    default: return isSigned ? ColumnType::Int32 : ColumnType::UInt32;
  }
}

SlotForm FormOf(StoredType stores) noexcept {
  switch (stores) {
    case StoredType::Int8: return SlotForm::Int8;
    case StoredType::Int16: return SlotForm::Int16;
    case StoredType::Int64: return SlotForm::Int64;
    case StoredType::Real48: return SlotForm::Real48;
    case StoredType::Single: return SlotForm::Single;
    case StoredType::Double: return SlotForm::Double;
    case StoredType::Extended: return SlotForm::Extended;
    case StoredType::Currency: return SlotForm::Currency;
    case StoredType::Chars: return SlotForm::Chars;
    case StoredType::Text: return SlotForm::Text;
    case StoredType::ShortString: return SlotForm::ShortText;
    case StoredType::AnsiString: return SlotForm::LongText;
    default: return SlotForm::Int32;
  }
}

// The form decides first, because Plan may have changed it from what the directive stores by
// itself. The integer forms do not carry a sign, so for those the stored type and isSigned are
// needed too.
ColumnType ColumnOf(SlotForm form, StoredType stores, bool isSigned) noexcept {
  switch (form) {
    case SlotForm::Single: return ColumnType::Single;
    case SlotForm::Double:
    // A Real48 slot makes a Double column: Destinations widens the six-byte value when it is read
    // or appended, so no column holds the Pascal format.
    case SlotForm::Real48: return ColumnType::Double;
    case SlotForm::Extended: return ColumnType::Extended;
    case SlotForm::Currency: return ColumnType::Currency;
    case SlotForm::Chars:
    case SlotForm::Text:
    case SlotForm::ShortText:
    case SlotForm::LongText: return ColumnType::Text;
    default: return IntegerColumn(stores, isSigned);
  }
}

// d and i read signed numbers; u, o, x and p unsigned ones.
bool ReadsSigned(ConversionCode code) noexcept { return (code & RadixDecimal) != 0 && (code & Unsigned) == 0; }

// A suppressed C-style directive as the engine is to run it: storing into a
// hidden destination, so that the count shows whether it was carried out
// (the cursors alone do not when plain text or the pattern's end follows
// it). It reads exactly as before, since a modifier changes only the store:
// a real stores as Extended, which never overflows, and a text into a plain
// array, which allocates nothing.
std::string StoringForm(std::string_view text, ConversionCode kind, SlotForm& form) {
  // text begins with "%*", so the width digits, if there are any, start at index 2. The star is
  // dropped by building the result from these parts.
  std::size_t digitsEnd = 2;
  while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') ++digitsEnd;
  const std::string_view digits = text.substr(2, digitsEnd - 2);
  if (kind == KindReal) {
    // form must change together with the text: the engine stores through an untyped pointer, and
    // Destinations picks the address and room by form. "%*5lf" becomes "%5Lf" with an Extended
    // slot.
    form = SlotForm::Extended;
    return "%" + std::string(digits) + "L" + text.back();
  }
  if (kind == KindString || kind == KindScanSet) {
    form = SlotForm::Text;
    // Starting the search at digitsEnd passes over a length modifier before the set, so
    // "%*5l[a-z]" becomes "%5[a-z]". For a string the last character is the letter, so "%*10ls"
    // becomes "%10s".
    const std::size_t letter = kind == KindScanSet ? text.find('[', digitsEnd) : text.size() - 1;
    return "%" + std::string(digits) + std::string(text.substr(letter));
  }
  // Integers and %c keep their modifiers, and form stays as the caller set it: "%*5hd" becomes
  // "%5hd".
  return "%" + std::string(text.substr(2));
}

// Whether a DeFormat scan set takes the zero byte, which a character array would end the text at.
bool SetHoldsZero(std::string_view text) {
  const std::size_t open = text.find('[');
  if (open == std::string_view::npos) return false;
  const char* cursor = text.data() + open + 1;
  ScanSet set;
  ParseScanSet(cursor, text.data() + text.size(), set);
  return set.Contains(0);
}

// Lays a pattern out. For a table, suppressed C-style fields store into
// hidden destinations (so that a run's count tells whether each was carried
// out); for a record scanner the pattern runs as written, so that count and
// cursors are the engine's own.
std::unique_ptr<TablePlan::Layout> Plan(std::string_view patternText, PatternSyntax syntax, bool forTable) {
  auto layout = std::make_unique<TablePlan::Layout>();
  TablePlan::Layout& l = *layout;
  l.syntax = syntax;
  // The pattern is compiled twice. This first compile finds the directives and issues in the text
  // as written; the second one, below, is of the rewritten text that is run on lines.
  const CompiledPattern user(patternText, syntax);
  l.pattern = std::string(user.text());
  const std::string_view pattern = l.pattern;
  // Refused before any directive is laid out, so the loop below works on a pattern without issues.
  if (user.issue().what != PatternIssueKind::None) RefuseIssue(user.issue(), pattern, syntax);

  // engineText is the pattern with some directives replaced, and copied is how far the written
  // pattern has been carried over. For a table "%*3d x %s" becomes "%3d x %s": the %s lies at 7 to
  // 9 as written and at 6 to 8 for the engine, with two slots but one column.
  std::string engineText;
  std::size_t copied = 0;
  std::vector<bool> taken;
  for (const PatternDirective& d : user.directives()) {
    const std::string_view text = pattern.substr(d.offset, d.length);
    const ConversionCode kind = KindOf(d.code);
    PlannedDirective p;
    p.number = d.number;
    p.start = d.offset;
    p.end = d.offset + d.length;
    p.skipsSpace = d.skips != SpaceRule::None;
    std::string engineDirective(text);
    bool isSigned = false;
    if (syntax == PatternSyntax::Scanf) {
      isSigned = kind == KindCount || (kind == KindInteger && ReadsSigned(d.code));
      if (d.code > 0) {
        p.slot = static_cast<std::int32_t>(l.slots.size());
        p.column = true;
        l.slots.push_back(FormOf(d.stores));
        p.counted = kind != KindCount;
        p.stored = true;
      } else if (kind != KindCount && forTable) {
        // The suppressed flag is masked off to learn what the directive would store without its
        // star. The slot made here gets no column, so its value is not given out, but it counts in
        // slotTotal.
        SlotForm form = FormOf(detail::StoredTypeOf(syntax, d.code & ~Suppressed));
        engineDirective = StoringForm(text, kind, form);
        p.slot = static_cast<std::int32_t>(l.slots.size());
        l.slots.push_back(form);
        p.counted = true;
        p.stored = true;
      }
    } else {
      // An asterisk index or width takes a number from an argument list,
      // which a table has not; the engine stops at the first one, so it is
      // refused first. A precision's asterisk passes over its element unread.
      if (d.width_from_argument || d.index_from_argument) {
        throw ETablePattern(Label(d, pattern) + ": a '*' takes its number from the argument list, and a table has none;"
                                                " write the number itself",
                            d.offset + static_cast<std::size_t>(text.find('*')));
      }
      if (d.argument < 0 || d.argument >= MaxArguments) {
        throw ETablePattern(Label(d, pattern) + ": argument index " + std::to_string(d.argument) +
                                " is out of range (0 to " + std::to_string(MaxArguments - 1) + ")",
                            d.offset + 1);
      }
      const auto element = static_cast<std::size_t>(d.argument);
      // Grown to the highest index met so far; the new entries are false, meaning free.
      if (element >= taken.size()) taken.resize(element + 1);
      if (taken[element]) {
        throw ETablePattern(Label(d, pattern) + " takes argument " + std::to_string(element) +
                                ", which an earlier directive takes already; each directive stores into its own",
                            d.offset + 1);
      }
      taken[element] = true;
      isSigned = kind == KindInteger && ReadsSigned(d.code);
      p.slot = d.argument;
      p.column = true;
      p.counted = true;
      p.stored = true;
      // DeFormat slots follow argument indexes while columns follow the directives. "%1:s %0:d"
      // first makes two slots and fills slot 1, then slot 0, leaving columns with slots 1 and 0.
      // Indexes that no directive names stay Unused but keep their place, so that later elements
      // do not shift.
      if (l.slots.size() <= element) l.slots.resize(element + 1, SlotForm::Unused);
      SlotForm form = FormOf(d.stores);
      // A set that takes the zero byte stores into an AnsiString, which keeps its length.
      if (form == SlotForm::Text && kind == KindScanSet && SetHoldsZero(text)) {
        // Form and directive text change as a pair, or the engine would treat a character array as
        // an AnsiString. The "l" goes just before the bracket, after an index or width.
        form = SlotForm::LongText;
        const std::size_t open = text.find('[');
        engineDirective = std::string(text.substr(0, open)) + "l" + std::string(text.substr(open));
      }
      l.slots[element] = form;
    }
    // Literal text between the previous directive and this one is copied unchanged. engineStart is
    // taken after this and engineEnd after the directive, so the two bounds enclose the replaced
    // text.
    engineText.append(pattern, copied, d.offset - copied);
    p.engineStart = engineText.size();
    engineText += engineDirective;
    p.engineEnd = engineText.size();
    copied = p.end;
    // DeFormat may name its slots in any order, so the widths grow when a higher slot turns up.
    // Destinations reads slots and slotWidths with the same index, and the resize after the loop
    // keeps them of equal length.
    if (p.slot >= 0 && static_cast<std::size_t>(p.slot) >= l.slotWidths.size()) l.slotWidths.resize(p.slot + 1, 0);
    if (p.slot >= 0) {
      const bool chars = l.slots[p.slot] == SlotForm::Chars;
      // A %c without a width takes one character, and its slot has no room for a zero. A text
      // without a width keeps 0, which Destinations takes as room for a whole line.
      l.slotWidths[p.slot] = chars && d.width == 0 ? 1 : d.width;
    }
    if (p.column) {
      l.columns.push_back(TablePlanColumn{std::to_string(d.number) + ":" + std::string(text), d.number,
                                          ColumnOf(l.slots[p.slot], d.stores, isSigned)});
      l.columnSlots.push_back(static_cast<std::size_t>(p.slot));
    }
    // A stored %n counts here although its counted flag is false: slotTotal is compared with the
    // number of destinations stored, not with the fields converted.
    if (p.stored) ++l.slotTotal;
    l.directives.push_back(p);
  }
  engineText.append(pattern, copied, std::string::npos);
  l.slotWidths.resize(l.slots.size(), 0);
  // Such a directive adds nothing to the store count, so Matched needs another sign that it was
  // reached.
  l.endsWithCount = !l.directives.empty() && !l.directives.back().stored &&
                    l.directives.back().engineEnd == engineText.size();
  l.engine = CompiledPattern(engineText, syntax);
  // One pair of prefixes for each directive, under the same index k. They share the engine's
  // slots, so running one writes into the same destinations as the full pattern.
  for (const PlannedDirective& p : l.directives) {
    l.before.emplace_back(std::string_view(engineText).substr(0, p.engineStart), syntax);
    l.through.emplace_back(std::string_view(engineText).substr(0, p.engineEnd), syntax);
  }
  return layout;
}

// What one run of the engine left.
struct Run {
  // Holds this run's cursors only if threw is false. After a throw it still has what an earlier
  // run left in a reused Run, so threw is to be tested first.
  PatternStop stop;
  bool threw = false;
  std::string error;
};

// A piece of one input: whole lines.
struct Chunk {
  // Index into the inputs. Offset and size are in bytes within that input, and a chunk does not
  // reach across two of them.
  std::size_t input = 0;
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct ChunkStop {
  std::uint64_t lineIndex;  // in the chunk
  // Where the line lies in the chunk, kept so that its text can be cut out again when the
  // diagnostics are worded after the threads are done.
  std::size_t lineOffset, lineLength;
  LineStop stop;
};

struct ChunkResult {
  std::uint64_t lines = 0;
  std::uint64_t matched = 0;
  std::vector<std::vector<unsigned char>> bytes;
  std::vector<std::vector<std::uint64_t>> offsets;  // texts: each row's end, from the chunk's first
  std::vector<ChunkStop> stops;
  bool stoppedEarly = false;
};

// Runs a laid-out pattern over lines into one thread's destinations, and
// says where a line that did not match stopped.
class LineScanner {
 public:
  // Keeps references to the layout and the settings, and engineText_ is a view into the layout's
  // compiled pattern. The layout has to outlive the scanner, and the settings must live through
  // every run that uses them.
  LineScanner(const TablePlan::Layout& l, const TFormatSettings& settings)
      : layout_(l), engineText_(l.engine.text()), settings_(&settings), destinations_(l) {
    if (l.syntax == PatternSyntax::DeFormat) {
      for (std::size_t k = 0; k < l.directives.size(); ++k) {
        if (l.directives[k].slot >= 0 && l.slots[l.directives[k].slot] == SlotForm::Chars) deformatChars_.push_back(k);
      }
    }
  }

  // Runs the pattern over text as written, for a record scanner: the
  // engine's stop; the values of the first stop.stored columns are valid.
  PatternStop RunRecord(std::string_view text, const TFormatSettings& settings) {
    // Remembered as well as passed on, because the prefix runs in CountCharsTaken go through
    // RunEngine, which takes its settings from here. An engine exception leaves this method
    // uncaught, unlike in Read.
    settings_ = &settings;
    destinations_.Prepare(text.size());
    PatternStop stop = layout_.syntax == PatternSyntax::Scanf
                           ? layout_.engine.Scan(text, destinations_.Pointers())
                           : layout_.engine.DeFormat(text, destinations_.Elements(), settings);
    // A %c can come up short only where the text ran out, so the extra runs are left out when the
    // cursor stopped before the end. Prepare has set taken to -1, which stands for the full width.
    if (!deformatChars_.empty() && stop.input_stop >= text.size()) CountCharsTaken(text);
    return stop;
  }
  const Destinations& Stored() const noexcept { return destinations_; }

  // Reads one line into the destinations; whether it matched. Stop() then
  // places the stop of one that did not.
  bool Read(std::string_view line) {
    if (layout_.syntax == PatternSyntax::DeFormat && line.size() > static_cast<std::size_t>(INT32_MAX)) {
      // DeFormat reads 31-bit lengths: the rest of such a line would go unread.
      tooLong_ = true;
      return false;
    }
    // Cleared before the run, or Stop would go on reporting an earlier overlong line.
    tooLong_ = false;
    destinations_.Prepare(line.size());
    // last_ is reused from line to line and read by Stop, so Stop must be asked about this line
    // before the next Read.
    RunEngine(layout_.engine, line, last_);
    if (last_.threw) return false;
    if (!deformatChars_.empty() && last_.stop.input_stop >= line.size()) CountCharsTaken(line);
    // False here does not mean that nothing was stored: the fields before the stop have already
    // overwritten the last line's values.
    return Matched(last_.stop);
  }

  // Where the last line read stopped.
  LineStop Stop(std::string_view line) {
    if (tooLong_) {
      LineStop stop;
      stop.in_literal = layout_.directives.empty();
      stop.error = "the line is longer than DeFormat reads (2147483647 bytes)";
      return stop;
    }
    // After a throw there are no cursors to go by, so the line is run again in pieces. That
    // overwrites the destinations; the other branch works from last_ and leaves them alone.
    return last_.threw ? DiagnoseException(line, last_.error) : Locate(line, last_.stop);
  }

  // The input cursor after a run of the pattern cut before or through directive k.
  std::size_t InputStop(const CompiledPattern& prefix, std::string_view line) {
    // The line may be longer than the one last read, so room is made first. The run stores into
    // the shared destinations, and the values of an earlier Read are gone afterwards.
    destinations_.Prepare(line.size());
    return RunEngine(prefix, line).stop.input_stop;
  }

 private:
  Run RunEngine(const CompiledPattern& pattern, std::string_view line) {
    Run run;
    RunEngine(pattern, line, run);
    return run;
  }
  // The same into run, whose message is set only when the run threw.
  void RunEngine(const CompiledPattern& pattern, std::string_view line, Run& run) {
    run.threw = false;
    try {
      run.stop = layout_.syntax == PatternSyntax::Scanf ? pattern.Scan(line, destinations_.Pointers())
                                                        : pattern.DeFormat(line, destinations_.Elements(), *settings_);
    } catch (const Exception& e) {
      run.threw = true;
      run.error = e.Message().str();
    }
  }

  // True also when from is at or past the end, as nothing is left to object to.
  bool OnlySpace(std::string_view text, std::size_t from) const noexcept {
    const SpaceRule rule = SpaceRuleOf(layout_.syntax);
    for (std::size_t q = from; q < text.size(); ++q) {
      if (!IsSpace(rule, text[q]) && !(layout_.syntax == PatternSyntax::Scanf && text[q] == '\0')) return false;
    }
    return true;
  }

  // The pattern carried out to its end: every destination stored, and
  // nothing but white space (which matches no characters as well) left.
  bool Matched(const PatternStop& s) const noexcept {
    // A missing store settles it at once. The checks below are for what the count cannot show: a
    // final %n without a store, and literal text after the last field.
    if (s.stored != layout_.slotTotal) return false;
    if (layout_.endsWithCount && s.input_ended) return false;
    return s.pattern_stop == engineText_.size() || OnlySpace(engineText_, s.pattern_stop);
  }

  void CountCharsTaken(std::string_view line) {
    // DeFormat's %c takes its width or what is left of the line, whichever
    // is less, and stores no terminator: a field that ran into the line's
    // end starts where a run of the pattern up to it stops.
    for (const std::size_t k : deformatChars_) {
      const PlannedDirective& d = layout_.directives[k];
      // Returns its own Run and so leaves last_ as the full run made it. Prepare must not be
      // called in this loop, as it would reset the counts already set.
      const Run before = RunEngine(layout_.before[k], line);
      const std::size_t width = layout_.slotWidths[d.slot] > 0 ? static_cast<std::size_t>(layout_.slotWidths[d.slot])
                                                               : 1;
      const std::size_t from = std::min(before.stop.input_stop, line.size());
      // For a %4c on a 4-byte line where the run up to it stops at 2, min(4, 4 - 2) gives 2
      // characters taken. Where the field fits, the result is its full width.
      destinations_.SetTaken(static_cast<std::size_t>(d.slot),
                             static_cast<std::int64_t>(std::min(width, line.size() - from)));
    }
    // The runs stored again what the whole run stored: the same values.
  }

  LineStop Locate(std::string_view line, const PatternStop& s) const {
    LineStop stop;
    stop.column = s.input_stop;
    // A C-style run takes a zero byte as the end of its input, so an ended input with the cursor
    // still inside the line means that it rests on such a byte.
    stop.at_zero_byte = layout_.syntax == PatternSyntax::Scanf && s.input_ended && s.input_stop < line.size();
    table::Locate(layout_, s.pattern_stop, s.stored, s.input_ended, stop);
    return stop;
  }

  LineStop DiagnoseException(std::string_view line, const std::string& error) {
    // The engine leaves no cursors when a store throws. The directive that
    // threw is the first whose run up to its end throws; its field starts
    // where the run up to it stops, after the white space it skips.
    LineStop stop;
    stop.error = error;
    // The prefixes are tried from the shortest on, so the first one to throw names the directive.
    // This costs up to one run for each directive, paid only for a line that threw.
    std::size_t k = 0;
    while (k < layout_.directives.size() && !RunEngine(layout_.through[k], line).threw) ++k;
    // No prefix threw again, so no directive can be named. The stop goes to the pattern's end,
    // with an index one past the last directive, which ReadTable turns into number 0.
    if (k == layout_.directives.size()) {
      stop.directive = k;
      stop.in_literal = true;
      stop.pattern_offset = layout_.pattern.size();
      return stop;
    }
    std::size_t column = std::min(RunEngine(layout_.before[k], line).stop.input_stop, line.size());
    if (layout_.directives[k].skipsSpace) {
      while (column < line.size() && IsSpace(SpaceRuleOf(layout_.syntax), line[column])) ++column;
    }
    stop.directive = k;
    stop.pattern_offset = layout_.directives[k].start;
    stop.column = column;
    return stop;
  }

  const TablePlan::Layout& layout_;
  std::string_view engineText_;  // the pattern the engine runs
  const TFormatSettings* settings_;
  Destinations destinations_;
  std::vector<std::size_t> deformatChars_;
  Run last_;
  bool tooLong_ = false;
};

// Chunks of about `nominal` bytes of whole lines.
void CutChunks(std::size_t input, std::string_view bytes, std::size_t nominal, std::vector<Chunk>& chunks) {
  for (std::size_t from = 0; from < bytes.size();) {
    // ChunkEnd must give a position past from, or the loop would not end. An empty input adds no
    // chunk.
    const std::size_t to = ChunkEnd(bytes, from, nominal);
    chunks.push_back(Chunk{input, from, to - from});
    from = to;
  }
}

// A file's bytes: mapped when it is a regular file, read whole otherwise.
class FileBytes {
 public:
  explicit FileBytes(const std::string& path) : path_(path) {
    // The destructor does not run when a constructor throws, so each way out below closes the
    // descriptor by hand.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      // Saved before close, which may change errno.
      const int e = errno;
      ::close(fd);
      Fail(e);
    }
    // Opening a directory for reading succeeds, so it is turned away here with a clear error
    // instead of at the first read.
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      Fail(EISDIR);
    }
    // mmap refuses a length of zero. A file that reports size 0 goes to the read loop, which also
    // picks up special files whose contents do not show in their size.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        // The mapping stays valid after the descriptor is closed. If mmap fails, the descriptor is
        // still open and the read loop below takes over.
        map_ = p;
        mapped_ = static_cast<std::size_t>(st.st_size);
        ::madvise(p, mapped_, MADV_SEQUENTIAL);
        ::close(fd);
        return;
      }
    }
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        // A signal may interrupt a read before it delivers a byte; that is no failure, and the
        // read is tried again.
        if (errno == EINTR) continue;
        const int e = errno;
        ::close(fd);
        Fail(e);
      }
      read_.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
  // A copy would unmap the same pages a second time.
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
    if (map_ != nullptr) ::munmap(map_, mapped_);
  }
  // The view lasts as long as this object. A short read_ may keep its characters inside the object
  // itself, so the object must not be moved while the view is in use.
  std::string_view Bytes() const noexcept {
    return map_ != nullptr ? std::string_view(static_cast<const char*>(map_), mapped_) : std::string_view(read_);
  }

 private:
  [[noreturn]] void Fail(int error) const {
    throw EFOpenError(AnsiString("Cannot open file " + path_ + ": " + std::strerror(error)));
  }
  std::string path_;
  void* map_ = nullptr;
  std::size_t mapped_ = 0;
  std::string read_;
};

}  // namespace

struct LineReader::State {
  State(const TablePlan& p, const TFormatSettings* s)
      : plan(p), settings(s != nullptr ? *s : FormatSettings), scanner(p.layout(), s != nullptr ? *s : settings) {}
  // A reference, so the plan must outlive the reader and must not be assigned to meanwhile:
  // assignment replaces the layout that the scanner points into.
  const TablePlan& plan;
  // Declared before scanner because members are built in this order and the scanner may keep this
  // one's address. When settings are given, the scanner refers to the caller's object, which then
  // has to outlive the reader.
  TFormatSettings settings;  // FormatSettings as they were, when no settings are given
  LineScanner scanner;
};

namespace {

// ReadTable's sink: each matched line's values appended to the chunk's
// columns, the first unmatched lines' stops kept.
class ColumnSink final : public LineReader::Sink {
 public:
  ColumnSink(LineReader::State& state, std::string_view bytes, ChunkResult& result, const TableOptions& options)
      : state_(state), layout_(state.plan.layout()), bytes_(bytes), result_(result), options_(options) {}

  bool Matched(std::string_view) override {
    ++lines_;
    const Destinations& stored = state_.scanner.Stored();
    // One value goes to each column for each matched line, which keeps the columns at the same
    // number of rows. Unmatched lines append nothing.
    for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
      stored.Append(layout_.columnSlots[c], layout_.columns[c].type, result_.bytes[c], result_.offsets[c]);
    }
    return true;
  }
  bool Unmatched(std::string_view line, bool) override {
    ++lines_;
    // The limit holds for each chunk, since a chunk does not know how many stops the earlier ones
    // have; ReadTable cuts the total later. With stop_at_unmatched the stop is kept even when
    // max_diagnostics is 0.
    if (result_.stops.size() < options_.max_diagnostics || options_.stop_at_unmatched) {
      // lines_ already includes this line, so its zero-based index is one less. The pointer
      // difference holds because line is a view into bytes_.
      result_.stops.push_back(ChunkStop{lines_ - 1, static_cast<std::size_t>(line.data() - bytes_.data()), line.size(),
                                        state_.scanner.Stop(line)});
    }
    result_.stoppedEarly = options_.stop_at_unmatched;
    // False ends ReadLines, so with stop_at_unmatched a chunk keeps a single stop.
    return !options_.stop_at_unmatched;
  }

 private:
  LineReader::State& state_;
  const TablePlan::Layout& layout_;
  std::string_view bytes_;
  ChunkResult& result_;
  const TableOptions& options_;
  std::uint64_t lines_ = 0;
};

}  // namespace

LineReader::LineReader(const TablePlan& plan, const TFormatSettings* settings) : state_(new State(plan, settings)) {}
LineReader::~LineReader() { delete state_; }
const TablePlan& LineReader::plan() const noexcept { return state_->plan; }

LineReader::Lines LineReader::ReadLines(std::string_view bytes, Sink& sink, std::size_t max_line) {
  Lines lines;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::string_view line = NextLine(bytes, pos);
    // Counted before the sink is asked, so a line at which the sink ends the reading is included.
    ++lines.read;
    // Such a line is not run through the engine; the sink is told so by true.
    if (line.size() > max_line) {
      if (!sink.Unmatched(line, true)) break;
    } else if (state_->scanner.Read(line)) {
      ++lines.matched;
      if (!sink.Matched(line)) break;
    } else if (!sink.Unmatched(line, false)) {
      break;
    }
  }
  return lines;
}

bool LineReader::Read(std::string_view line) { return state_->scanner.Read(line); }
// column must be below the number of columns, and the value is that of the line last run.
// columnSlots is needed because hidden or reordered slots make column and slot numbers differ.
TableValue LineReader::Value(std::size_t column) const noexcept {
  const TablePlan::Layout& l = state_->plan.layout();
  return state_->scanner.Stored().Value(l.columnSlots[column], l.columns[column].type);
}
void LineReader::Values(std::span<TableValue> values) const noexcept { state_->scanner.Stored().ReadColumns(values); }
LineStop LineReader::Stop(std::string_view line) { return state_->scanner.Stop(line); }
// k is an index into the plan's directives and is not checked. The run overwrites the stored
// values, so those still wanted are to be fetched first.
std::size_t LineReader::InputStopBefore(std::string_view line, std::size_t k) {
  return state_->scanner.InputStop(state_->plan.layout().before[k], line);
}
std::size_t LineReader::InputStopThrough(std::string_view line, std::size_t k) {
  return state_->scanner.InputStop(state_->plan.layout().through[k], line);
}

std::size_t ColumnValueSize(ColumnType type) noexcept {
  switch (type) {
    case ColumnType::Int8:
    case ColumnType::UInt8: return 1;
    case ColumnType::Int16:
    case ColumnType::UInt16: return 2;
    case ColumnType::Int32:
    case ColumnType::UInt32:
    case ColumnType::Single: return 4;
    case ColumnType::Int64:
    case ColumnType::UInt64:
    case ColumnType::Double:
    case ColumnType::Currency: return 8;
    // The size in memory, padding included: where a long double takes 16 bytes, Append copies ten
    // and clears the other six.
    case ColumnType::Extended: return sizeof(long double);
    // Texts have no fixed size. Callers test for Text before dividing by this result.
    case ColumnType::Text: return 0;
  }
  return 0;
}

const char* ColumnTypeName(ColumnType type) noexcept {
  switch (type) {
    case ColumnType::Int8: return "int8";
    case ColumnType::UInt8: return "uint8";
    case ColumnType::Int16: return "int16";
    case ColumnType::UInt16: return "uint16";
    case ColumnType::Int32: return "int32";
    case ColumnType::UInt32: return "uint32";
    case ColumnType::Int64: return "int64";
    case ColumnType::UInt64: return "uint64";
    case ColumnType::Single: return "float32";
    case ColumnType::Double: return "float64";
    case ColumnType::Extended: return "longdouble";
    case ColumnType::Currency: return "currency";
    case ColumnType::Text: return "text";
  }
  return "";
}

// Plan throws on a refused pattern before release is reached, so nothing leaks and no half-made
// plan exists.
TablePlan::TablePlan(std::string_view pattern, PatternSyntax syntax) : layout_(Plan(pattern, syntax, true).release()) {}
TablePlan::TablePlan(const TablePlan& other) : layout_(new Layout(*other.layout_)) {}
TablePlan& TablePlan::operator=(const TablePlan& other) {
  if (this != &other) {
    // Copied before the old layout is deleted, so a copy that throws leaves this plan as it was.
    Layout* copy = new Layout(*other.layout_);
    delete layout_;
    layout_ = copy;
  }
  return *this;
}
TablePlan::~TablePlan() { delete layout_; }
PatternSyntax TablePlan::syntax() const noexcept { return layout_->syntax; }
std::string_view TablePlan::pattern() const noexcept { return layout_->pattern; }
std::span<const TablePlanColumn> TablePlan::columns() const noexcept {
  return {layout_->columns.data(), layout_->columns.size()};
}

std::string Table::Summary() const {
  std::string out = std::to_string(lines_read);
  out += lines_read == 1 ? " line read, " : " lines read, ";
  out += std::to_string(matched) + " matched, " + std::to_string(unmatched()) + " not matched";
  return out;
}

Table ReadTable(std::span<const TableInput> inputs, const TablePlan& plan, const TableOptions& options) {
  const TablePlan::Layout& layout = plan.layout();
  // Taken once before the threads start, so that all of them read with the same settings. It lives
  // until they are joined, as the readers keep its address.
  const TFormatSettings settings = options.settings != nullptr ? *options.settings : FormatSettings;
  const std::size_t columnCount = layout.columns.size();

  // Cut every input into chunks of whole lines.
  std::vector<Chunk> chunks;
  for (std::size_t i = 0; i < inputs.size(); ++i) CutChunks(i, inputs[i].bytes, options.chunk_bytes, chunks);
  // Sized in advance: each chunk index is handed out once, so a thread writes its own element
  // without a lock, and the vector does not move meanwhile.
  std::vector<ChunkResult> results(chunks.size());

  // Read them on the threads, each chunk taken by the next free one. With
  // stop_at_unmatched, chunks after the first holding an unmatched line are
  // left unread.
  std::atomic<std::size_t> next{0};
  // The lowest index of a chunk that stopped; the largest value means none so far. It only ever
  // falls.
  std::atomic<std::size_t> firstStopped{std::numeric_limits<std::size_t>::max()};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    try {
      // One reader for each thread, outside the loop, so that its destinations are reused from
      // chunk to chunk and not shared between threads.
      LineReader reader(plan, &settings);
      for (std::size_t c = next++; c < chunks.size(); c = next++) {
        // A relaxed load is enough: a value that is out of date can only be too high, and then a
        // chunk is read that the assembly below leaves out.
        if (options.stop_at_unmatched && c > firstStopped.load(std::memory_order_relaxed)) continue;
        ChunkResult& r = results[c];
        r.bytes.resize(columnCount);
        r.offsets.resize(columnCount);
        for (std::size_t k = 0; k < columnCount; ++k) {
          // Room for one row per 32 bytes, so 32768 rows for a chunk of 1 MiB. It is a starting
          // capacity and no limit.
          if (layout.columns[k].type == ColumnType::Text) r.offsets[k].reserve(chunks[c].size / 32);
        }
        const std::string_view bytes = inputs[chunks[c].input].bytes.substr(chunks[c].offset, chunks[c].size);
        ColumnSink sink(*reader.state_, bytes, r, options);
        const LineReader::Lines lines = reader.ReadLines(bytes, sink);
        r.lines = lines.read;
        r.matched = lines.matched;
        if (r.stoppedEarly) {
          // Lowers firstStopped to c unless it is lower already. If chunk 5 has stopped, chunk 3
          // replaces it, while a later 7 leaves 3 in place. A failed exchange reloads seen, so the
          // comparison is made again with the newer value.
          std::size_t seen = firstStopped.load();
          while (c < seen && !firstStopped.compare_exchange_weak(seen, c)) {
          }
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      // The first exception is kept and later ones are dropped. Moving next to the end lets the
      // other threads finish their present chunk and then take no more.
      if (!failure) failure = std::current_exception();
      next = chunks.size();
    }
  };
  // hardware_concurrency may return 0 when the number is not known, hence the floor of 1.
  unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  // More threads than chunks would find nothing to do. With no chunks one job remains, which runs
  // on the calling thread and returns at once.
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(chunks.size(), 1)));
  if (jobs <= 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
  }
  // Tested after the joins, when no thread can still write to failure.
  if (failure) std::rethrow_exception(failure);

  // Put the chunks together in input order.
  Table table;
  // Chunks past the first stopped one may have been read by other threads and are dropped. With 10
  // chunks and a stop in chunk 3, last is 3 and four are used; without a stop all ten are. Those
  // up to last have been read, since only higher ones are skipped. With no chunks the subtraction
  // wraps, which is why used tests for that.
  const std::size_t last = options.stop_at_unmatched ? std::min(firstStopped.load(), chunks.size() - 1)
                                                     : chunks.size() - 1;
  const std::size_t used = chunks.empty() ? 0 : last + 1;
  table.columns.resize(columnCount);
  for (std::size_t k = 0; k < columnCount; ++k) {
    TableColumn& column = table.columns[k];
    column.name = layout.columns[k].name;
    column.directive = layout.columns[k].directive;
    column.type = layout.columns[k].type;
    std::size_t total = 0;
    for (std::size_t c = 0; c < used; ++c) total += results[c].bytes[k].size();
    column.bytes.reserve(total);
    // The leading 0 makes row r run from offsets[r] to offsets[r + 1], the first row included.
    if (column.type == ColumnType::Text) column.offsets.push_back(0);
    for (std::size_t c = 0; c < used; ++c) {
      // Taken before the insert, as each chunk counts its ends from its own start. Chunk texts
      // "ab", "c" end at 2 and 3; the next chunk's "xyz" ends at 3 and becomes 6, giving offsets
      // 0, 2, 3, 6.
      const std::uint64_t base = column.bytes.size();
      column.bytes.insert(column.bytes.end(), results[c].bytes[k].begin(), results[c].bytes[k].end());
      for (const std::uint64_t end : results[c].offsets[k]) column.offsets.push_back(base + end);
      // The swap frees the chunk's memory at once, where clear would keep its capacity, so the
      // data is not held twice over for longer than needed.
      std::vector<unsigned char>().swap(results[c].bytes[k]);
    }
  }
  // Kept for each input, so that line numbers start again with each source. It relies on the
  // chunks of an input being in order.
  std::vector<std::uint64_t> linesBefore(inputs.size(), 0);
  for (std::size_t c = 0; c < used; ++c) {
    const ChunkResult& r = results[c];
    const Chunk& chunk = chunks[c];
    table.lines_read += r.lines;
    table.matched += r.matched;
    const std::string_view bytes = inputs[chunk.input].bytes.substr(chunk.offset, chunk.size);
    for (const ChunkStop& s : r.stops) {
      // stop_at_unmatched counts as 1 here, so its one stop is reported even with max_diagnostics
      // at 0. The break leaves only this inner loop, and the line counts of later chunks are still
      // added.
      if (table.stops.size() >= std::max<std::size_t>(options.max_diagnostics, options.stop_at_unmatched)) break;
      TableStop stop;
      stop.source = std::string(inputs[chunk.input].name);
      stop.line = linesBefore[chunk.input] + s.lineIndex + 1;
      stop.column = s.stop.column + 1;
      stop.directive = s.stop.directive < layout.directives.size() ? layout.directives[s.stop.directive].number : 0;
      stop.diagnostic = StopDiagnostic(plan, stop.source, stop.line, bytes.substr(s.lineOffset, s.lineLength), s.stop);
      table.stops.push_back(std::move(stop));
    }
    linesBefore[chunk.input] += r.lines;
  }
  for (TableColumn& column : table.columns) {
    // One offset more than rows for texts; for the others 12 bytes of Int32 are 3 rows.
    column.rows = column.type == ColumnType::Text ? column.offsets.size() - 1
                                                  : column.bytes.size() / ColumnValueSize(column.type);
  }
  return table;
}

struct RecordScanner::State {
  // Declared before reader, so it is destroyed after it: the reader refers to this layout.
  std::unique_ptr<TablePlan::Layout> layout;
  std::unique_ptr<LineScanner> reader;
};

RecordScanner::RecordScanner(std::string_view pattern, PatternSyntax syntax) : state_(new State) {
  try {
    // False leaves suppressed fields as written, without hidden slots.
    state_->layout = Plan(pattern, syntax, false);
    state_->reader = std::make_unique<LineScanner>(*state_->layout, FormatSettings);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the state is freed
    // here before the exception goes on.
    delete state_;
    throw;
  }
}
RecordScanner::~RecordScanner() { delete state_; }
PatternSyntax RecordScanner::syntax() const noexcept { return state_->layout->syntax; }
std::string_view RecordScanner::pattern() const noexcept { return state_->layout->pattern; }
std::span<const TablePlanColumn> RecordScanner::columns() const noexcept {
  return {state_->layout->columns.data(), state_->layout->columns.size()};
}
PatternStop RecordScanner::Scan(std::string_view text) { return Scan(text, FormatSettings); }
PatternStop RecordScanner::Scan(std::string_view text, const TFormatSettings& settings) {
  // The settings are handed over anew with each scan, so those of one call do not carry over to
  // the next.
  return state_->reader->RunRecord(text, settings);
}
TableValue RecordScanner::Value(std::size_t column) const noexcept {
  const TablePlan::Layout& l = *state_->layout;
  return state_->reader->Stored().Value(l.columnSlots[column], l.columns[column].type);
}

std::string CaretLines(std::string_view text, std::size_t column, std::string_view indent) {
  return table::CaretLines(text, column, indent);
}

Table ReadTable(std::span<const std::string> paths, const TablePlan& plan, const TableOptions& options) {
  // Held by pointer so that the objects stay in place while the vector grows, as inputs holds
  // views into them. They live until the inner ReadTable has copied what it needs into the Table.
  std::vector<std::unique_ptr<FileBytes>> files;
  std::vector<TableInput> inputs;
  for (const std::string& path : paths) {
    // The files are opened before any line is read, so one that cannot be opened throws without
    // work on the others being lost.
    files.push_back(std::make_unique<FileBytes>(path));
    inputs.push_back(TableInput{path, files.back()->Bytes()});
  }
  return ReadTable(std::span<const TableInput>(inputs), plan, options);
}

}  // namespace brindle
