#include "cameras.h"

#include "checked_mutex.h"
#include "kernel/FileInfo.h"
#include "kernel/KernelObject.h"

#include <gphoto2/gphoto2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lum {
namespace {

// The library's context and its lists of drivers and ports are loaded once;
// they are read-only afterwards. Calls into one camera are serialised by its session.
struct Library {
    GPContext* context { gp_context_new() };
    CameraAbilitiesList* abilities { nullptr };
    GPPortInfoList* ports { nullptr };

    Library()
    {
        gp_abilities_list_new(&abilities);
        gp_abilities_list_load(abilities, context);
        gp_port_info_list_new(&ports);
        gp_port_info_list_load(ports);
    }
    static Library& Get()
    {
        static Library* library = new Library; // kept for the process: drivers stay loaded
        return *library;
    }
};

// Calls into the camera library (its detection and each session's transfers)
// are made under this lock, through its state.
lum::Mutex g_libraryLock;

Library& LibraryLocked() REQUIRES(g_libraryLock) { return Library::Get(); }

// The file system holding the file has no block left for it.
bool IsFull(const std::string& file)
{
    struct statvfs disk {};
    return statvfs(file.c_str(), &disk) == 0 && disk.f_bavail == 0;
}

class GPhotoSession : public CameraSession {
public:
    GPhotoSession(Camera* camera, const std::string& port) : m_camera(camera)
    {
        // The library's folder camera reads the files of a folder of ours.
        if (port.rfind("disk:", 0) == 0)
            m_localRoot = port.substr(5);
    }
    ~GPhotoSession() override
    {
        lum::MutexLock hold(g_libraryLock);
        gp_camera_exit(m_camera, LibraryLocked().context);
        gp_camera_unref(m_camera);
    }

    std::vector<CameraPicture> ListPictures() override
    {
        lum::MutexLock hold(g_libraryLock);
        std::vector<CameraPicture> pictures;
        ListFolder("/", pictures, 0);
        return pictures;
    }

    bool Download(const CameraPicture& picture, const std::string& path) override
    {
        if (!IsReadable(picture)) {
            lum::kernel::SetLastErrorFromErrno(ENOENT);
            return false;
        }
        std::string temp = path + ".lumcopy-XXXXXX";
        int fd = mkstemp(temp.data());
        if (fd < 0) {
            lum::kernel::SetLastErrorFromErrno(errno);
            return false;
        }
        // The picture is a new file of the user's, not private as the temporary is.
        fchmod(fd, lum::kernel::NewFileMode());
        CameraFile* file = nullptr;
        bool ok = gp_file_new_from_fd(&file, fd) >= GP_OK;
        {
            lum::MutexLock hold(g_libraryLock);
            ok = ok && gp_camera_file_get(m_camera, picture.folder.c_str(), picture.name.c_str(), GP_FILE_TYPE_NORMAL,
                                          file, LibraryLocked().context) >= GP_OK;
        }
        const int writeError = errno;
        if (file)
            gp_file_unref(file); // closes the descriptor
        else
            close(fd);
        struct stat st {};
        // A camera that says the size must have given all of it.
        ok = ok && stat(temp.c_str(), &st) == 0 && (!picture.size || static_cast<uint64_t>(st.st_size) == picture.size);
        ok = ok && renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok) {
            // The library reports a failed write as its own error: a disk
            // that is full is read from the disk itself, before the partial
            // copy goes and frees what it took.
            lum::kernel::SetLastErrorFromErrno(
                writeError == ENOSPC || writeError == EDQUOT || IsFull(temp) ? ENOSPC : EIO);
            unlink(temp.c_str());
        }
        return ok;
    }

    CameraPreview Preview(const CameraPicture& picture) override
    {
        lum::MutexLock hold(g_libraryLock);
        CameraPreview preview;
        if (!IsReadable(picture))
            return preview;
        preview.picture = FileOfType(picture, GP_FILE_TYPE_PREVIEW);
        // The preview comes as the photo is stored; the photo's orientation is
        // in its Exif block, which cameras hand out apart from the photo.
        if (!preview.picture.empty())
            preview.exif = FileOfType(picture, GP_FILE_TYPE_EXIF);
        return preview;
    }

private:
    // A folder camera's picture is a file of its folder only when it is a
    // regular file (or a link to one): the library reads whatever the name
    // holds, and reading a FIFO or a device never ends, with the program
    // waiting on it. A real camera's pictures are the camera's to vouch for.
    bool IsReadable(const CameraPicture& picture) const
    {
        if (m_localRoot.empty())
            return true;
        std::string path = m_localRoot;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        path += picture.folder.empty() || picture.folder[0] != '/' ? "/" + picture.folder : picture.folder;
        if (path.back() != '/')
            path += '/';
        path += picture.name;
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    // One of the camera's files of a picture; empty when it has none of the type.
    std::vector<uint8_t> FileOfType(const CameraPicture& picture, CameraFileType type) REQUIRES(g_libraryLock)
    {
        std::vector<uint8_t> bytes;
        CameraFile* file = nullptr;
        if (gp_file_new(&file) < GP_OK)
            return bytes;
        const char* data = nullptr;
        unsigned long size = 0;
        if (gp_camera_file_get(m_camera, picture.folder.c_str(), picture.name.c_str(), type, file,
                               LibraryLocked().context) >= GP_OK
            && gp_file_get_data_and_size(file, &data, &size) >= GP_OK && data)
            bytes.assign(data, data + size);
        gp_file_unref(file);
        return bytes;
    }

    // Folders nest a few levels on a camera; a loop in a broken listing stops here.
    static constexpr int kMaxDepth = 16;

    void ListFolder(const std::string& folder, std::vector<CameraPicture>& pictures, int depth) REQUIRES(g_libraryLock)
    {
        GPContext* context = LibraryLocked().context;
        CameraList* list = nullptr;
        gp_list_new(&list);
        if (gp_camera_folder_list_files(m_camera, folder.c_str(), list, context) >= GP_OK) {
            for (int i = 0; i < gp_list_count(list); ++i) {
                const char* name = nullptr;
                gp_list_get_name(list, i, &name);
                CameraPicture picture { folder, name ? name : "", "", 0 };
                if (!IsReadable(picture))
                    continue;
                CameraFileInfo info {};
                if (gp_camera_file_get_info(m_camera, folder.c_str(), picture.name.c_str(), &info, context) >= GP_OK) {
                    if (info.file.fields & GP_FILE_INFO_SIZE)
                        picture.size = info.file.size;
                    if (info.file.fields & GP_FILE_INFO_TYPE)
                        picture.mimeType = info.file.type;
                }
                pictures.push_back(std::move(picture));
            }
        }
        gp_list_reset(list);
        if (depth < kMaxDepth && gp_camera_folder_list_folders(m_camera, folder.c_str(), list, context) >= GP_OK) {
            std::vector<std::string> children;
            for (int i = 0; i < gp_list_count(list); ++i) {
                const char* name = nullptr;
                gp_list_get_name(list, i, &name);
                if (name)
                    children.push_back((folder == "/" ? "/" : folder + "/") + name);
            }
            for (const std::string& child : children)
                ListFolder(child, pictures, depth + 1);
        }
        gp_list_free(list);
    }

    Camera* m_camera;
    std::string m_localRoot; // the folder of a folder camera, else empty
};

} // namespace

std::vector<CameraDevice> ListCameras(const CameraDevice* configured)
{
    lum::MutexLock hold(g_libraryLock);
    Library& library = LibraryLocked();
    std::vector<CameraDevice> cameras;
    CameraList* list = nullptr;
    gp_list_new(&list);
    if (gp_abilities_list_detect(library.abilities, library.ports, list, library.context) >= GP_OK) {
        for (int i = 0; i < gp_list_count(list); ++i) {
            const char* model = nullptr;
            const char* port = nullptr;
            gp_list_get_name(list, i, &model);
            gp_list_get_value(list, i, &port);
            if (model && port && std::string(port).rfind("disk:", 0) != 0)
                cameras.push_back({ model, port });
        }
    }
    gp_list_free(list);
    if (configured && !configured->model.empty() && !configured->port.empty()) {
        bool listed = false;
        for (const CameraDevice& camera : cameras)
            listed = listed || (camera.model == configured->model && camera.port == configured->port);
        if (!listed)
            cameras.push_back(*configured);
    }
    return cameras;
}

std::unique_ptr<CameraSession> CameraSession::Open(const CameraDevice& device)
{
    lum::MutexLock hold(g_libraryLock);
    Library& library = LibraryLocked();
    int model = gp_abilities_list_lookup_model(library.abilities, device.model.c_str());
    int port = gp_port_info_list_lookup_path(library.ports, device.port.c_str());
    if (model < GP_OK || port < GP_OK)
        return nullptr;
    CameraAbilities abilities {};
    GPPortInfo info {};
    Camera* camera = nullptr;
    if (gp_abilities_list_get_abilities(library.abilities, model, &abilities) < GP_OK
        || gp_port_info_list_get_info(library.ports, port, &info) < GP_OK || gp_camera_new(&camera) < GP_OK)
        return nullptr;
    if (gp_camera_set_abilities(camera, abilities) < GP_OK || gp_camera_set_port_info(camera, info) < GP_OK
        || gp_camera_init(camera, library.context) < GP_OK) {
        gp_camera_unref(camera);
        return nullptr;
    }
    return std::make_unique<GPhotoSession>(camera, device.port);
}

} // namespace lum
