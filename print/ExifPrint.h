// Exif printing: printers that understand a photo's shooting data print it
// better when they receive it. One object per route, made by the print job for
// a page and used for every photo on it:
// - ExifPrintCanon corrects a photo's pixels with its maker's Exif-print
//   library ("BJEPMAN") before the page is drawn;
// - ExifPrintEpson produces a photo's pixels through the other maker's
//   image-matching libraries (EpsonImaging.h);
// - JpegPassThroughPrint hands a photo file to a driver that takes JPEG data
//   itself, else draws the decoded picture at the same place.
//
// The makers' libraries exist only with their Windows drivers; without them
// Initialize answers 0 and the page takes the ordinary drawing path. Nothing
// here shows a message: every operation answers false or 0 on failure.
#pragma once

#include "wintypes.h"

#include <memory>
#include <string>

namespace lum::print {

class ExifPrint {
public:
    ExifPrint() = default;
    virtual ~ExifPrint() = default;
    ExifPrint(const ExifPrint&) = delete;
    ExifPrint& operator=(const ExifPrint&) = delete;

    // 1 when the route can run.
    virtual int Initialize() = 0;
    // The photo's Exif version is 2.1 ("0210") or later; false for an empty
    // path or a file without Exif.
    virtual bool IsExif21(const std::string& path);
    // Exif 2.2 ("0220") or later.
    virtual bool IsExif22(const std::string& path);
    // A temporary JPEG of a photo with Exif, turned a quarter to the right when
    // `turn`, carrying the photo's shooting data; its name in `out`. 1 on success.
    virtual int CreateTempExifFile(std::string* out, const std::string& source, bool turn);
    // The same as a BMP, for a photo of any readable kind.
    virtual int CreateTempBmpFile(std::string* out, const std::string& source, bool turn);

    // The Exif version as major and minor numbers; false without one.
    static bool ExifVersion(const std::string& path, int* major, int* minor);
};

// Corrects a photo's pixels with "BJEPMAN"'s print information of the photo.
class ExifPrintCanon : public ExifPrint {
public:
    ~ExifPrintCanon() override;
    // Loads the library and its entries; 0 when it is missing.
    int Initialize() override;
    // Only for an Exif 2.2 photo. `destination` and `source` are 24-bit rows
    // (padded to 4 bytes), bottom row first; the job passes the same picture
    // for both, so the photo is corrected in place.
    bool CorrectImage(BYTE* destination, const BYTE* source, const std::string& path, int width, int height);

private:
    using GetInfo = int (*)(const char* path, void* information);
    using GetInfoFromMemory = int (*)(const void* bytes, int size, void* information);
    using GetPrintImage = int (*)(const void* source, int width, int height, int reserved, const void* information,
        void* destination);
    using GetVersion = int (*)();
    void Unload();

    HMODULE m_module { nullptr };
    GetInfo m_getInfo { nullptr };
    GetInfoFromMemory m_getInfoFromMemory { nullptr };
    GetPrintImage m_getPrintImage { nullptr };
    GetVersion m_getVersion { nullptr };
};

// Produces a JPEG photo's pixels through the image-matching libraries.
class ExifPrintEpson : public ExifPrint {
public:
    static constexpr int kModeOn = 200;
    static constexpr int kModeOff = 100;

    ~ExifPrintEpson() override;
    // 1: the libraries are loaded on first use.
    int Initialize() override { return 1; }
    // Decodes the JPEG, samples and enhances it and writes it into
    // `destination`, a 24-bit picture of width x height (rows padded to 4
    // bytes); a photo decoded with its sides the other way round lies turned
    // on the page and is turned a quarter to the right into it. `mode`: kModeOn
    // when the printer's Exif printing is on, else kModeOff.
    bool CorrectImage(BYTE* destination, const BYTE* source, const std::string& path, int width, int height, int mode);

private:
    bool Fail();

    bool m_available { true };
    int m_state { 0 };
    intptr_t m_pim { 0 };
    std::unique_ptr<BYTE[]> m_rows;
};

// Hands a photo file to a driver that takes JPEG data, else draws it.
class JpegPassThroughPrint : public ExifPrint {
public:
    int Initialize() override { return 1; }
    // The photo's source rectangle (pixels, from its top left) into the DC's
    // rectangle. True when drawn either way.
    bool DrawFile(HDC dc, const std::string& path, int x, int y, int width, int height, int sourceX, int sourceY,
        int sourceWidth, int sourceHeight);
    // The whole photo into the rectangle.
    bool DrawFileStretched(HDC dc, const std::string& path, int x, int y, int width, int height);

private:
    bool Draw(HDC dc, const std::string& path, int x, int y, int width, int height, const RECT* source);
};

// The route of printers with a device-mode extension library: the same.
class JpegPassThroughPrintDme : public JpegPassThroughPrint { };

} // namespace lum::print
