// brindle-scan - --explain: for one line, each directive, the span of the line it read, and what it stored
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/line_scanner.h"

namespace brindle::cli {

// Appends the explanation of line to out:
//
//   source:3: explain: 2026-12-23 17:47:37 GET /a/b 200
//     directive 1 "%*s": columns 1-10 "2026-12-23", stores nothing
//     directive 3 "%s": columns 21-23 "GET", stored "GET"
//     directive 5 "%d": stopped at column 30
//     not matched
//
// The span of a directive comes from runs of the pattern up to its start
// and up to its end, the white space the directive skips left out; the
// value is what the whole line's scan stored. The line, the spans and the
// texts stored are echoed as the stop diagnostic echoes a line, safe on a
// terminal, and cut after 512 bytes. Uses scanner's destinations.
void AppendExplanation(std::string& out, std::string_view source, std::uint64_t lineNumber, std::string_view line,
                       LineScanner& scanner);

}  // namespace brindle::cli
