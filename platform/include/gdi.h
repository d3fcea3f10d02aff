// The drawing layer: device contexts, drawing objects, drawing, text, regions,
// paths, metafiles and colours.
#pragma once

#include "gdi_types.h"
#include "gdi_dc.h"
#include "gdi_font.h"
#include "gdi_text.h"
#include "gdi_objects.h"
#include "gdi_draw.h"
#include "gdi_region.h"
#include "gdi_path.h"
#include "gdi_metafile.h"
#include "gdi_colors.h"
#include "gdi_print.h"
