// A program that reaches past the public API: with PROBE_HEADER or PROBE_NAME it must not compile
// against the package; with neither it is the control, which must.
#include <brindle/brindle.h>

#ifdef PROBE_HEADER
#include PROBE_HEADER
#endif

#ifdef PROBE_NAME
using brindle::PROBE_NAME;
#endif

int main() {
  int value = 0;
  return brindle::sscanf("7", "%d", {&value}) == 1 && value == 7 ? 0 : 1;
}
