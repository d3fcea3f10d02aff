/* A stand-in for the suite's postmark library, for the palette tests: three
   postmark kinds with one, three and no text lines (kind 1 has no name; its
   second line runs along an arc above the centre, its third along one below),
   and no photo frames. The records follow the library's layout: name id, width,
   height, centre, three line descriptions (-1 ends them), figure count. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define KINDS 3

static int32_t records[KINDS][18];

static void Fill(int kind, int name, int lines)
{
    int32_t* r = records[kind];
    memset(r, 0, sizeof records[kind]);
    r[0] = name;
    r[1] = 1000, r[2] = 1000, r[3] = 500, r[4] = 500;
    for (int i = 0; i < 3; ++i) {
        r[5 + 3 * i] = i < lines ? 0 : -1;
        r[6 + 3 * i] = 300;
        r[7 + 3 * i] = 40;
    }
    r[14] = 0; /* no figures */
}

const void* GetPostmarkState(int kind)
{
    if (kind == -1)
        return (const void*)(intptr_t)KINDS;
    if (kind < 0 || kind >= KINDS)
        return 0;
    Fill(0, 100, 1);
    Fill(1, 101, 3);
    Fill(2, 102, 0);
    records[1][8] = 1;
    records[1][11] = 2;
    return records[kind];
}

int GetLocalizedName(int code, char* buffer, int size)
{
    if (code == 101 || !buffer || size <= 0)
        return 0;
    snprintf(buffer, (size_t)size, "Postmark %d", code - 99);
    return 1;
}

const void* GetPhotoFrameState(int index, int portrait)
{
    (void)portrait;
    return index == -1 ? (const void*)0 : 0;
}

const void* GetPhotoFrameColor(int index)
{
    (void)index;
    return 0;
}
