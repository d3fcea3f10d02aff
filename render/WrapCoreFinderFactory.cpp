/*
 * Turns a location text into a finder in two steps: the scheme gives a UriClass, then the class
 * picks the constructor or registered maker to call. The Ex factory asks the base first and adds
 * its own classes where the base finds none. The two process-wide maker pointers are the only
 * state kept between calls.
 */
#include "render/WrapCoreFinderFactory.h"

#include "render/WrapCoreFinderCalendar.h"
#include "render/WrapCoreFinderFolder.h"
#include "render/WrapCoreFinderKeyword.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace {

std::atomic<RemoteFinderMaker> g_onlineAlbumMaker { nullptr };
std::atomic<RemoteFinderMaker> g_mediaServerMaker { nullptr };

constexpr const char kSeparator[] = "://";

// The scheme of a URI; false for a plain path.
bool SchemeOf(const char* uri, std::string& scheme)
{
    const char* at = std::strstr(uri, kSeparator);
    if (!at)
        return false;
    scheme.assign(uri, at);
    return true;
}

bool SchemeIs(const std::string& scheme, const char* name)
{
    return strcasecmp(scheme.c_str(), name) == 0;
}

} // namespace

void SetOnlineAlbumFinderMaker(RemoteFinderMaker maker)
{
    g_onlineAlbumMaker.store(maker);
}

void SetMediaServerFinderMaker(RemoteFinderMaker maker)
{
    g_mediaServerMaker.store(maker);
}

int WrapCoreFinderFactory::Classify(const char* uri)
{
    if (!uri)
        return UriClass::None;
    std::string scheme;
    // An empty text ends up as None too: its first character is the terminating zero, not a slash.
    if (!SchemeOf(uri, scheme))
        return uri[0] == '/' ? UriClass::Folder : UriClass::None;
    if (SchemeIs(scheme, "PF"))
        return UriClass::PhotoFolder;
    if (SchemeIs(scheme, "KEY"))
        return UriClass::Keyword;
    return UriClass::None;
}

BOOL WrapCoreFinderFactory::IsFolderUri(const char* uri)
{
    return Classify(uri) == UriClass::Folder;
}

WrapCoreFinder* WrapCoreFinderFactory::Create(const char* uri)
{
    switch (Classify(uri)) {
    case UriClass::Folder: return new (std::nothrow) WrapCoreFinderFolder(uri);
    case UriClass::PhotoFolder: return new (std::nothrow) WrapCoreFinderPhotoFolder(uri);
    case UriClass::Keyword: return new (std::nothrow) WrapCoreFinderKeyword(uri);
    default: return nullptr;
    }
}

int WrapCoreFinderFactoryEx::Classify(const char* uri)
{
    // Named with its class, the call skips virtual dispatch; a plain Classify(uri) would call
    // itself without end.
    if (const int base = WrapCoreFinderFactory::Classify(uri); base != UriClass::None)
        return base;
    std::string scheme;
    if (!uri || !SchemeOf(uri, scheme))
        return UriClass::None;
    if (SchemeIs(scheme, "CAL"))
        return UriClass::Calendar;
    if (SchemeIs(scheme, "QV"))
        return UriClass::MediaServer;
    if (SchemeIs(scheme, "YRK"))
        return UriClass::OnlineAlbum;
    return UriClass::None;
}

WrapCoreFinder* WrapCoreFinderFactoryEx::Create(const char* uri)
{
    // Inside the base Create, Classify is still virtual and runs the Ex version; the classes added
    // here reach its default, give null and go on to the switch below.
    if (WrapCoreFinder* finder = WrapCoreFinderFactory::Create(uri))
        return finder;
    switch (Classify(uri)) {
    case UriClass::OnlineAlbum:
        if (RemoteFinderMaker maker = g_onlineAlbumMaker.load())
            return maker(std::strstr(uri, kSeparator) + std::strlen(kSeparator));
        return nullptr;
    case UriClass::MediaServer:
        if (RemoteFinderMaker maker = g_mediaServerMaker.load())
            return maker(uri);
        return nullptr;
    case UriClass::Calendar: return new (std::nothrow) WrapCoreFinderCalendar(uri);
    default: return nullptr;
    }
}
