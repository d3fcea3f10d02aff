#include "online/WrapCoreForMediaServerPhoto.h"

#include "online/RemotePictures.h"
#include "online/VespraManager.h"
#include "render/DataCacheManager.h"
#include "render/RenderScheduler.h"

#include "kernel.h"

#include <sys/stat.h>

WrapCoreForMediaServerPhoto::WrapCoreForMediaServerPhoto(const char* nodeUri, const char* cachePath, HWND owner,
                                                         DataCacheManager* manager, const char* resourceUrl,
                                                         int chunkSize, const char* serverName)
    : WrapCoreForImage(cachePath, owner, manager, FALSE),
      m_nodeUri(nodeUri ? nodeUri : ""),
      m_resourceUrl(resourceUrl ? resourceUrl : ""),
      m_chunkSize(chunkSize),
      m_serverName(serverName ? serverName : "")
{
}

bool WrapCoreForMediaServerPhoto::Fetch()
{
    const char* path = GetPath();
    if (!path)
        return false;
    struct stat info {};
    if (stat(path, &info) != 0) {
        RenderScheduler::SourceMutexPause pause(GetManager() ? &GetManager()->GetScheduler() : nullptr);
        VespraManager::Instance()->DownloadToFile(m_resourceUrl.c_str(), path, m_chunkSize, m_serverName.c_str());
    }
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return false;
    SetFileSize((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    SetFileTimes(data.ftCreationTime, data.ftLastWriteTime);
    return true;
}

BOOL WrapCoreForMediaServerPhoto::IsReady()
{
    struct stat info {};
    return GetPath() && stat(GetPath(), &info) == 0;
}

BOOL WrapCoreForMediaServerPhoto::CreateThumbnail()
{
    const bool present = Fetch();
    if (present)
        BuildDateText();
    if (!BeginCreate() || !present)
        return FALSE;
    std::shared_ptr<const TImage> thumbnail = MakeRemoteThumbnail(GetPath(), kThumbnailBox, kThumbnailBox);
    if (!thumbnail)
        return FALSE;
    SetThumbnail(std::move(thumbnail));
    return TRUE;
}

BOOL WrapCoreForMediaServerPhoto::LoadThumbnailCache()
{
    if (!Fetch())
        return FALSE;
    return WrapCoreForImage::LoadThumbnailCache();
}
