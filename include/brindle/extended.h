// Brindle - extended-precision reals: the x87 mode guard, scaling by powers of ten, narrowing stores
#pragma once

#include "brindle/types.h"

namespace brindle {

}  // namespace brindle
