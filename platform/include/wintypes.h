// Basic types of the platform layer: the integer, handle and text types that the
// program's Windows-like API is written in. A 64-bit build: WPARAM, LPARAM,
// LRESULT and the *_PTR types are pointer-sized; DWORD, UINT, LONG and BOOL are
// 32-bit (LONG is int32_t, never long). Multibyte text is UTF-8; WCHAR is UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using TCHAR = char;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using DWORD64 = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using PDWORD_PTR = DWORD_PTR*;
using SIZE_T = size_t;
using SSIZE_T = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using LCID = uint32_t;
using LANGID = uint16_t;
using HRESULT = int32_t;
using FLOAT = float;

using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;
using LPWORD = WORD*;
using LPINT = INT*;
using LPUINT = UINT*;

#ifndef TRUE
// BOOL is a plain 32-bit integer, and EnableMenuItem for one answers flag bits or -1 through it,
// so comparing an answer with TRUE can miss a non-zero one.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

#define MAX_PATH 260

// Distinct opaque handle types: each is a pointer to its own incomplete struct, so
// that an HWND cannot be passed where an HDC is expected.
#define LUM_DECLARE_HANDLE(name) \
    struct name##__;             \
    using name = name##__*

using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
// Every handle type converts to HANDLE by itself, but the way back from void* needs a cast, which
// the compiler cannot check.
LUM_DECLARE_HANDLE(HWND);
LUM_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
LUM_DECLARE_HANDLE(HKEY);
using PHKEY = HKEY*;
LUM_DECLARE_HANDLE(HDC);
using HGDIOBJ = void*;
LUM_DECLARE_HANDLE(HPEN);
LUM_DECLARE_HANDLE(HBRUSH);
LUM_DECLARE_HANDLE(HFONT);
LUM_DECLARE_HANDLE(HBITMAP);
LUM_DECLARE_HANDLE(HRGN);
LUM_DECLARE_HANDLE(HPALETTE);
LUM_DECLARE_HANDLE(HMENU);
LUM_DECLARE_HANDLE(HICON);
using HCURSOR = HICON;
LUM_DECLARE_HANDLE(HACCEL);
LUM_DECLARE_HANDLE(HENHMETAFILE);
LUM_DECLARE_HANDLE(HMONITOR);
LUM_DECLARE_HANDLE(HHOOK);
LUM_DECLARE_HANDLE(HIMAGELIST);
LUM_DECLARE_HANDLE(HRSRC);
LUM_DECLARE_HANDLE(HDROP);
LUM_DECLARE_HANDLE(HIMC);
LUM_DECLARE_HANDLE(HTREEITEM);
using HFILE = int32_t;

// This value is not null, so a plain null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define HFILE_ERROR (static_cast<HFILE>(-1))

#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(static_cast<DWORD_PTR>(a) & 0xff)) | (static_cast<WORD>(static_cast<BYTE>(static_cast<DWORD_PTR>(b) & 0xff))) << 8))
// The high half is widened to DWORD before the shift, since shifting a promoted int could run into
// its sign bit. MAKELONG(1, 0x8000) has the bits 0x80000001 and is therefore negative as a LONG.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(static_cast<DWORD_PTR>(a) & 0xffff)) | (static_cast<DWORD>(static_cast<WORD>(static_cast<DWORD_PTR>(b) & 0xffff))) << 16))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// Takes bits 16 to 31 only; the upper half of a 64-bit WPARAM or LPARAM is dropped.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// The step through DWORD stops a negative LONG from being sign-extended to 64 bits: a high word of
// 0x8000 gives 0x80000000, not 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// The cast to short restores the sign, which screen coordinates left of the primary screen need: a
// low word of 0xFFF6 gives -10, where LOWORD alone gives 65526.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

// Red is the lowest byte, so RGB(1, 2, 3) is 0x00030201. Each part is cut to 8 bits, not clamped:
// 256 becomes 0.
#define RGB(r, g, b) (static_cast<COLORREF>((static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define S_OK (static_cast<HRESULT>(0))
#define S_FALSE (static_cast<HRESULT>(1))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_ABORT (static_cast<HRESULT>(0x80004004u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005u))
#define E_HANDLE (static_cast<HRESULT>(0x80070006u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
// Tests the sign only, so S_FALSE counts as success too; a comparison with S_OK would not.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Zero and values that are already failure codes (negative) pass through unchanged; error 5
// becomes 0x80070005, which is E_ACCESSDENIED. The argument is evaluated twice, so pass a
// variable, not a call with side effects.
#define HRESULT_FROM_WIN32(x) (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x) : static_cast<HRESULT>((static_cast<DWORD>(x) & 0x0000FFFFu) | 0x80070000u))

struct POINT {
    LONG x { 0 };
    LONG y { 0 };
};
using LPPOINT = POINT*;
using PPOINT = POINT*;

struct POINTS {
    SHORT x { 0 };
    SHORT y { 0 };
};

struct SIZE {
    LONG cx { 0 };
    LONG cy { 0 };
};
using LPSIZE = SIZE*;

struct RECT {
    LONG left { 0 };
    LONG top { 0 };
    LONG right { 0 };
    LONG bottom { 0 };
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using PRECT = RECT*;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    // The two halves need only 4-byte alignment, so copy them into a ULARGE_INTEGER for arithmetic
    // instead of casting the pointer to a 64-bit type.
    DWORD dwLowDateTime { 0 };
    DWORD dwHighDateTime { 0 };
};
using LPFILETIME = FILETIME*;
using PFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear { 0 };
    WORD wMonth { 0 };
    WORD wDayOfWeek { 0 };
    WORD wDay { 0 };
    WORD wHour { 0 };
    WORD wMinute { 0 };
    WORD wSecond { 0 };
    WORD wMilliseconds { 0 };
};
using LPSYSTEMTIME = SYSTEMTIME*;
using PSYSTEMTIME = SYSTEMTIME*;

// The halves overlay QuadPart in little-endian order: HighPart 1 with LowPart 0 reads as
// 4294967296. Unlike the structs around it, the union has no initializers, so a local one holds
// garbage until it is set.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct GUID {
    DWORD Data1 { 0 };
    WORD Data2 { 0 };
    WORD Data3 { 0 };
    BYTE Data4[8] {};
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    // Compared byte by byte, because == on two arrays would compare their addresses.
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// Four-character codes: the bytes spell the code first character first.
constexpr DWORD MakeFourCC(char a, char b, char c, char d)
{
    // Each char goes through BYTE first, since a signed char of 0x80 or more would spread its sign
    // over the higher bytes. 'R', 'I', 'F', 'F' gives 0x46464952, which lies in little-endian
    // memory as "RIFF".
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8)
        | (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// Device-independent bitmaps: the layout every DIB in memory and in a .bmp file has.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define BI_JPEG 4
#define BI_PNG 5

// Blue comes first, the reverse of COLORREF, so the two cannot be copied into each other as a
// DWORD: pure red is 0x00FF0000 here and 0x000000FF there.
struct RGBQUAD {
    BYTE rgbBlue { 0 };
    BYTE rgbGreen { 0 };
    BYTE rgbRed { 0 };
    BYTE rgbReserved { 0 };
};
using LPRGBQUAD = RGBQUAD*;

struct BITMAPINFOHEADER {
    DWORD biSize { 40 };
    LONG biWidth { 0 };
    // A negative height means rows stored top-down, so take the absolute value when counting rows
    // or computing sizes.
    LONG biHeight { 0 }; // positive: rows stored bottom-up
    WORD biPlanes { 1 };
    WORD biBitCount { 0 };
    DWORD biCompression { BI_RGB };
    DWORD biSizeImage { 0 };
    LONG biXPelsPerMeter { 0 };
    LONG biYPelsPerMeter { 0 };
    // Zero stands for the full palette of the bit depth, 256 entries at 8 bits, not for an absent
    // one.
    DWORD biClrUsed { 0 };
    DWORD biClrImportant { 0 };
};
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one entry, but the colour table runs on past the struct. Allocate by the real
    // count: 256 colours need 40 + 256 * 4 = 1064 bytes, while sizeof(BITMAPINFO) covers one
    // colour.
    RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;
using PBITMAPINFO = BITMAPINFO*;

#pragma pack(push, 2)
// Packed to 2 bytes so that bfSize follows bfType directly at offset 2, as in the file; default
// alignment would pad the struct to 16 bytes.
struct BITMAPFILEHEADER {
    WORD bfType { 0x4D42 }; // "BM"
    DWORD bfSize { 0 };
    WORD bfReserved1 { 0 };
    WORD bfReserved2 { 0 };
    // Counted from the start of the file, so it covers both headers and the colour table: 14 + 40
    // + 1024 = 1078 for a full 8-bit palette.
    DWORD bfOffBits { 0 };
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// The version record that a library's DllGetVersion export fills (cbSize 20).
struct DLLVERSIONINFO {
    // Starts at 0, unlike the size fields of TPMPARAMS and TRACKMOUSEEVENT, so the caller stores
    // the size before the call.
    DWORD cbSize { 0 };
    DWORD dwMajorVersion { 0 };
    DWORD dwMinorVersion { 0 };
    DWORD dwBuildNumber { 0 };
    DWORD dwPlatformID { 0 };
};
using DLLGETVERSIONPROC = HRESULT (*)(DLLVERSIONINFO*);
