// The online album service's in-process COM client as this program calls
// it: the client object (one request per method call, whose end arrives as
// events), the event interface this program implements, the album and photo
// objects of its enumerators, and the settings object that names the server.
// The objects themselves belong to the service's installation; their classes
// are created through the platform's COM layer, so nothing of them is here
// but the identifiers and the method order.
#pragma once

#include "ole.h"

// The client: created in-process with IID_IGlimmerpostClient.
inline constexpr CLSID CLSID_GlimmerpostClient { 0x777FEB01, 0x0C99, 0x11D4,
                                                 { 0x9D, 0xB0, 0x00, 0x50, 0xDA, 0x1A, 0x4C, 0x1A } };
inline constexpr IID IID_IGlimmerpostClient { 0x777FEB02, 0x0C99, 0x11D4,
                                              { 0x9D, 0xB0, 0x00, 0x50, 0xDA, 0x1A, 0x4C, 0x1A } };
inline constexpr IID IID_IGlimmerpostEvents { 0x777FEB03, 0x0C99, 0x11D4,
                                              { 0x9D, 0xB0, 0x00, 0x50, 0xDA, 0x1A, 0x4C, 0x1A } };
inline constexpr IID IID_IGlimmerpostItem { 0x777FEB04, 0x0C99, 0x11D4,
                                            { 0x9D, 0xB0, 0x00, 0x50, 0xDA, 0x1A, 0x4C, 0x1A } };
// The settings automation object: member 3 answers the server's address.
inline constexpr CLSID CLSID_GlimmerpostSettings { 0x991F9CC3, 0xC247, 0x4303,
                                                   { 0x9D, 0xAA, 0xCC, 0xC6, 0xCD, 0x68, 0x81, 0xA7 } };
constexpr DISPID kGlimmerpostSettingsServerURL = 3;

struct IGlimmerpostEvents;

// Texts are BSTRs the caller owns; a method's success means the request was
// taken, its outcome comes as events.
struct IGlimmerpostClient : IUnknown {
    virtual HRESULT Login(BSTR url, BSTR memberId, BSTR password, BSTR client, BSTR version) = 0;
    virtual HRESULT Logout() = 0;
    virtual HRESULT RequestAlbumList() = 0;
    virtual HRESULT GetAlbumEnumerator(IEnumUnknown** albums) = 0;
    virtual HRESULT RequestPhotoList(BSTR albumId) = 0;
    virtual HRESULT GetPhotoEnumerator(BSTR albumId, IEnumUnknown** photos) = 0;
    virtual HRESULT Upload(BSTR albumId, BSTR path, BSTR title, LONG reserved) = 0;
    // kind 0: the thumbnail, 2: the full image.
    virtual HRESULT Download(BSTR photoId, LONG kind, BSTR path) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT GetStatus(LONG* state, LONG* detail) = 0;
    virtual HRESULT Advise(IGlimmerpostEvents* sink) = 0;
    virtual HRESULT StopEvents() = 0;
    virtual HRESULT CreateAlbum(BSTR name, BSTR secondName) = 0;
};

// Called by the client, from any thread. kind: 6 a download, 7 an upload;
// text: the item's id as the client reports it.
struct IGlimmerpostEvents : IUnknown {
    virtual HRESULT OnEvent(LONG code, LONG number, LONG kind, BSTR text) = 0;
};

// An album or photo of an enumerator: a property by name ("ID", "NAME",
// "CAPTION", "URL_FULL", ...), a BSTR the caller frees.
struct IGlimmerpostItem : IUnknown {
    virtual HRESULT GetProperty(BSTR name, BSTR* value) = 0;
};
