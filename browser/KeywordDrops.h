// Photos dropped on a keyword: the question to the user and the library's
// change, for the keyword tree and for the thumbnail list of a keyword
// location (whose finder hands its drops here, WrapCoreFinderKeyword).
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

// The text of string `textId` with %1 and %2 filled in.
std::string FormatInserts(UINT textId, const char* first, const char* second);
// Asks whether the photos are to get the keyword and gives it to each,
// telling every refusal in a message box; TRUE when at least one got it.
BOOL AskAndGiveKeyword(const std::vector<std::string>& paths, int keywordId, const char* keywordName);
// The keyword locations' drops go through AskAndGiveKeyword, and every program
// of the suite is told when a photo got the keyword. Installed at start-up.
void InstallKeywordDrops();
void RemoveKeywordDrops();
