// The location URIs of the browser and the factories that make the finder
// for one:
//
//   an absolute path ("/...")                 1  a folder         WrapCoreFinderFolder
//   "YRK://" album name                       2  an online album  (online services)
//   "QV://" server "\" object id              3  a media server   (online services)
//   "PF://" folder path                       4  a photo folder   WrapCoreFinderPhotoFolder
//   "KEY://" keyword ids from the top, "/"    5  a keyword        WrapCoreFinderKeyword
//   "CAL://" year["/" month["/" day]]         6  a calendar       WrapCoreFinderCalendar
//   anything else (a relative or empty text)  0  none
//
// The scheme is the text before the first "://", compared without regard to
// case. The base factory knows 1, 4 and 5; the Ex factory, which the browser
// navigates with, also 2, 3 and 6. Both are made on the stack.
#pragma once

#include "wintypes.h"

class WrapCoreFinder;

namespace UriClass {
constexpr int None = 0;
constexpr int Folder = 1;
constexpr int OnlineAlbum = 2;
constexpr int MediaServer = 3;
constexpr int PhotoFolder = 4;
constexpr int Keyword = 5;
constexpr int Calendar = 6;
} // namespace UriClass

class WrapCoreFinderFactory {
public:
    virtual ~WrapCoreFinderFactory() = default;
    // A new finder owned by the caller, or null (the caller keeps its location).
    virtual WrapCoreFinder* Create(const char* uri);
    virtual BOOL IsFolderUri(const char* uri);
    virtual int Classify(const char* uri);
};

class WrapCoreFinderFactoryEx : public WrapCoreFinderFactory {
public:
    ~WrapCoreFinderFactoryEx() override = default;
    WrapCoreFinder* Create(const char* uri) override;
    int Classify(const char* uri) override;
};

// The online services fill these in when they start: the album finder is made
// from the album name (the text after "YRK://"), the media-server finder from
// the whole URI. Until then those locations make no finder.
using RemoteFinderMaker = WrapCoreFinder* (*)(const char* text);
void SetOnlineAlbumFinderMaker(RemoteFinderMaker maker);
void SetMediaServerFinderMaker(RemoteFinderMaker maker);
