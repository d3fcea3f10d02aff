// The thumbnail of a remote photo (an online album's or a media server's):
// the picture decoded near the box, drawn at twice the fitted size, blurred,
// halved and sharpened, which gives a cleaner small image than one resize.
#pragma once

#include <memory>

class TImage;

std::shared_ptr<const TImage> MakeRemoteThumbnail(const char* path, int boxWidth, int boxHeight);
