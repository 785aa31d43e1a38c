// Brindle for Python - the extension module _brindle: the library's table reader and record scanner, the GIL released around them
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <brindle/brindle.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace {

using brindle::ColumnType;
using brindle::PatternSyntax;

// Python's face of an unusable pattern: ValueError, worded as brindle-scan
// words it, with the pattern and a caret under the fault.
struct PatternRefused {
  std::string message;
};

PatternSyntax SyntaxOf(bool deformat) { return deformat ? PatternSyntax::DeFormat : PatternSyntax::Scanf; }

std::string Refusal(const brindle::ETablePattern& e, std::string_view pattern) {
  std::string text = "pattern: " + std::string(e.what()) + "\n" + brindle::CaretLines(pattern, e.offset(), "  ");
  text.pop_back();  // the caret line's LF
  return text;
}

// A text argument's bytes: str as UTF-8 (lone surrogates as the bytes they
// escape), or any bytes-like object.
std::string BytesOf(const py::handle& text) {
  if (PyUnicode_Check(text.ptr())) {
    PyObject* b = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (b == nullptr) throw py::error_already_set();
    const py::bytes owned = py::reinterpret_steal<py::bytes>(b);
    return std::string(owned);
  }
  const py::buffer_info info = py::reinterpret_borrow<py::buffer>(text).request();
  return std::string(static_cast<const char*>(info.ptr), static_cast<std::size_t>(info.size * info.itemsize));
}

py::object TextObject(std::string_view text, bool asStr) {
  if (!asStr) return py::bytes(text.data(), text.size());
  PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(s);
}

brindle::TFormatSettings SettingsOf(const py::object& settings) {
  brindle::TFormatSettings s = brindle::FormatSettings;
  if (settings.is_none()) return s;
  const py::dict d = settings.cast<py::dict>();
  for (const auto& [key, value] : d) {
    const std::string name = key.cast<std::string>();
    const auto one = [&value = value, &name]() {
      const std::string v = value.cast<std::string>();
      if (v.size() != 1) throw py::value_error("settings: " + name + " must be one character");
      return v[0];
    };
    if (name == "decimal_separator") {
      s.DecimalSeparator = one();
    } else if (name == "thousand_separator") {
      s.ThousandSeparator = one();
    } else if (name == "currency_string") {
      s.CurrencyString = brindle::AnsiString(value.cast<std::string>());
    } else if (name == "currency_format" || name == "neg_curr_format" || name == "currency_decimals") {
      const int v = value.cast<int>();
      const int limit = name == "currency_format" ? 3 : name == "neg_curr_format" ? 15 : 255;
      if (v < 0 || v > limit)
        throw py::value_error("settings: " + name + " must be from 0 to " + std::to_string(limit));
      (name == "currency_format"   ? s.CurrencyFormat
       : name == "neg_curr_format" ? s.NegCurrFormat
                                   : s.CurrencyDecimals) = static_cast<std::uint8_t>(v);
    } else {
      throw py::value_error("settings: unknown setting '" + name + "'");
    }
  }
  return s;
}

bool IsAscii(std::string_view t) noexcept {
  unsigned char any = 0;
  for (const char c : t) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// A text as a new str: ASCII copied straight in, anything else decoded with
// lone surrogates for the bytes that are not UTF-8.
PyObject* NewStr(std::string_view t) {
  if (IsAscii(t)) {
    PyObject* s = PyUnicode_New(static_cast<Py_ssize_t>(t.size()), 127);
    if (s != nullptr && !t.empty()) std::memcpy(PyUnicode_DATA(s), t.data(), t.size());
    return s;
  }
  return PyUnicode_DecodeUTF8(t.data(), static_cast<Py_ssize_t>(t.size()), "surrogateescape");
}

// How many characters the str of these bytes holds (bytes that are not UTF-8 one each).
std::size_t CharactersIn(std::string_view bytes) {
  PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (s == nullptr) throw py::error_already_set();
  const auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(s));
  Py_DECREF(s);
  return n;
}

// What one scan gave: a struct sequence (as os.stat_result is), cheap to
// make and to read, since scan() runs once per line.
PyTypeObject* ScanResultType = nullptr;

PyStructSequence_Field ScanResultFields[] = {
    {"values", "the values stored, in pattern order"},
    {"count", "the engine's result: sscanf's (-1 when the input was used up before anything was stored), DeFormat's"},
    {"input_stop", "how far the input was read: characters of a str, bytes of bytes"},
    {"pattern_stop", "how far the pattern was read, in characters"},
    {"matched", "every storing directive stored"},
    {nullptr, nullptr},
};

PyStructSequence_Desc ScanResultDesc = {
    "brindle.ScanResult",
    "What one scan gave: values, count, input_stop, pattern_stop, matched.",
    ScanResultFields,
    5,
};

// One value as a Python object: int, float, numpy.longdouble, Decimal (currency), str or bytes.
py::object ValueObject(const brindle::TableValue& v, bool asStr) {
  switch (v.type) {
    case ColumnType::Int8:
    case ColumnType::Int16:
    case ColumnType::Int32:
    case ColumnType::Int64: return py::reinterpret_steal<py::object>(PyLong_FromLongLong(v.integer));
    case ColumnType::UInt8:
    case ColumnType::UInt16:
    case ColumnType::UInt32:
    case ColumnType::UInt64: return py::reinterpret_steal<py::object>(PyLong_FromUnsignedLongLong(v.unsigned_integer));
    case ColumnType::Single:
    case ColumnType::Double: return py::reinterpret_steal<py::object>(PyFloat_FromDouble(static_cast<double>(v.real)));
    case ColumnType::Extended: {
      py::array_t<long double> one(1);
      one.mutable_at(0) = v.real;
      return one[py::int_(0)];
    }
    case ColumnType::Currency: {
      static const py::object Decimal = py::module_::import("decimal").attr("Decimal");
      return Decimal(v.integer).attr("scaleb")(-4);
    }
    case ColumnType::Text: {
      if (!asStr) return TextObject(v.text, false);
      PyObject* s = NewStr(v.text);
      if (s == nullptr) throw py::error_already_set();
      return py::reinterpret_steal<py::object>(s);
    }
  }
  return py::none();
}

// A compiled pattern for one text at a time; the scanner's destinations are
// used under the GIL only.
class Pattern {
 public:
  Pattern(const std::string& pattern, bool deformat, const py::object& settings)
      : text_(pattern), deformat_(deformat), patternAscii_(IsAscii(pattern)), settings_(SettingsOf(settings)) {
    try {
      scanner_ = std::make_unique<brindle::RecordScanner>(pattern, SyntaxOf(deformat));
    } catch (const brindle::ETablePattern& e) {
      throw PatternRefused{Refusal(e, pattern)};
    }
  }

  // A new ScanResult for text, or nullptr with a Python error set.
  py::object Scan(const py::handle& text) {
    // The text's bytes without a copy where Python keeps them as UTF-8 (a
    // str's cached form, a bytes object); a str holding lone surrogates is
    // encoded with them as the bytes they stand for.
    const bool isStr = PyUnicode_Check(text.ptr());
    std::string_view bytes;
    std::string encoded;
    if (isStr) {
      Py_ssize_t size = 0;
      const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
      if (utf8 != nullptr) {
        bytes = std::string_view(utf8, static_cast<std::size_t>(size));
      } else {
        PyErr_Clear();
        encoded = BytesOf(text);
        bytes = encoded;
      }
    } else if (PyBytes_Check(text.ptr())) {
      bytes = std::string_view(PyBytes_AS_STRING(text.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr())));
    } else {
      encoded = BytesOf(text);
      bytes = encoded;
    }
    brindle::PatternStop stop;
    try {
      stop = scanner_->Scan(bytes, settings_);
    } catch (const brindle::EOverflow& e) {
      throw std::overflow_error(e.what());
    }
    const auto columns = scanner_->columns();
    const std::size_t stored = std::min(columns.size(), static_cast<std::size_t>(std::max(stop.stored, 0)));
    py::list values(static_cast<py::ssize_t>(stored));
    for (std::size_t k = 0; k < stored; ++k) {
      PyList_SET_ITEM(values.ptr(), static_cast<Py_ssize_t>(k), ValueObject(scanner_->Value(k), isStr).release().ptr());
    }
    const std::int32_t count = deformat_ ? stop.count : stop.ScanfResult();
    // Offsets in characters of a str, bytes of bytes.
    const std::size_t inputStop =
        isStr && !(PyUnicode_IS_ASCII(text.ptr())) ? CharactersIn(bytes.substr(0, stop.input_stop)) : stop.input_stop;
    const std::size_t patternStop = patternAscii_ ? stop.pattern_stop
                                                  : CharactersIn(std::string_view(text_).substr(0, stop.pattern_stop));
    const bool matched = stored == columns.size() && stop.stored == static_cast<std::int32_t>(columns.size());
    py::object r = py::reinterpret_steal<py::object>(PyStructSequence_New(ScanResultType));
    if (!r) throw py::error_already_set();
    PyStructSequence_SET_ITEM(r.ptr(), 0, values.release().ptr());
    PyStructSequence_SET_ITEM(r.ptr(), 1, PyLong_FromLong(count));
    PyStructSequence_SET_ITEM(r.ptr(), 2, PyLong_FromSize_t(inputStop));
    PyStructSequence_SET_ITEM(r.ptr(), 3, PyLong_FromSize_t(patternStop));
    PyStructSequence_SET_ITEM(r.ptr(), 4, PyBool_FromLong(matched));
    return r;
  }

  py::list Directives() const {
    py::list out;
    const brindle::CompiledPattern compiled(text_, SyntaxOf(deformat_));
    for (const brindle::PatternDirective& d : compiled.directives()) {
      py::dict item;
      item["number"] = d.number;
      item["text"] = py::str(std::string(compiled.text().substr(d.offset, d.length)));
      item["offset"] = d.offset;
      item["width"] = d.width;
      item["stores"] = d.stores != brindle::StoredType::None;
      item["argument"] = d.argument;
      out.append(item);
    }
    return out;
  }

  py::list Columns() const {
    py::list out;
    for (const brindle::TablePlanColumn& c : scanner_->columns()) {
      out.append(py::make_tuple(c.name, c.directive, brindle::ColumnTypeName(c.type)));
    }
    return out;
  }

  const std::string& Text() const { return text_; }
  bool DeFormat() const { return deformat_; }

 private:
  std::string text_;
  bool deformat_;
  bool patternAscii_;
  brindle::TFormatSettings settings_;
  std::unique_ptr<brindle::RecordScanner> scanner_;
};

// Pattern.scan as a plain C function bound to its pattern, for the loop
// that calls it once per line: no argument matching on the way in.
constexpr const char* PatternCapsule = "brindle._brindle.Pattern";

PyObject* FastScan(PyObject* self, PyObject* text) {
  // The capsule's context is its pointer too: reading it skips the name
  // check (a strcmp a line) that the pointer's reader makes.
  auto* pattern = static_cast<std::shared_ptr<Pattern>*>(PyCapsule_GetContext(self));
  if (pattern == nullptr) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "scan: the pattern is gone");
    return nullptr;
  }
  try {
    return (*pattern)->Scan(text).release().ptr();
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const std::overflow_error& e) {
    PyErr_SetString(PyExc_OverflowError, e.what());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

PyMethodDef FastScanDef = {"scan", FastScan, METH_O,
                           "scan(text) -> ScanResult: runs the pattern over text (str or bytes)."};

py::object BoundScan(const std::shared_ptr<Pattern>& pattern) {
  PyObject* capsule = PyCapsule_New(new std::shared_ptr<Pattern>(pattern), PatternCapsule, [](PyObject* c) {
    delete static_cast<std::shared_ptr<Pattern>*>(PyCapsule_GetPointer(c, PatternCapsule));
  });
  if (capsule == nullptr) throw py::error_already_set();
  if (PyCapsule_SetContext(capsule, PyCapsule_GetPointer(capsule, PatternCapsule)) != 0) {
    Py_DECREF(capsule);
    throw py::error_already_set();
  }
  PyObject* f = PyCFunction_New(&FastScanDef, capsule);
  Py_DECREF(capsule);
  if (f == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(f);
}

const char* DtypeOf(ColumnType type) {
  switch (type) {
    case ColumnType::Int8: return "i1";
    case ColumnType::UInt8: return "u1";
    case ColumnType::Int16: return "i2";
    case ColumnType::UInt16: return "u2";
    case ColumnType::Int32: return "i4";
    case ColumnType::UInt32: return "u4";
    case ColumnType::Int64:
    case ColumnType::Currency: return "i8";
    case ColumnType::UInt64: return "u8";
    case ColumnType::Single: return "f4";
    case ColumnType::Double: return "f8";
    case ColumnType::Extended: return "g";
    case ColumnType::Text: return "O";
  }
  return "O";
}

// A numeric column handed to numpy without a copy: the array keeps the bytes alive.
py::array NumericArray(brindle::TableColumn& column) {
  auto owned = std::make_unique<std::vector<unsigned char>>(std::move(column.bytes));
  const py::dtype dtype(DtypeOf(column.type));
  const auto rows = static_cast<py::ssize_t>(column.rows);
  unsigned char* data = owned->data();
  py::capsule keeper(owned.get(), [](void* p) { delete static_cast<std::vector<unsigned char>*>(p); });
  owned.release();  // NOLINT(bugprone-unused-return-value): the capsule owns it now
  return py::array(dtype, {rows}, {static_cast<py::ssize_t>(dtype.itemsize())}, data, keeper);
}

// A text column as an object array. Columns of logs repeat their texts (a
// method, a host, a status word), so each column makes one object per
// distinct short text and hands out the same one again, as pandas'
// categorical readers do; the objects are immutable, so sharing them
// changes nothing. Finding the distinct texts needs no Python, so it runs
// without the GIL on the threads the read used, pieces of the rows each;
// only making the objects and filling the cells holds it.
constexpr std::size_t ShortText = 32;                    // longer texts get an object each
constexpr std::size_t MaxShared = std::size_t{1} << 16;  // distinct texts shared per column, at most
constexpr std::uint32_t OwnObject = 0xFFFFFFFFu;         // a row's text not shared

// A text's first and last eight bytes (fewer of a shorter one, each byte
// once at least), read with fixed-size loads only.
struct Ends {
  std::uint64_t first = 0, last = 0;
};
Ends EndsOf(std::string_view t) noexcept {
  const char* p = t.data();
  const std::size_t n = t.size();
  Ends e;
  if (n >= 8) {
    std::memcpy(&e.first, p, 8);
    std::memcpy(&e.last, p + n - 8, 8);
  } else if (n >= 4) {
    std::uint32_t a = 0, b = 0;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    e.first = a;
    e.last = b;
  } else if (n > 0) {
    e.first = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
              static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
  }
  return e;
}

std::uint64_t HashOf(const Ends& e, std::size_t n) noexcept {
  std::uint64_t h = (e.first ^ (e.last * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 29);
}

// Two texts of the same length at most ShortText, equal: their ends, then the middle.
bool SameShort(std::string_view a, std::string_view b, const Ends& ea) noexcept {
  const Ends eb = EndsOf(b);
  if (ea.first != eb.first || ea.last != eb.last) return false;
  return a.size() <= 16 || std::memcmp(a.data() + 8, b.data() + 8, a.size() - 16) == 0;
}

// The distinct short texts of some rows: an open-addressed table, half full
// at most, grown as they come.
class DistinctTexts {
 public:
  // The text's number among the distinct ones, or OwnObject once MaxShared are held.
  std::uint32_t Find(std::string_view t) {
    if (2 * (texts_.size() + 1) > slots_.size()) Grow();
    const Ends ends = EndsOf(t);
    const std::uint64_t h = HashOf(ends, t.size());
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.id == OwnObject) {
        if (texts_.size() == MaxShared) return OwnObject;
        s.hash = h;
        s.size = static_cast<std::uint32_t>(t.size());
        s.id = static_cast<std::uint32_t>(texts_.size());
        texts_.push_back(t);
        starts_.push_back(static_cast<std::uint32_t>(copies_.size()));
        copies_.append(t);
        return s.id;
      }
      if (s.hash == h && s.size == t.size() &&
          SameShort(t, std::string_view(copies_.data() + starts_[s.id], t.size()), ends)) {
        return s.id;
      }
    }
  }
  const std::vector<std::string_view>& texts() const noexcept { return texts_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t size = 0;
    std::uint32_t id = OwnObject;
  };
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == OwnObject) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].id != OwnObject) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  std::vector<std::string_view> texts_;  // where the texts are in the column
  // Their copies side by side, compared with in place of the column's
  // bytes: those lie anywhere in it, these in a few cache lines.
  std::string copies_;
  std::vector<std::uint32_t> starts_;
};

// Each row's number among the column's distinct short texts (OwnObject for
// the rest), and those texts. Runs without the GIL.
struct TextIndex {
  std::vector<std::string_view> distinct;
  std::vector<std::uint32_t> ids;
};

TextIndex IndexTexts(const brindle::TableColumn& column, unsigned jobs) {
  TextIndex index;
  index.ids.resize(column.rows);
  constexpr std::size_t MinPiece = std::size_t{1} << 16;
  const std::size_t pieces = std::max<std::size_t>(1, std::min<std::size_t>(jobs, column.rows / MinPiece));
  const std::size_t per = (column.rows + pieces - 1) / std::max<std::size_t>(1, pieces);
  std::vector<DistinctTexts> local(pieces);
  // A job on every piece, on a thread each; what one throws (memory running
  // out) is thrown here once all have ended.
  const auto each = [&](const auto& job) {
    if (pieces == 1) return job(std::size_t{0});
    std::vector<std::exception_ptr> failed(pieces);
    std::vector<std::thread> threads;
    for (std::size_t p = 0; p < pieces; ++p) {
      threads.emplace_back([&job, &failed, p]() {
        try {
          job(p);
        } catch (...) {
          failed[p] = std::current_exception();
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : failed) {
      if (e) std::rethrow_exception(e);
    }
  };
  // Each piece numbers its own texts...
  each([&](std::size_t p) {
    const std::size_t end = std::min(column.rows, (p + 1) * per);
    for (std::size_t r = p * per; r < end; ++r) {
      const std::string_view t = column.Text(r);
      index.ids[r] = t.size() <= ShortText ? local[p].Find(t) : OwnObject;
    }
  });
  if (pieces == 1) {
    index.distinct = local[0].texts();
    return index;
  }
  // ...then the pieces' numbers become the column's.
  DistinctTexts all;
  std::vector<std::vector<std::uint32_t>> renumber(pieces);
  for (std::size_t p = 0; p < pieces; ++p) {
    for (const std::string_view t : local[p].texts()) renumber[p].push_back(all.Find(t));
  }
  index.distinct = all.texts();
  each([&](std::size_t p) {
    const std::size_t end = std::min(column.rows, (p + 1) * per);
    for (std::size_t r = p * per; r < end; ++r) {
      if (index.ids[r] != OwnObject) index.ids[r] = renumber[p][index.ids[r]];
    }
  });
  return index;
}

py::array TextArray(const brindle::TableColumn& column, bool asStr, unsigned jobs) {
  const auto make = [asStr](std::string_view t) {
    PyObject* o = asStr ? NewStr(t) : PyBytes_FromStringAndSize(t.data(), static_cast<Py_ssize_t>(t.size()));
    if (o == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(o);
  };
  TextIndex index;
  {
    py::gil_scoped_release released;
    index = IndexTexts(column, jobs);
  }
  std::vector<py::object> shared;
  shared.reserve(index.distinct.size());
  for (const std::string_view t : index.distinct) shared.push_back(make(t));

  py::array out(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(column.rows)}, nullptr);
  auto** cells = static_cast<PyObject**>(out.mutable_data());
  for (std::size_t r = 0; r < column.rows; ++r) {
    const std::uint32_t id = index.ids[r];
    PyObject* item = nullptr;
    if (id != OwnObject) {
      item = shared[id].ptr();
      Py_INCREF(item);
    } else {
      item = make(column.Text(r)).release().ptr();
    }
    Py_XDECREF(cells[r]);
    cells[r] = item;
  }
  return out;
}

// Reads files (a list of paths) or one buffer (bytes-like) into a dict of
// what the Python layer builds its table from.
py::dict ReadTable(const py::object& source, const std::string& pattern, bool deformat, unsigned jobs,
                   const std::string& errors, bool asStr, const py::object& settings, const std::string& name,
                   std::size_t maxDiagnostics) {
  std::optional<brindle::TablePlan> plan;
  try {
    plan.emplace(pattern, SyntaxOf(deformat));
  } catch (const brindle::ETablePattern& e) {
    throw PatternRefused{Refusal(e, pattern)};
  }
  brindle::TableOptions options;
  options.jobs = jobs;
  options.stop_at_unmatched = errors == "raise";
  options.max_diagnostics = errors == "skip" ? 0 : maxDiagnostics;
  const brindle::TFormatSettings formatSettings = SettingsOf(settings);
  options.settings = &formatSettings;

  brindle::Table table;
  if (py::isinstance<py::list>(source)) {
    const std::vector<std::string> paths = source.cast<std::vector<std::string>>();
    py::gil_scoped_release released;
    table = brindle::ReadTable(std::span<const std::string>(paths), *plan, options);
  } else {
    const py::buffer_info info = py::reinterpret_borrow<py::buffer>(source).request();
    const std::string_view bytes(static_cast<const char*>(info.ptr),
                                 static_cast<std::size_t>(info.size * info.itemsize));
    py::gil_scoped_release released;
    table = brindle::ReadTable(bytes, name, *plan, options);
  }

  const unsigned threads = jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
  py::list names, arrays, types, stops;
  for (brindle::TableColumn& c : table.columns) {
    names.append(c.name);
    types.append(brindle::ColumnTypeName(c.type));
    arrays.append(c.type == ColumnType::Text ? py::object(TextArray(c, asStr, threads)) : py::object(NumericArray(c)));
  }
  for (const brindle::TableStop& s : table.stops) {
    stops.append(py::make_tuple(s.source, s.line, s.column, s.directive, s.diagnostic));
  }
  py::dict out;
  out["names"] = names;
  out["arrays"] = arrays;
  out["types"] = types;
  out["lines_read"] = table.lines_read;
  out["matched"] = table.matched;
  out["stops"] = stops;
  out["summary"] = table.Summary();
  return out;
}

}  // namespace

PYBIND11_MODULE(_brindle, m) {
  m.doc() = "Brindle's engines for Python (the machinery behind the brindle package).";
  // NOLINTNEXTLINE(performance-unnecessary-value-param): the translator's type, a function pointer, takes it so
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const PatternRefused& e) {
      PyErr_SetString(PyExc_ValueError, e.message.c_str());
    } catch (const brindle::EFOpenError& e) {
      PyErr_SetString(PyExc_OSError, e.what());
    } catch (const brindle::Exception& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    }
  });

  ScanResultType = PyStructSequence_NewType(&ScanResultDesc);
  if (ScanResultType == nullptr) throw py::error_already_set();
  m.add_object("ScanResult", py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(ScanResultType)));

  py::class_<Pattern, std::shared_ptr<Pattern>>(m, "Pattern")
      .def(py::init<const std::string&, bool, py::object>(), py::arg("pattern"), py::arg("deformat") = false,
           py::arg("settings") = py::none())
      .def("scan", &Pattern::Scan, py::arg("text"),
           "Runs the pattern over text (str or bytes) and returns a ScanResult.")
      .def("bound_scan", &BoundScan, "scan as a plain function bound to this pattern, for loops")
      .def("directives", &Pattern::Directives)
      .def("columns", &Pattern::Columns)
      .def_property_readonly("text", &Pattern::Text)
      .def_property_readonly("deformat", &Pattern::DeFormat);

  m.def("read_table", &ReadTable, py::arg("source"), py::arg("pattern"), py::arg("deformat"), py::arg("jobs"),
        py::arg("errors"), py::arg("as_str"), py::arg("settings"), py::arg("name"), py::arg("max_diagnostics"));
}
