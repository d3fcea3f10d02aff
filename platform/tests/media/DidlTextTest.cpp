// The reading of a server's DIDL-Lite text into objects.
#include "media/DidlText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Item(const std::string& id, int resources)
{
    std::string text = "<item id=\"" + id + "\" parentID=\"0\" restricted=\"1\"><dc:title>" + id
        + ".jpg</dc:title><upnp:class>object.item.imageItem.photo</upnp:class>";
    for (int i = 0; i < resources; ++i)
        text += "<res protocolInfo=\"http-get:*:image/jpeg:*\">http://127.0.0.1/" + id + "/" + std::to_string(i)
            + ".jpg</res>";
    return text + "</item>";
}

// The library lists an object's resources in time growing with the square of
// their number: one item of 80,000 resources, which a server's 4 MB answer
// holds, kept the media layer's thread for minutes. Such an item is left out;
// the items beside it, with the few resources of a photo, are listed.
TEST(DidlText, AnItemWithMoreResourcesThanAnyPhotoIsLeftOut)
{
    const std::string text = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                             "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
        + Item("first", 3) + Item("flood", 300) + Item("last", 256) + "</DIDL-Lite>";
    const std::vector<lum::media::Object> objects = lum::media::ParseDidlText(text);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].id, "first");
    EXPECT_EQ(objects[0].resources.size(), 3u);
    EXPECT_EQ(objects[0].resources[2].url, "http://127.0.0.1/first/2.jpg");
    EXPECT_EQ(objects[1].id, "last");
    EXPECT_EQ(objects[1].resources.size(), 256u);
}

} // namespace
