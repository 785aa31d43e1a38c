// Brindle - the stream scanf engine: C scanf directives over the bytes of a TStream
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "brindle/api.h"
#include "brindle/streams.h"

namespace brindle {

// Scans the stream from its position under pattern, with the directives,
// destinations and counting of sscanfCore; every byte from 0 to 32 is white
// space in the stream. Numbers are collected (signs, digits, and for reals
// also '.', 'E', 'e') and converted by ScanNumber; the stream is then moved
// back over what ScanNumber did not take. A TMemoryStream is read in place in
// its memory, a THandleStream or TFileStream in place in its read buffer,
// whose steps back never seek the device: a pipe, a FIFO or standard input
// scans as a file does. Any other stream (a derived class among them) is read
// through Read and Seek, one byte per Read, and its fields are collected in a
// scratch buffer, which allocates once for a field of 256 bytes up to 64 KB.
// A suppressed string or scan-set field allocates nothing on any stream.
// A field whose width (or %c count) is reached ends without reading the byte
// after it, so a pipe or a socket gets its answer as soon as the field has
// come; that byte is read only where the result depends on it (a suppressed
// field with nothing stored, which gives -1 when the stream ends there).
// A number's field is collected only as far as ScanNumber may read, plus a
// bounded look-ahead: numbers glued by their signs ("-1-2-3") cost each call
// its own number, not the rest of the run. (A suppressed number while nothing
// is stored is collected whole: whether its field runs into the end of the
// stream decides a result of -1.)
// An invalid directive (%y, %0d, %[, %5, a lone %) ends the scan with the
// field's first character consumed, as one without a destination does: that
// character is read before the directive is.
// Returns the number of values stored, or -1 when a directive ran into the
// end of the stream with nothing stored. Leaves the pattern cursor where
// scanning stopped and the stream just after the last character consumed.
// A stream that ends before a field's first character is read (right after
// a directive's percent sign, or in pattern white space before it) ends the
// scan with the directive unparsed: the pattern cursor stays just after the
// percent sign, or on it. One that ends while the field's leading white
// space is skipped leaves the cursor after the directive.
// The currency directives %m and %M are not converted: the scan ends at them,
// after the white space before the field and its first character.
// Throws what the stream's reads and seeks and ScanNumber throw (EOverflow);
// the pattern cursor is then left on the pattern's terminating zero.
BRINDLE_API std::int32_t fscanfCore(TStream& stream, const char*& pattern, std::span<void* const> destinations);

// fscanfCore on a copy of the pattern pointer; the result unchanged.
BRINDLE_API std::int32_t fscanf(TStream& stream, const char* pattern, std::span<void* const> destinations);
BRINDLE_API std::int32_t fscanf(TStream& stream, const char* pattern, std::initializer_list<void*> destinations);

}  // namespace brindle
