// Brindle - the whole library in one include
#pragma once

#include "brindle/api.h"
#include "brindle/conversion.h"
#include "brindle/currency.h"
#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/format.h"
#include "brindle/format_settings.h"
#include "brindle/fscanf.h"
#include "brindle/int64_text.h"
#include "brindle/number_scan.h"
#include "brindle/real48.h"
#include "brindle/sscanf.h"
#include "brindle/streams.h"
#include "brindle/strings.h"
#include "brindle/types.h"
#include "brindle/var_rec.h"
