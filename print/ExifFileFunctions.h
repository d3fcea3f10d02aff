// Byte-level work on photo files: telling an Exif JPEG, turning a photo by
// quarter turns (by its Orientation tag when it is an Exif JPEG, else by
// re-encoding), stamping the program's maker and model into a picture about
// to be encoded, and rewriting the three Exif date tags.
//
// Every read and write of an IFD walk stays inside the file; an entry whose
// value would lie outside it is skipped. Files that are replaced are written
// beside the destination under a temporary name and renamed over it, so the
// destination is either the old file or the complete new one.
#pragma once

#include "wintypes.h"

class TImage;

namespace lum::print {

inline constexpr const char* kDefaultMaker = "VELK";
inline constexpr const char* kDefaultModel = "Framewright Studio";

bool IsExifJpeg(const char* path);
// Quarter turns modulo 4 (-1 is 3): 1 a quarter turn left, 2 a half turn, 3 a
// quarter turn right. `destination` may be `source`. 1 on success, 0 on failure.
int RotateImageFile(const char* source, const char* destination, int quarterTurns);
// Writes the Orientation value of IFD0 in the file itself, changing only the
// value's bytes; 1 when the entry was found and written. `error` (may be null)
// receives the last system error seen.
int SetExifOrientationInPlace(const char* path, int orientation, DWORD* error);
TImage* AddDefaultMakerModel(TImage* image);
// "YYYY:MM:DD hh:mm:ss" and its zero into a buffer of at least 20 bytes; the
// time is taken as it stands (no time-zone shift). Answers 19.
int FileTimeToExifDateText(const FILETIME& time, char* buffer);
// Rewrites DateTime, DateTimeOriginal and DateTimeDigitized where they exist;
// 1 when at least one was written.
int UpdateExifDateTime(const char* path, const FILETIME& time);

} // namespace lum::print
