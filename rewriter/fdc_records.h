// The FDC line format as a whole, for code that needs all of it: the input lines' shapes, the
// markers and their trigger bytes, every record template and the decimal reading of numbers.
// Most code includes only the part it uses.
#pragma once

#include "rewriter/decimal_text.h"
#include "rewriter/line_shapes.h"
#include "rewriter/markers.h"
#include "rewriter/record_templates.h"
