// Exif facts of a photo file. Reading never fails loudly: a file without Exif,
// or with a damaged block, answers "absent" to every question.
#pragma once

#include "duzo_system.h"
#include "wintypes.h"

#include <memory>

class TExifFile {
public:
    explicit TExifFile(const char* path);
    ~TExifFile();
    TExifFile(const TExifFile&) = delete;
    TExifFile& operator=(const TExifFile&) = delete;

    BOOL isExifFile() const;

    // Wall-clock times as FILETIME (no time-zone shift); FALSE when absent or
    // not a real date.
    BOOL GetDateTime(FILETIME* time) const;
    BOOL GetDateTimeOriginal(FILETIME* time) const;
    BOOL GetDateTimeDigitized(FILETIME* time) const;
    // "YYYY:MM:DD hh:mm:ss" of the best date (original, else digitized, else the
    // file's date-time); empty when none.
    TString GetDateTime() const;
    // "YYYY:MM:DD hh:mm:ss" into a SYSTEMTIME; FALSE for anything else.
    static BOOL ConvertExifTimeToSysTime(const char* text, SYSTEMTIME* time);

    // 1..8, or 0 when absent.
    int GetOrientation() const;
    // The four characters of the Exif version ("0220"); empty when absent.
    TString GetExifVersion() const;
    TString GetMaker() const;
    TString GetModel() const;

    // Shooting data; FALSE when absent.
    BOOL GetFNumber(double* value) const;          // f-number
    BOOL GetApertureValue(double* value) const;    // APEX
    BOOL GetMaxApertureValue(double* value) const; // APEX, the lens's widest
    BOOL GetFocalLength(double* millimetres) const;
    BOOL GetISOSpeed(LONG* value) const;
    BOOL GetExposureTime(double* seconds) const;
    BOOL GetExposureBias(double* ev) const;
    BOOL GetFlash(LONG* value) const;              // the Exif Flash bits
    BOOL GetLightSource(LONG* value) const;        // the Exif LightSource code

    // Rewrites the Orientation tag (1..8) of the regular file open (for
    // reading and writing) as `descriptor`, through the descriptor: the file
    // is never looked up by name again. FALSE when the file has no Exif block
    // to hold the tag or cannot be written.
    static BOOL SetOrientation(int descriptor, int orientation);
    // The orientation (1..8) that shows the stored picture as `orientation`
    // shows it, turned by `turns` counter-clockwise quarter turns (any count;
    // negative turns clockwise). Mirrored photos stay mirrored. An orientation
    // outside 1..8 counts as 1.
    static int TurnedOrientation(int orientation, int turns);

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};
