// Brindle - the whole library in one include
#pragma once

#include "brindle/conversion.h"
#include "brindle/currency.h"
#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/extended.h"
#include "brindle/format.h"
#include "brindle/format_settings.h"
#include "brindle/fscanf.h"
#include "brindle/int64_text.h"
#include "brindle/number_scan.h"
#include "brindle/sscanf.h"
#include "brindle/streams.h"
#include "brindle/strings.h"
#include "brindle/types.h"
#include "brindle/var_rec.h"
