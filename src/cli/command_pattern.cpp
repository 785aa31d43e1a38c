// brindle-scan - a pattern known only at run time: its directives, the typed column each stores, the table reader's plan
#include "cli/command_pattern.h"

namespace brindle::cli {

namespace {

// The table reader's plan of a pattern the command accepts.
TablePlan Checked(const std::string& pattern, Engine engine) {
  RefusePattern(pattern, engine);
  try {
    return TablePlan(pattern, engine);
  } catch (const ETablePattern& e) {
    // Nothing the command accepts is refused here; should it be, the reader's words are shown.
    throw PatternError(e.Message().str(), e.offset());
  }
}

ValueKind ValueKindOf(ColumnType type, StoredType stores) noexcept {
  switch (type) {
    case ColumnType::Int8:
    case ColumnType::Int16:
    case ColumnType::Int32:
    case ColumnType::Int64: return ValueKind::Signed;
    case ColumnType::UInt8:
    case ColumnType::UInt16:
    case ColumnType::UInt32:
    case ColumnType::UInt64: return ValueKind::Unsigned;
    case ColumnType::Single: return ValueKind::Single;
    case ColumnType::Double: return stores == StoredType::Real48 ? ValueKind::Real48 : ValueKind::Double;
    case ColumnType::Extended: return ValueKind::Extended;
    case ColumnType::Currency: return ValueKind::Currency;
    case ColumnType::Text: return ValueKind::Text;
  }
  return ValueKind::Signed;
}

}  // namespace

CommandPattern::CommandPattern(std::string_view pattern, Engine engine)
    : engine_(engine), pattern_(pattern), table_(Checked(pattern_, engine)) {
  const CompiledPattern compiled(pattern_, engine_);
  const std::span<const TablePlanColumn> columns = table_.columns();
  for (const PatternDirective& d : compiled.directives()) {
    Directive directive;
    directive.Number = d.number;
    directive.Start = d.offset;
    directive.End = d.offset + d.length;
    directive.Text = pattern_.substr(d.offset, d.length);
    directive.SkipsSpace = d.skips != SpaceRule::None;
    if (columns_.size() < columns.size() && columns[columns_.size()].directive == d.number) {
      const TablePlanColumn& c = columns[columns_.size()];
      directive.Column = static_cast<int>(columns_.size());
      columns_.push_back(Column{directives_.size(), c.type, ValueKindOf(c.type, d.stores), c.name});
    }
    directives_.push_back(std::move(directive));
  }
}

}  // namespace brindle::cli
