// The imaging and system class library: images and their codecs, pixel
// operations, Exif, and the small system classes (strings, locks, streams,
// temporary files, OS facts) the program uses beside them.
#pragma once

#include "duzo_system.h"
#include "duzo_object.h"
#include "duzo_image.h"
#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_font.h"
#include "duzo_shell.h"
