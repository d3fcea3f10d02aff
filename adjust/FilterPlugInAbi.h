/* The binary interface between the filter host and the filter plug-ins.
 *
 * Plug-ins are shared objects built apart from the program, possibly by
 * another compiler, so the interface is plain C: a filter object is a struct
 * whose first member points to a table of functions, and nothing depends on
 * a C++ object layout. The table carries an interface version and its own
 * size; the host refuses a filter whose version differs from its own.
 *
 * A filter library "IF<name>.so" exports
 *     LumFilter* CreateInstance(void);
 * returning a new filter object that the host owns and frees with `destroy`.
 * The optional name library "FResource.so" exports
 *     int32_t GetFilterName(uint32_t code, char* buffer, int32_t bufferSize);
 * writing a filter's display name (cut to fit, always terminated when
 * bufferSize > 0) and returning its display position, 1 for the first.
 *
 * Codes: four characters in a 32-bit integer, the first in the lowest byte
 * ("YBAL" is 'Y' | 'B' << 8 | 'A' << 16 | 'L' << 24).
 *
 * Pixels: `apply` reads width x height pixels of 24 bits (B, G, R) from
 * `source` and writes as many into `destination`, in rows of
 * (width * 3 + 3) & ~3 bytes, the first row in memory being the bottom line
 * of the picture. Source and destination may be the same buffer. `scale` is
 * the size of the picture relative to the full-size photo in 16.16 fixed
 * point (0x10000 = full size). Nonzero means success.
 *
 * Commands: `parseParams` gets a terminated text positioned at the filter's
 * entry (its four-character code) and returns the position just past the
 * entry's ";" (or the text's end when the entry has none), keeping the values
 * for the next `apply`. A malformed entry answers NULL, and the next `apply`
 * then fails until a good entry is parsed.
 */
#ifndef LUM_ADJUST_FILTER_PLUGIN_ABI_H
#define LUM_ADJUST_FILTER_PLUGIN_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LUM_FILTER_INTERFACE_VERSION 1u

typedef struct LumFilter LumFilter;

typedef struct LumFilterTable {
    uint32_t interfaceVersion; /* LUM_FILTER_INTERFACE_VERSION */
    uint32_t tableSize;        /* sizeof (LumFilterTable) as the plug-in saw it */
    uint32_t (*getId)(const LumFilter* filter);
    int32_t (*apply)(LumFilter* filter, int32_t width, int32_t height, const uint8_t* source,
                     uint8_t* destination, int32_t scale);
    void (*destroy)(LumFilter* filter);
    const char* (*getDefaultCommand)(const LumFilter* filter);
    const char* (*parseParams)(LumFilter* filter, const char* entry);
} LumFilterTable;

struct LumFilter {
    const LumFilterTable* table;
};

typedef LumFilter* (*LumCreateInstanceProc)(void);
typedef int32_t (*LumGetFilterNameProc)(uint32_t code, char* buffer, int32_t bufferSize);

#ifdef __cplusplus
}
#endif

#endif
