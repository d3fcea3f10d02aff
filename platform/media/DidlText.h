// Private to the media layer: a server's answer to a content directory action
// (a browse, a read, a creation) read into objects.
#pragma once

#include "media_servers.h"

#include <string>
#include <vector>

namespace lum::media {

// The objects a DIDL-Lite text describes, in its order; none for a text that
// is not DIDL-Lite or holds no object.
std::vector<Object> ParseDidlText(const std::string& didl);
// The objects of a whole answer as the layer reads one: the SOAP envelope
// whose "Result" is DIDL-Lite text; none for a fault or anything else.
std::vector<Object> ObjectsOfAnswer(const std::string& body);

} // namespace lum::media
