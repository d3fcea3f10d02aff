// Cameras and phones on USB (PTP, MTP) and other cameras the camera library
// drives, listed by model and port, with their pictures read one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lum {

struct CameraDevice {
    std::string model; // the name the library gives the camera
    std::string port;  // "usb:001,004", "disk:/path", ...
};

struct CameraPicture {
    std::string folder; // on the camera, "/DCIM/100CANON"
    std::string name;
    std::string mimeType;
    uint64_t size { 0 };
};

// The cameras connected now (found by the library; cameras that mount as a
// disk are the drive source's), then the configured camera (one the user
// named by model and port, such as the library's folder camera "Directory
// Browse" at "disk:/path") when given and not among them.
std::vector<CameraDevice> ListCameras(const CameraDevice* configured = nullptr);

// A camera's small preview of a picture and what it takes to show it: the
// preview is stored as the photo is (a camera turns neither), so it stands as
// the photo's Exif orientation asks (DecodeCameraPreview, duzo_preview.h).
struct CameraPreview {
    std::vector<uint8_t> picture; // usually a JPEG; empty when the camera has none
    std::vector<uint8_t> exif;    // the photo's Exif block; empty when the camera hands none out
};

class CameraSession {
public:
    // None when the camera cannot be opened (gone, busy, refused).
    static std::unique_ptr<CameraSession> Open(const CameraDevice& device);
    virtual ~CameraSession() = default;

    // Every file of every folder, folder by folder from the root.
    virtual std::vector<CameraPicture> ListPictures() = 0;
    // Writes the picture to a new file at the path: under a temporary name
    // beside it, renamed into place when whole, never over an existing file.
    virtual bool Download(const CameraPicture& picture, const std::string& path) = 0;
    // The camera's small preview of the picture with the photo's Exif block.
    virtual CameraPreview Preview(const CameraPicture& picture) = 0;
};

} // namespace lum
