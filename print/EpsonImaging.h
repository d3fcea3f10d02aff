// The access layer to the two imaging libraries of one printer maker, used by
// its Exif-print output: one wrapper per entry point, named after it, which
// loads its library on first use, resolves the entry once and forwards the
// arguments. A library that cannot be loaded answers kLibraryMissing, an
// entry the library lacks kEntryMissing; no wrapper shows a message.
//
// The libraries exist only with that maker's Windows drivers; without them
// every wrapper answers kLibraryMissing and the output takes its ordinary
// drawing path. Process-wide; the resolution runs under one lock.
#pragma once

#include <cstdint>

namespace lum::print {

inline constexpr int kLibraryMissing = -100000;
inline constexpr int kEntryMissing = -100001;

using EpsonArg = intptr_t;

// "EpExifUtil.dll"
int BeginYccDecode(EpsonArg path, EpsonArg width, EpsonArg height);
int GetYccLine(EpsonArg row, EpsonArg status);
int EndYccDecode();
int BeginYccEncode(EpsonArg a, EpsonArg b, EpsonArg c, EpsonArg d, EpsonArg e);
int SetYccLine(EpsonArg row, EpsonArg status);
int EndYccEncode(EpsonArg a);

// "EPPIM2.DLL"
int EP_CreatePimHandle(EpsonArg path, EpsonArg handle);
int EP_DeletePimHandle(EpsonArg handle);
int EP_SetInputDataType(EpsonArg handle, EpsonArg type);
int EP_StartApfSampling(EpsonArg handle, EpsonArg size, EpsonArg mode);
int EP_DoLineApfSampling(EpsonArg handle, EpsonArg row);
int EP_EndApfSampling(EpsonArg handle);
int EP_StartEnhance(EpsonArg handle, EpsonArg size, EpsonArg mode);
int EP_SetLineEnhance(EpsonArg handle, EpsonArg row);
int EP_GetLineEnhance(EpsonArg handle, EpsonArg row);
int EP_EndEnhance(EpsonArg handle);
int EP_ConvertYCCtoRGB(EpsonArg a, EpsonArg b, EpsonArg c, EpsonArg d, EpsonArg e);
int EP_ConvertRGBtoYCC(EpsonArg a, EpsonArg b, EpsonArg c, EpsonArg d, EpsonArg e);
int EP_NotifyPIMMode(EpsonArg handle, EpsonArg flags);
int EP_GetCurrentPIMMode(EpsonArg handle, EpsonArg mode);
int EP_SetCurrentPIMMode(EpsonArg handle, EpsonArg mode);

// Loads both libraries: 0, or kLibraryMissing (and neither stays loaded).
int LoadEpsonImagingLibraries();
void UnloadEpsonImagingLibraries();

} // namespace lum::print
