// Fuzzes the making of the online album service's photo records from the
// properties a photo list answers (ids, captions, addresses, dates, sizes):
// the input's lines are the text properties in order, its last eight bytes
// the numbers; each record is made, its dates set again as a refreshed list
// does, and asked what the album views ask.
#include "online/GPCore.h"
#include "online/GlimmerpostRecords.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(bytes.size() + 8, 0x10);
    return bytes;
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    return {
        Bytes("image\nab12cd34\nOn the beach\nhttp://127.0.0.1/p/full/IMG_0001.JPG?size=full\n"
              "http://127.0.0.1/p/thumb/1.jpg\nhttp://127.0.0.1/p/screen/1.jpg\n2024-02-29:23-59-59\n"
              "2024-03-01:00-00-00\n"),
        Bytes("image\nzz\n\nhttp://127.0.0.1/p/movie.MOV#t=1\n\n\n1999-12-31:00-00-00\n0099-01-01:00-00-00\n"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    int32_t numbers[2];
    std::memcpy(numbers, data + size - 8, 8);
    const std::string text(reinterpret_cast<const char*>(data), size - 8);
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    lines.resize(8);
    GPImageProp props;
    props.kind = lines[0], props.id = lines[1], props.caption = lines[2], props.urlFull = lines[3];
    props.urlThumb = lines[4], props.urlScreen = lines[5], props.created = lines[6], props.modified = lines[7];
    props.fileSize = int64_t(numbers[0]) * numbers[1];
    props.width = numbers[0], props.height = numbers[1];
    std::unique_ptr<GlimmerpostPhoto> photo = MakePhotoRecord(nullptr, props);
    if (!photo)
        return 0;
    photo->SetModifiedText(props.created.c_str());
    photo->SetCreatedText(props.modified.c_str());
    SYSTEMTIME created {}, modified {};
    photo->GetCreatedTime(&created);
    photo->GetModifiedTime(&modified);
    CompareSystemTimes(created, modified);
    photo->IsStillImage();
    ShortIDFromPhotoID(props.id.c_str());
    return 0;
}
