// Fuzzes the reading of a media server's answers (to a browse, a read or a
// creation), which a server on the network writes as it likes: each input is
// a DIDL-Lite text or a whole SOAP answer around one, read into objects, and
// each object's title is made the cache file name the program would download
// it under, which must stay one plain name inside the cache folder.
#include "media/DidlText.h"
#include "online/MediaNodes.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void CheckCacheName(const std::string& title, const std::string& fallback)
{
    const std::string name = SafeFileName(title, fallback);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        std::abort();
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
}

std::vector<uint8_t> Seed(char mode, const std::string& text)
{
    std::vector<uint8_t> bytes { uint8_t(mode) };
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    const std::string head = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                             "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                             "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\" "
                             "xmlns:av=\"urn:schemas-sony-com:av\">";
    const std::string listing = head
        + "<container id=\"64$0\" parentID=\"64\" restricted=\"1\" childCount=\"12\"><dc:title>Holiday</dc:title>"
          "<upnp:class>object.container.storageFolder</upnp:class></container>"
          "<item id=\"64$0$1\" parentID=\"64$0\" restricted=\"0\"><dc:title>IMG_0001.JPG</dc:title>"
          "<dc:date>2024-05-01T10:00:00</dc:date><upnp:class>object.item.imageItem.photo</upnp:class>"
          "<res size=\"123456\" resolution=\"4000x3000\" protocolInfo=\"http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG\">"
          "http://127.0.0.1:8200/MediaItems/1.jpg</res>"
          "<res protocolInfo=\"http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN\" av:transformed=\"1\">"
          "http://127.0.0.1:8200/Thumbnails/1.jpg</res></item></DIDL-Lite>";
    const std::string created = head
        + "<item id=\"new\" parentID=\"0\" restricted=\"0\"><dc:title>../../x</dc:title>"
          "<upnp:class>object.item.imageItem</upnp:class><res protocolInfo=\"*:*:image/png:*\" "
          "importUri=\"http://127.0.0.1:8200/upload/7\" protection=\"\"/></item></DIDL-Lite>";
    const std::string envelope = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                 "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                                 "<u:BrowseResponse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><Result>";
    const std::string tail = "</Result><NumberReturned>2</NumberReturned><TotalMatches>2</TotalMatches>"
                             "<UpdateID>1</UpdateID></u:BrowseResponse></s:Body></s:Envelope>";
    return {
        Seed(0, listing),
        Seed(0, created),
        Seed(1, envelope + Escaped(listing) + tail),
        Seed(1, "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                "<s:Fault><detail><UPnPError><errorCode>712</errorCode></UPnPError></detail></s:Fault></s:Body>"
                "</s:Envelope>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte: 0 the DIDL-Lite text alone, else a whole answer, the
    // text escaped inside a SOAP envelope as a server sends it.
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<lum::media::Object> objects
        = data[0] == 0 ? lum::media::ParseDidlText(text) : lum::media::ObjectsOfAnswer(text);
    for (const lum::media::Object& object : objects) {
        CheckCacheName(object.title, object.id);
        for (const lum::media::Resource& resource : object.resources) {
            volatile size_t sink = resource.url.size() + resource.protocolInfo.size() + resource.importUri.size();
            (void)sink;
        }
    }
    return 0;
}
