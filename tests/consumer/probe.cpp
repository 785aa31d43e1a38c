// A program that reaches past the public API, which must not compile against the package.
// With PROBE_HEADER it includes that header, with PROBE_NAME it names brindle::<PROBE_NAME>; with
// neither it is the control, which must compile.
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
