// The import wizard: the scene group ACQUISITION with its three steps, each a
// scene controller of the scene manager. Step 0 chooses a card folder, a
// camera or a scanner; step 1 chooses the destination and copies or
// transfers; step 2 reviews the new photos. The steps hand each other their
// results through the scene manager's global values ("Import Device Type",
// "Import Device Index", "Import PhotoFolder Data", "CurrentFolder", the
// current item list).
//
// User-interface thread only.
#pragma once

#include "appframe/SceneInterface.h"

#include <memory>
#include <string>
#include <vector>

class FilePathList;
class SourceManager;

// Step 0. It keeps the chooser's last folder pick, which step 1 works on, and
// ends the life of a device manager handed to it (step 1 opens its own and
// names the device by its place in the list).
class AcquisitionSceneInterface : public SceneInterface {
public:
    AcquisitionSceneInterface();
    ~AcquisitionSceneInterface() override;

    SceneWnd* Create(CWnd** parent) override;

    // Destroys the held manager and the one given: nothing is kept.
    void SetDeviceManager(std::unique_ptr<SourceManager> manager);
    // Keeps the list (none allowed), deleting the previous one.
    void SetPhotoFolderData(std::unique_ptr<FilePathList> list);
    FilePathList* GetPhotoFolderData() const { return m_photoFolder.get(); }
    // The picked device's type and identity, kept from the chooser's list.
    void SetPickedDevice(int type, std::string identity)
    {
        m_pickedType = type;
        m_pickedIdentity = std::move(identity);
    }
    // The picked device's place in a list built afresh (the destination
    // step's): found by its identity, so that a camera plugged in or out in
    // between never redirects the import; -1 when it is gone. Without a
    // recorded identity the index is taken as it is.
    int ResolveDeviceIndex(const SourceManager& list, int index) const;
    // The camera pictures chosen with the pick ("<folder>/<name>"); none: every picture.
    void SetPickedPictures(std::vector<std::string> pictures) { m_pickedPictures = std::move(pictures); }
    const std::vector<std::string>& GetPickedPictures() const { return m_pickedPictures; }

private:
    std::unique_ptr<SourceManager> m_manager;
    std::unique_ptr<FilePathList> m_photoFolder;
    int m_pickedType { 0 };
    std::string m_pickedIdentity;
    std::vector<std::string> m_pickedPictures;
};

// Step 1: its menu and accelerators while shown.
class AcquisitionSceneInterface2 : public SceneInterface {
public:
    SceneWnd* Create(CWnd** parent) override;
    BOOL OnDeactivate() override;
};

// Step 2: the review.
class AcquisitionSceneInterface3 : public SceneInterface {
public:
    SceneWnd* Create(CWnd** parent) override;
};

// Ends an import from a card: offers to delete the files the review listed in
// "Import File List to Delete" (when "Import File Delete" asks for it), then
// empties the list. A camera or scanner import deletes nothing and keeps the
// list. A window runs it at most once in its life.
void DeleteImportedSources();
// The review's photos: the copy a listed card file was imported to, and the
// user's deletion of that copy. A card file is deleted only while its copy is
// a file in its place (or one the user deleted in the review).
void NoteImportedCopy(const std::string& source, const std::string& copy);
void NoteCopyRejected(const std::string& source);

// The step-0 controller, or none while the scene manager has no such scene.
AcquisitionSceneInterface* GetAcquisitionSceneInterface();
