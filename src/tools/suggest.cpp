// Brindle - patterns suggested from sample lines: grouping by shape, typing each field, the proof on every line
#include "brindle/suggest.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "tools/line_shapes.h"
#include "tools/pattern_proof.h"

namespace brindle {

namespace {

using tools::LineTokens;
using tools::Piece;
using tools::PieceKind;
using tools::Token;
using tools::TokenKind;

constexpr std::int32_t NoGroup = -1;

// ---------------------------------------------------------------------------
// Grouping.
//
// Lines whose tokens have the same shapes form a raw cluster. Raw clusters
// with the same number of tokens are then split into groups, one per
// message template as far as the lines show it, at the positions where
// their shapes differ:
//   - two positions whose values stand in one-to-one correspondence (a
//     logger's class and the words of its message, each value on several
//     lines) belong to the templates: split at the one with fewest values;
//   - failing that, a position with just two values (opened / closed) is
//     taken for a template's word and split at;
//   - a position with more values than that, and nothing else tied to it, is
//     a variable (a user name, a path): the lines stay together.

struct RawCluster {
  std::size_t tokens = 0;  // positions
  std::size_t shapes = 0;  // offset of its shapes in Grouping::shapes
  std::size_t lines = 0;
  std::size_t firstLine = 0;
};

class Partitioner {
 public:
  Partitioner(const std::vector<RawCluster>& raws, const std::vector<std::uint64_t>& shapes)
      : raws_(raws), shapes_(shapes) {}

  // Splits one bucket of raw clusters (all with the same number of
  // positions) into groups, appended to out.
  void Split(std::vector<std::uint32_t> bucket, std::vector<std::vector<std::uint32_t>>& out) {
    std::vector<std::vector<std::uint32_t>> work;
    work.push_back(std::move(bucket));
    while (!work.empty()) {
      std::vector<std::uint32_t> part = std::move(work.back());
      work.pop_back();
      const std::size_t at = part.size() > 1 ? SplitPosition(part) : NoPosition;
      if (at == NoPosition) {
        out.push_back(std::move(part));
        continue;
      }
      // The parts in the order their values first appear.
      std::vector<std::vector<std::uint32_t>> parts(distinct_[at]);
      for (std::size_t k = 0; k < part.size(); ++k) parts[valueOf_[at][k]].push_back(part[k]);
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) work.push_back(std::move(*it));
    }
  }

 private:
  static constexpr std::size_t NoPosition = std::numeric_limits<std::size_t>::max();
  // Value numbers held at once (4 bytes each): a bound for lines of very many tokens.
  static constexpr std::size_t MaxTableEntries = std::size_t{1} << 24;

  std::uint64_t ShapeAt(std::uint32_t raw, std::size_t p) const { return shapes_[raws_[raw].shapes + p]; }

  // Numbers each varying position's values in the order they first appear,
  // and counts the lines of each; a position where every raw cluster has
  // the first one's shape gets one value and no table. False when the
  // tables would pass MaxTableEntries: the part is then not split.
  bool CountValues(const std::vector<std::uint32_t>& part) {
    const std::size_t positions = raws_[part.front()].tokens;
    distinct_.assign(positions, 1);
    valueOf_.assign(positions, {});
    valueLines_.assign(positions, {});
    std::vector<std::size_t> varying;
    for (std::size_t p = 0; p < positions; ++p) {
      const std::uint64_t first = ShapeAt(part.front(), p);
      for (const std::uint32_t r : part) {
        if (ShapeAt(r, p) != first) {
          varying.push_back(p);
          break;
        }
      }
    }
    if (varying.size() * part.size() > MaxTableEntries) return false;
    std::unordered_map<std::uint64_t, std::uint32_t> ids;
    for (const std::size_t p : varying) {
      ids.clear();
      valueOf_[p].resize(part.size());
      for (std::size_t k = 0; k < part.size(); ++k) {
        const auto [it, added] = ids.try_emplace(ShapeAt(part[k], p), static_cast<std::uint32_t>(ids.size()));
        if (added) valueLines_[p].push_back(0);
        valueOf_[p][k] = it->second;
        valueLines_[p][it->second] += raws_[part[k]].lines;
      }
      distinct_[p] = ids.size();
    }
    return true;
  }

  // Whether the values at p and q map one to one, on values seen on at
  // least two lines, at least two such on each side.
  bool OneToOne(std::size_t p, std::size_t q, std::size_t rawCount) const {
    const auto supported = [this](std::size_t r) {
      return std::count_if(valueLines_[r].begin(), valueLines_[r].end(), [](std::size_t n) { return n >= 2; }) >= 2;
    };
    if (!supported(p) || !supported(q)) return false;
    std::vector<std::int64_t> pq(distinct_[p], -1), qp(distinct_[q], -1);
    for (std::size_t k = 0; k < rawCount; ++k) {
      const std::uint32_t a = valueOf_[p][k], b = valueOf_[q][k];
      if (pq[a] < 0) pq[a] = b;
      if (qp[b] < 0) qp[b] = a;
      if (pq[a] != b || qp[b] != a) return false;
    }
    return true;
  }

  std::size_t SplitPosition(const std::vector<std::uint32_t>& part) {
    if (!CountValues(part)) return NoPosition;
    std::size_t lines = 0;
    for (std::uint32_t r : part) lines += raws_[r].lines;
    std::vector<std::size_t> varying, candidates;
    for (std::size_t p = 0; p < distinct_.size(); ++p) {
      if (distinct_[p] < 2) continue;
      varying.push_back(p);
      // A position with about as many values as lines is a variable: no pairing can show otherwise.
      if (distinct_[p] * 2 <= lines) candidates.push_back(p);
    }
    if (varying.empty()) return NoPosition;
    std::size_t best = NoPosition;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      for (std::size_t j = i + 1; j < candidates.size(); ++j) {
        const std::size_t p = candidates[i], q = candidates[j];
        if (!OneToOne(p, q, part.size())) continue;
        for (std::size_t r : {p, q}) {
          if (best == NoPosition || distinct_[r] < distinct_[best] || (distinct_[r] == distinct_[best] && r < best))
            best = r;
        }
      }
    }
    if (best != NoPosition) return best;
    for (std::size_t p : varying) {
      if (best == NoPosition || distinct_[p] < distinct_[best]) best = p;
    }
    // Two values, each on more than one line.
    const bool twoWords = distinct_[best] == 2 && valueLines_[best][0] >= 2 && valueLines_[best][1] >= 2;
    return twoWords ? best : NoPosition;
  }

  const std::vector<RawCluster>& raws_;
  const std::vector<std::uint64_t>& shapes_;
  std::vector<std::vector<std::uint32_t>> valueOf_;   // [position][index in part] -> value number
  std::vector<std::vector<std::size_t>> valueLines_;  // [position][value number] -> lines
  std::vector<std::size_t> distinct_;                 // [position] -> values
};

// Groups the lines listed in which (indexes into lines): group_of[line] for
// each, groups numbered from 0 in the order of their first lines; blank
// lines get NoGroup. Returns the number of groups.
std::size_t GroupLines(std::span<const std::string_view> lines, const std::vector<std::size_t>& which,
                       std::vector<std::int32_t>& groupOf) {
  std::vector<RawCluster> raws;
  std::vector<std::uint64_t> shapes;
  std::vector<std::uint32_t> rawOf(which.size());
  std::unordered_map<std::uint64_t, std::uint32_t> rawByKey;
  rawByKey.reserve(std::min<std::size_t>(which.size(), 1u << 16));
  LineTokens t;
  constexpr std::uint32_t Blank = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t k = 0; k < which.size(); ++k) {
    const std::string_view line = lines[which[k]];
    tools::TokenizeLine(line, t);
    if (t.tokens.empty()) {
      rawOf[k] = Blank;
      continue;
    }
    const auto [it, added] = rawByKey.try_emplace(t.key, static_cast<std::uint32_t>(raws.size()));
    if (added) {
      raws.push_back(RawCluster{t.tokens.size(), shapes.size(), 0, k});
      for (const Token& token : t.tokens) shapes.push_back(token.shape);
    }
    ++raws[it->second].lines;
    rawOf[k] = it->second;
  }

  // Buckets by number of positions, in the order of their first lines.
  std::vector<std::vector<std::uint32_t>> buckets;
  std::unordered_map<std::size_t, std::size_t> bucketOf;
  for (std::uint32_t r = 0; r < raws.size(); ++r) {
    const auto [it, added] = bucketOf.try_emplace(raws[r].tokens, buckets.size());
    if (added) buckets.emplace_back();
    buckets[it->second].push_back(r);
  }
  Partitioner partitioner(raws, shapes);
  std::vector<std::vector<std::uint32_t>> groups;
  for (std::vector<std::uint32_t>& bucket : buckets) partitioner.Split(std::move(bucket), groups);

  // Number the groups by their first lines.
  std::vector<std::size_t> firstOf(groups.size(), std::numeric_limits<std::size_t>::max());
  std::vector<std::uint32_t> groupOfRaw(raws.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::uint32_t r : groups[g]) {
      groupOfRaw[r] = static_cast<std::uint32_t>(g);
      firstOf[g] = std::min(firstOf[g], raws[r].firstLine);
    }
  }
  std::vector<std::uint32_t> order(groups.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return firstOf[a] < firstOf[b]; });
  std::vector<std::int32_t> number(groups.size());
  for (std::size_t k = 0; k < order.size(); ++k) number[order[k]] = static_cast<std::int32_t>(k);
  for (std::size_t k = 0; k < which.size(); ++k)
    groupOf[which[k]] = rawOf[k] == Blank ? NoGroup : number[groupOfRaw[rawOf[k]]];
  return groups.size();
}

// ---------------------------------------------------------------------------
// Typing. Each group's pattern is laid out on its first line: one slot per
// token, and what every line of the group holds in each slot decides its
// text.

// What the lines hold in one number or date-word piece of a body whose shape they share.
struct RunStats {
  bool same = true;     // every line has the first line's text
  bool decimal = true;  // an optional minus sign and digits
  bool negative = false;
  bool over64 = false;          // a magnitude past 64 bits
  std::uint64_t magnitude = 0;  // the largest
  bool hex = true;              // hexadecimal digits alone
  bool hexAfter0x = true;       // 0x and hexadecimal digits
  std::size_t hexDigits = 0;    // the most significant ones

  void Add(std::string_view text, std::string_view first) {
    same = same && text == first;
    const bool minus = !text.empty() && text[0] == '-';
    bool digits = text.size() > (minus ? 1u : 0u);
    std::uint64_t value = 0;
    bool wide = false;
    for (std::size_t i = minus ? 1 : 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (!tools::IsDigit(c)) {
        digits = false;
        break;
      }
      wide = wide || __builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, c - '0', &value);
    }
    decimal = decimal && digits;
    if (digits) {
      // Digits alone are hexadecimal digits too, and never follow 0x.
      negative = negative || minus;
      over64 = over64 || wide;
      magnitude = std::max(magnitude, value);
      hex = hex && !minus;
      hexAfter0x = false;
      std::size_t zeros = minus ? 1 : 0;
      while (zeros + 1 < text.size() && text[zeros] == '0') ++zeros;
      hexDigits = std::max(hexDigits, text.size() - zeros);
      return;
    }
    const auto hexRun = [](std::string_view s) {
      if (s.empty()) return false;
      for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (!tools::IsDigit(u) && ((u | 0x20) < 'a' || (u | 0x20) > 'f')) return false;
      }
      return true;
    };
    const bool has0x = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    hex = hex && !minus && hexRun(text);
    hexAfter0x = hexAfter0x && has0x && hexRun(text.substr(2));
    std::string_view significant = has0x ? text.substr(2) : text;
    while (significant.size() > 1 && significant[0] == '0') significant.remove_prefix(1);
    hexDigits = std::max(hexDigits, significant.size());
  }
};

// What the lines hold in one slot.
struct SlotStats {
  Token first;            // the first line's token
  bool sameText = true;   // the whole token
  bool sameFrame = true;  // the same kind, and the same text around the body
  bool sameBody = true;
  bool sameBodyShape = true;
  std::size_t prefix = 0, suffix = 0;  // bytes every body shares with the first's at its start and end
  std::size_t shortest = std::numeric_limits<std::size_t>::max();
  std::vector<Piece> pieces;   // of the first body
  std::vector<RunStats> runs;  // one per number or date-word piece of the first body
};

std::string_view Frame(std::string_view line, const Token& t, bool before) {
  return before ? line.substr(t.offset, t.bodyOffset - t.offset)
                : line.substr(t.bodyOffset + t.bodyLength, t.offset + t.length - t.bodyOffset - t.bodyLength);
}

class GroupTyper {
 public:
  GroupTyper(std::string_view firstLine, const SuggestOptions& options)
      : firstLine_(firstLine), syntax_(options.syntax), everyField_(options.each_token_a_field) {
    tools::TokenizeLine(firstLine, first_);
    slots_.resize(first_.tokens.size());
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      SlotStats& slot = slots_[s];
      slot.first = first_.tokens[s];
      tools::SplitPieces(Body(firstLine, slot.first), slot.pieces);
      // The first line's own values count, as every other line's do.
      const std::string_view body = Body(firstLine, slot.first);
      for (const Piece& p : slot.pieces) {
        if (p.kind != PieceKind::Number && p.kind != PieceKind::DateWord) continue;
        slot.runs.emplace_back();
        slot.runs.back().Add(body.substr(p.offset, p.length), body.substr(p.offset, p.length));
        if (everyField_) slot.runs.back().same = false;
      }
      if (everyField_) slot.sameText = slot.sameBody = false;
      slot.prefix = slot.first.bodyLength;
      slot.suffix = slot.first.bodyLength;
    }
  }

  void Add(std::string_view line) {
    tools::TokenizeLine(line, tokens_);
    leading_ = leading_ || (!line.empty() && tools::IsBlank(static_cast<unsigned char>(line.front())));
    trailing_ = trailing_ || (!line.empty() && tools::IsBlank(static_cast<unsigned char>(line.back())));
    const std::size_t slots = std::min(slots_.size(), tokens_.tokens.size());
    for (std::size_t s = 0; s < slots; ++s) AddToken(slots_[s], line, tokens_.tokens[s]);
  }

  // The pattern and its fields, laid out on the first line.
  void Write(std::string& pattern, std::vector<SuggestedField>& fields) const {
    pattern.clear();
    fields.clear();
    if (leading_) pattern += ' ';
    // Two or more words at the end that vary as wholes are a free text, read to the end of the line.
    std::size_t typed = slots_.size();
    while (typed > 0 && VariesAsAWord(slots_[typed - 1])) --typed;
    if (slots_.size() - typed < 2) typed = slots_.size();
    for (std::size_t s = 0; s < typed; ++s) {
      if (s > 0) pattern += ' ';
      const std::size_t before = fields.size();
      WriteSlot(slots_[s], pattern, fields);
      // A name for a lone field: the key of key=value, or of the "key": before it.
      if (fields.size() == before + 1) fields.back().name = NameOf(s);
    }
    if (typed < slots_.size()) {
      if (typed > 0) pattern += ' ';
      const std::size_t start = slots_[typed].first.offset;
      fields.push_back(SuggestedField{"%[^\n]", "", start, firstLine_.size() - start});
      pattern += fields.back().directive;
    }
    if (trailing_ && typed == slots_.size()) pattern += ' ';
  }

 private:
  static std::string_view Body(std::string_view line, const Token& t) {
    return line.substr(t.bodyOffset, t.bodyLength);
  }

  void AddToken(SlotStats& slot, std::string_view line, const Token& t) {
    const std::string_view text = line.substr(t.offset, t.length);
    const Token& f = slot.first;
    if (slot.sameText && text == firstLine_.substr(f.offset, f.length)) return;  // nothing new
    slot.sameText = false;
    if (t.kind != f.kind || Frame(line, t, true) != Frame(firstLine_, f, true) ||
        Frame(line, t, false) != Frame(firstLine_, f, false)) {
      slot.sameFrame = false;
      return;
    }
    const std::string_view body = Body(line, t), firstBody = Body(firstLine_, f);
    slot.sameBody = slot.sameBody && body == firstBody;
    std::size_t p = 0;
    const std::size_t limit = std::min({slot.prefix, body.size(), firstBody.size()});
    while (p < limit && body[p] == firstBody[p]) ++p;
    slot.prefix = p;
    std::size_t q = 0;
    const std::size_t suffixLimit = std::min({slot.suffix, body.size(), firstBody.size()});
    while (q < suffixLimit && body[body.size() - 1 - q] == firstBody[firstBody.size() - 1 - q]) ++q;
    slot.suffix = q;
    slot.shortest = std::min(slot.shortest, body.size());
    if (!slot.sameBodyShape) return;
    if (t.bodyShape != f.bodyShape) {
      slot.sameBodyShape = false;
      return;
    }
    tools::SplitPieces(body, pieces_);
    if (pieces_.size() != slot.pieces.size()) {
      slot.sameBodyShape = false;
      return;
    }
    std::size_t r = 0;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
      const Piece& mine = pieces_[k];
      const Piece& theirs = slot.pieces[k];
      if (mine.kind != theirs.kind) {
        slot.sameBodyShape = false;
        return;
      }
      if (theirs.kind != PieceKind::Number && theirs.kind != PieceKind::DateWord) continue;
      slot.runs[r++].Add(body.substr(mine.offset, mine.length), firstBody.substr(theirs.offset, theirs.length));
    }
  }

  std::string NameOf(std::size_t s) const {
    const Token& t = slots_[s].first;
    if (t.kind == TokenKind::KeyValue) return std::string(firstLine_.substr(t.offset, t.bodyOffset - t.offset - 1));
    if (s == 0) return {};
    // JSON: the token before ends in a quoted key and a colon.
    const Token& before = slots_[s - 1].first;
    const std::string_view text = firstLine_.substr(before.offset, before.length);
    if (text.size() < 3 || text.substr(text.size() - 2) != "\":") return {};
    const std::size_t open = text.rfind('"', text.size() - 3);
    if (open == std::string_view::npos) return {};
    return std::string(text.substr(open + 1, text.size() - 3 - open));
  }

  static void Literal(std::string_view text, std::string& pattern) {
    for (const char c : text) {
      if (c == '%') pattern += '%';
      // A run of white space in the pattern matches any, none included: one blank stands for it.
      if (tools::IsBlank(static_cast<unsigned char>(c))) {
        if (pattern.empty() || pattern.back() != ' ') pattern += ' ';
        continue;
      }
      pattern += c;
    }
  }

  void Field(std::string directive, std::size_t offset, std::size_t length, std::string& pattern,
             std::vector<SuggestedField>& fields) const {
    pattern += directive;
    fields.push_back(SuggestedField{std::move(directive), "", offset, length});
  }

  std::string IntegerDirective(const RunStats& r) const {
    const bool deformat = syntax_ == PatternSyntax::DeFormat;
    if (r.over64) return r.negative ? "%[-0-9]" : "%[0-9]";
    if (r.negative) {
      if (r.magnitude <= 0x80000000ull) return "%d";
      if (r.magnitude <= 0x8000000000000000ull) return deformat ? "%Ld" : "%lld";
      return "%[-0-9]";
    }
    if (r.magnitude <= 0x7FFFFFFFull) return "%d";
    if (r.magnitude <= 0xFFFFFFFFull) return "%u";
    if (r.magnitude <= 0x7FFFFFFFFFFFFFFFull) return deformat ? "%Ld" : "%lld";
    return deformat ? "%Lu" : "%llu";
  }

  std::string HexDirective(const RunStats& r) const {
    if (r.hexDigits <= 8) return "%x";
    if (r.hexDigits <= 16) return syntax_ == PatternSyntax::DeFormat ? "%Lx" : "%llx";
    return "%[0-9A-Fa-f]";
  }

  // One number or date-word piece that varies, at offset in the first line.
  void WriteRun(const RunStats& r, std::string_view text, std::size_t offset, bool dateWord, std::string& pattern,
                std::vector<SuggestedField>& fields) const {
    if (dateWord) return Field("%[A-Za-z]", offset, text.size(), pattern, fields);
    if (r.decimal) return Field(IntegerDirective(r), offset, text.size(), pattern, fields);
    if (r.hexAfter0x) {
      pattern += text.substr(0, 2);
      return Field(HexDirective(r), offset + 2, text.size() - 2, pattern, fields);
    }
    if (r.hex) return Field(HexDirective(r), offset, text.size(), pattern, fields);
    Field(r.negative || text.front() == '-' ? "%[-0-9A-Za-z]" : "%[0-9A-Za-z]", offset, text.size(), pattern, fields);
  }

  void WriteSlot(const SlotStats& slot, std::string& pattern, std::vector<SuggestedField>& fields) const {
    const Token& t = slot.first;
    const std::string_view text = firstLine_.substr(t.offset, t.length);
    if (slot.sameText) return Literal(text, pattern);
    if (!slot.sameFrame) return Field("%s", t.offset, t.length, pattern, fields);
    const std::string_view body = Body(firstLine_, t);
    Literal(Frame(firstLine_, t, true), pattern);
    // One line's own fields: a word is a field, as a number is; punctuation alone stays.
    const bool word = std::any_of(slot.pieces.begin(), slot.pieces.end(), [](const Piece& p) {
      return p.kind == PieceKind::Word || p.kind == PieceKind::Blank;
    });
    // NOLINTBEGIN(bugprone-branch-clone): the cases are in the order they are decided, two pairs ending alike
    if (everyField_ && (t.kind == TokenKind::Quoted || (word && slot.runs.empty()))) {
      WriteWholeBody(slot, body, pattern, fields);
    } else if (everyField_ && slot.runs.empty()) {
      Literal(body, pattern);
    } else if (slot.sameBody) {
      Literal(body, pattern);
    } else if (slot.sameBodyShape) {
      WritePieces(slot, body, pattern, fields);
    } else {
      WriteWholeBody(slot, body, pattern, fields);
    }
    // NOLINTEND(bugprone-branch-clone)
    Literal(Frame(firstLine_, t, false), pattern);
  }

  void WritePieces(const SlotStats& slot, std::string_view body, std::string& pattern,
                   std::vector<SuggestedField>& fields) const {
    const std::vector<Piece>& pieces = slot.pieces;
    std::vector<std::size_t> runIndex(pieces.size(), 0);
    for (std::size_t k = 0, r = 0; k < pieces.size(); ++k) {
      if (pieces[k].kind == PieceKind::Number || pieces[k].kind == PieceKind::DateWord) runIndex[k] = r++;
    }
    const auto isChar = [&](std::size_t k, char c) {
      return k < pieces.size() && pieces[k].kind == PieceKind::Char && body[pieces[k].offset] == c;
    };
    const std::size_t base = slot.first.bodyOffset;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const Piece& p = pieces[k];
      const std::string_view piece = body.substr(p.offset, p.length);
      if (p.kind != PieceKind::Number && p.kind != PieceKind::DateWord) {
        Literal(piece, pattern);
        continue;
      }
      const RunStats& r = slot.runs[runIndex[k]];
      // A real: digits, a point and digits, not one link of a dotted chain such as an address.
      if (p.kind == PieceKind::Number && isChar(k + 1, '.') && k + 2 < pieces.size() &&
          pieces[k + 2].kind == PieceKind::Number && !(k > 0 && isChar(k - 1, '.')) && !isChar(k + 3, '.')) {
        const RunStats& fraction = slot.runs[runIndex[k + 2]];
        if (r.decimal && !r.over64 && fraction.decimal && !fraction.negative && !(r.same && fraction.same)) {
          const std::size_t end = pieces[k + 2].offset + pieces[k + 2].length;
          Field(syntax_ == PatternSyntax::DeFormat ? "%f" : "%lf", base + p.offset, end - p.offset, pattern, fields);
          k += 2;
          continue;
        }
      }
      if (r.same) {
        Literal(piece, pattern);
        continue;
      }
      WriteRun(r, piece, base + p.offset, p.kind == PieceKind::DateWord, pattern, fields);
    }
  }

  void WriteWholeBody(const SlotStats& slot, std::string_view body, std::string& pattern,
                      std::vector<SuggestedField>& fields) const {
    // A shared start up to punctuation, and a shared end of punctuation alone, stay literal.
    std::size_t prefix = slot.prefix;
    while (prefix > 0 && tools::IsAlnum(static_cast<unsigned char>(body[prefix - 1]))) --prefix;
    std::size_t suffix = 0;
    while (suffix < slot.suffix && !tools::IsAlnum(static_cast<unsigned char>(body[body.size() - 1 - suffix])))
      ++suffix;
    if (everyField_) {
      // One line's word: its punctuation before and after stays literal.
      prefix = 0;
      while (prefix < body.size() && !tools::IsAlnum(static_cast<unsigned char>(body[prefix]))) ++prefix;
      suffix = 0;
      while (suffix + prefix < body.size() &&
             !tools::IsAlnum(static_cast<unsigned char>(body[body.size() - 1 - suffix])))
        ++suffix;
    }
    if (prefix + suffix > std::min(slot.shortest, body.size())) suffix = 0;
    if (prefix + suffix > std::min(slot.shortest, body.size())) prefix = 0;
    // A field that may be empty takes the last shared character with it:
    // scanf ends at a directive that meets the end of the line.
    bool mayBeEmpty = slot.shortest == prefix + suffix || body.size() == prefix + suffix;
    if (mayBeEmpty && prefix > 0) {
      --prefix;
      mayBeEmpty = false;
    }
    const std::string_view tail = body.substr(body.size() - suffix);
    Literal(body.substr(0, prefix), pattern);
    const std::size_t offset = slot.first.bodyOffset + prefix;
    const std::size_t length = body.size() - prefix - suffix;
    if (slot.first.kind == TokenKind::Quoted) {
      Field(std::string("%[^") + (suffix > 0 ? tail.front() : '"') + "]", offset, length, pattern, fields);
    } else if (suffix > 0) {
      Field(std::string("%[^") + tail.front() + "]", offset, length, pattern, fields);
    } else {
      Field(mayBeEmpty ? "%[^ \t]" : "%s", offset, length, pattern, fields);
    }
    Literal(tail, pattern);
  }

  static bool VariesAsAWord(const SlotStats& slot) {
    return slot.first.kind == TokenKind::Plain && !slot.sameText && !slot.sameBodyShape;
  }

  std::string_view firstLine_;
  PatternSyntax syntax_;
  bool everyField_;
  LineTokens first_;
  LineTokens tokens_;
  std::vector<Piece> pieces_;
  std::vector<SlotStats> slots_;
  bool leading_ = false;
  bool trailing_ = false;
};

}  // namespace

bool PatternReadsLine(std::string_view pattern, std::string_view line, PatternSyntax syntax) {
  return tools::PatternProver(pattern, syntax, line.size()).Reads(line);
}

Suggestion SuggestPatterns(std::span<const std::string_view> lines, const SuggestOptions& options) {
  Suggestion result;
  result.group_of_line.assign(lines.size(), NoGroup);
  std::vector<std::size_t> pending(lines.size());
  std::iota(pending.begin(), pending.end(), std::size_t{0});

  // Lines a pattern does not read are grouped again among themselves: a
  // rarer shape that the larger group hid gets a pattern of its own.
  constexpr int Rounds = 3;
  std::vector<std::int32_t> groupOf(lines.size(), NoGroup);
  for (int round = 0; round < Rounds && !pending.empty(); ++round) {
    const std::size_t groupCount = GroupLines(lines, pending, groupOf);
    std::vector<std::vector<std::size_t>> members(groupCount);
    for (std::size_t line : pending) {
      if (groupOf[line] != NoGroup) members[static_cast<std::size_t>(groupOf[line])].push_back(line);
    }
    std::vector<std::size_t> unread;
    for (const std::vector<std::size_t>& group : members) {
      // A pattern laid out on the group and proven on it; the lines it does
      // not read leave, and it is laid out again on those it did, until it
      // reads every line it was laid out on.
      std::vector<std::size_t> candidates = group;
      for (int attempt = 0; attempt < Rounds && !candidates.empty(); ++attempt) {
        GroupTyper typer(lines[candidates.front()], options);
        std::size_t longest = 0;
        for (std::size_t line : candidates) {
          typer.Add(lines[line]);
          longest = std::max(longest, lines[line].size());
        }
        SuggestedGroup g;
        typer.Write(g.pattern, g.fields);
        tools::PatternProver prover(g.pattern, options.syntax, longest);
        std::vector<std::size_t> read, failed;
        for (std::size_t line : candidates) (prover.Reads(lines[line]) ? read : failed).push_back(line);
        if (!failed.empty() && attempt + 1 < Rounds) {
          unread.insert(unread.end(), failed.begin(), failed.end());
          candidates = std::move(read);
          continue;
        }
        // The example is the line the fields were laid out on: it must be one the pattern reads.
        if (!failed.empty() && (read.empty() || read.front() != candidates.front())) {
          unread.insert(unread.end(), candidates.begin(), candidates.end());
          break;
        }
        unread.insert(unread.end(), failed.begin(), failed.end());
        g.count = read.size();
        g.example_line = read.front();
        g.example = std::string(lines[read.front()]);
        const auto index = static_cast<std::int32_t>(result.groups.size());
        for (std::size_t line : read) result.group_of_line[line] = index;
        result.groups.push_back(std::move(g));
        break;
      }
    }
    std::sort(unread.begin(), unread.end());
    pending = std::move(unread);
  }

  // Largest first, then by first line; renumber the lines' groups to match.
  std::vector<std::size_t> order(result.groups.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Example lines differ from group to group, so the order is total.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const SuggestedGroup &x = result.groups[a], &y = result.groups[b];
    return x.count != y.count ? x.count > y.count : x.example_line < y.example_line;
  });
  std::vector<std::int32_t> renumber(order.size());
  std::vector<SuggestedGroup> sorted;
  sorted.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    renumber[order[k]] = static_cast<std::int32_t>(k);
    sorted.push_back(std::move(result.groups[order[k]]));
  }
  result.groups = std::move(sorted);
  result.unread = 0;
  for (std::int32_t& g : result.group_of_line) {
    if (g == NoGroup) {
      ++result.unread;
    } else {
      g = renumber[static_cast<std::size_t>(g)];
    }
  }
  return result;
}

}  // namespace brindle
