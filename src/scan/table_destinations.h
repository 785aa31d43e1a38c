// Brindle - one thread's destinations for the table reader: what the engine stores into, laid out for a plan, read back typed
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "brindle/real48.h"
#include "scan/table_layout.h"

namespace brindle::table {

// One thread's destinations, laid out for a plan and reused line after line: a
// Storage for each slot of the destination list.
class Destinations {
 public:
  explicit Destinations(const TablePlan::Layout& l) : layout_(l), slots_(l.slots.size()) {
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      slots_[k].form = l.slots[k];
      slots_[k].width = l.slotWidths[k];
      if (slots_[k].form == SlotForm::Chars) charSlots_.push_back(k);
    }
    for (std::size_t c = 0; c < l.columns.size(); ++c) columns_.push_back({l.columnSlots[c], l.columns[c].type});
    pointers_.resize(slots_.size(), nullptr);
    elements_.resize(slots_.size(), TVarRec::FromPointer(nullptr));
    Grow(0);
  }

  // Room for the longest field a line of this length can give, and the %c arrays cleared.
  void Prepare(std::size_t lineLength) {
    if (lineLength > preparedFor_) Grow(lineLength);
    for (const std::size_t k : charSlots_) {
      Storage& s = slots_[k];
      s.taken = -1;
      if (layout_.syntax == PatternSyntax::Scanf) std::memset(s.text, 0, std::min(s.capacity, lineLength) + 1);
    }
  }
  std::span<void* const> Pointers() const noexcept { return pointers_; }
  std::span<const TVarRec> Elements() const noexcept { return elements_; }
  void SetTaken(std::size_t slot, std::int64_t n) noexcept { slots_[slot].taken = n; }

  // What the slot holds, read as a column of the given type.
  TableValue Value(std::size_t slot, ColumnType type) const noexcept {
    TableValue v;
    Read(slot, type, v);
    return v;
  }
  // The same into v, writing only the type and the member it uses: a line's
  // values are read this way one after another, and copying a whole
  // TableValue out of a return slot stalls on its partly written members.
  void Read(std::size_t slot, ColumnType type, TableValue& v) const noexcept {
    const Storage& s = slots_[slot];
    const auto load = [&s](auto x) {
      std::memcpy(&x, s.number, sizeof x);
      return x;
    };
    v.type = type;
    switch (type) {
      // NOLINTNEXTLINE(bugprone-signed-char-misuse): a signed byte, sign-extended on purpose
      case ColumnType::Int8: v.integer = load(std::int8_t{}); return;
      case ColumnType::Int16: v.integer = load(std::int16_t{}); return;
      case ColumnType::Int32: v.integer = load(std::int32_t{}); return;
      case ColumnType::Int64:
      case ColumnType::Currency: v.integer = load(std::int64_t{}); return;
      case ColumnType::UInt8: v.unsigned_integer = load(std::uint8_t{}); return;
      case ColumnType::UInt16: v.unsigned_integer = load(std::uint16_t{}); return;
      case ColumnType::UInt32: v.unsigned_integer = load(std::uint32_t{}); return;
      case ColumnType::UInt64: v.unsigned_integer = load(std::uint64_t{}); return;
      case ColumnType::Single: v.real = load(float{}); return;
      case ColumnType::Double: v.real = s.form == SlotForm::Real48 ? LoadReal48(s.number) : load(double{}); return;
      case ColumnType::Extended: {
        // Ten bytes stored; the padding of a long double is not.
        long double x = 0;
        std::memcpy(&x, s.number, 10);
        v.real = x;
        return;
      }
      case ColumnType::Text: v.text = TextOf(s); return;
    }
  }

  // Every column's value, in column order, into values (one per column).
  void ReadColumns(std::span<TableValue> values) const noexcept {
    const std::size_t n = std::min(values.size(), columns_.size());
    for (std::size_t c = 0; c < n; ++c) Read(columns_[c].slot, columns_[c].type, values[c]);
  }

  // Appends what the slot holds to a column of the given type.
  void Append(std::size_t slot, ColumnType type, std::vector<unsigned char>& bytes,
              std::vector<std::uint64_t>& offsets) const {
    const Storage& s = slots_[slot];
    if (type == ColumnType::Text) {
      const std::string_view t = TextOf(s);
      bytes.insert(bytes.end(), t.begin(), t.end());
      offsets.push_back(bytes.size());
      return;
    }
    const std::size_t size = ColumnValueSize(type);
    const std::size_t at = bytes.size();
    bytes.resize(at + size);
    unsigned char* out = bytes.data() + at;
    if (s.form == SlotForm::Real48) {
      // Every Real is exact in a Double (40-bit significand, exponent +-128).
      const double v = static_cast<double>(LoadReal48(s.number));
      std::memcpy(out, &v, sizeof v);
    } else if (s.form == SlotForm::Extended) {
      // Ten bytes stored; the padding of a long double is not.
      std::memcpy(out, s.number, 10);
      std::memset(out + 10, 0, size - 10);
    } else {
      std::memcpy(out, s.number, size);
    }
  }

 private:
  struct Storage {
    SlotForm form = SlotForm::Int32;
    std::int32_t width = 0;
    alignas(16) unsigned char number[16] = {};
    char* text = nullptr;
    std::size_t capacity = 0;
    std::int64_t taken = -1;
    ShortString shortText{};
    AnsiString longText;
  };

  std::string_view TextOf(const Storage& s) const noexcept {
    switch (s.form) {
      case SlotForm::Chars:
        if (s.taken >= 0) return {s.text, static_cast<std::size_t>(s.taken)};
        return {s.text, layout_.syntax == PatternSyntax::Scanf ? strnlen(s.text, s.capacity) : s.capacity};
      case SlotForm::Text: return s.text;
      case SlotForm::ShortText: return s.shortText.view();
      case SlotForm::LongText: return s.longText;
      default: return {};
    }
  }

  void* AddressOf(Storage& s) noexcept {
    switch (s.form) {
      case SlotForm::Chars:
      case SlotForm::Text: return s.text;
      case SlotForm::ShortText: return &s.shortText;
      case SlotForm::LongText: return &s.longText;
      default: return s.number;
    }
  }

  void Grow(std::size_t lineLength) {
    // Room for the longest field: its width, or the whole line, and the
    // zero; grown by halves at least, so lengthening lines cost few moves.
    const std::size_t target = std::max({lineLength, preparedFor_ + preparedFor_ / 2, std::size_t{256}});
    std::size_t total = 0;
    for (Storage& s : slots_) {
      if (s.form != SlotForm::Chars && s.form != SlotForm::Text) continue;
      s.capacity = s.width > 0 ? std::min<std::size_t>(static_cast<std::size_t>(s.width), target) : target;
      total += s.capacity + 1;
    }
    arena_ = std::make_unique<char[]>(total == 0 ? 1 : total);
    char* next = arena_.get();
    for (Storage& s : slots_) {
      if (s.form != SlotForm::Chars && s.form != SlotForm::Text) continue;
      s.text = next;
      next += s.capacity + 1;
    }
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      pointers_[k] = AddressOf(slots_[k]);
      elements_[k] = TVarRec::FromPointer(pointers_[k]);
    }
    preparedFor_ = target;
  }

  const TablePlan::Layout& layout_;
  std::vector<Storage> slots_;
  std::vector<void*> pointers_;
  std::vector<TVarRec> elements_;
  std::vector<std::size_t> charSlots_;
  struct Column {
    std::size_t slot;
    ColumnType type;
  };
  std::vector<Column> columns_;  // each column's slot and type, in column order
  std::unique_ptr<char[]> arena_;
  std::size_t preparedFor_ = 0;
};

}  // namespace brindle::table
