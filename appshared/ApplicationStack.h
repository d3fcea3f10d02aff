// The suite's shared window registry: a table of 64 slots in a file-backed
// shared mapping that every program of the suite maps under one name. Windows
// register under a name; a broadcast posts one message to every registered
// window of every running program, so the programs can tell each other about
// changed holidays, photo data, favourites and recent colours.
//
// Layout of the table (little-endian, shared with the other programs): slot i
// at byte 128 * i = {int32 in use, uint32 window handle, 56 zero bytes, name of
// at most 63 characters and its terminator in 64 bytes}. A freed slot is
// zeroed whole.
//
// User-interface thread only. Registrations of the suite's programs are
// serialised by a named mutex, so two programs never take the same free slot.
#pragma once

#include "wintypes.h"

#include <memory>
#include <string>

class ApplicationStack {
public:
    static constexpr int kSlotCount = 64;
    static constexpr int kSlotSize = 128;
    static constexpr int kTableSize = kSlotCount * kSlotSize;
    static constexpr int kNameSize = 64;
    static constexpr const char* kMappingName = "framewright_studio_mapping_object";
    static constexpr const char* kFileName = "application_stack";

    // The process's registry over "application_stack" in the per-user data
    // folder; made on first use, unmapped at process exit.
    static ApplicationStack* GetInstance();
    // For tests: gives the process a table of its own (another file and
    // mapping name), so that test processes running side by side never meet.
    static void ReplaceInstance(std::unique_ptr<ApplicationStack> stack);

    // Opens the mapping `mappingName`, or creates it over `filePath` when no
    // program of the suite has it open. Without success every operation is a
    // no-op answering FALSE.
    ApplicationStack(std::string filePath, std::string mappingName);
    ~ApplicationStack();
    ApplicationStack(const ApplicationStack&) = delete;
    ApplicationStack& operator=(const ApplicationStack&) = delete;

    // Under the application title (string 0xE000 of the resource library).
    BOOL RegisterMain(HWND window);
    // FALSE when a used slot already holds the window or every slot is used;
    // else the lowest free slot takes {1, window, name}.
    BOOL Register(HWND window, const char* name);
    // Zeroes every used slot holding the window; TRUE when one was found.
    BOOL Unregister(HWND window);
    // Zeroes every used slot of that name (case ignored); TRUE when one was found.
    BOOL UnregisterByName(const char* name);
    BOOL IsRegistered(const char* name);
    // Posts (message, wParam, lParam) to the window of every used slot whose
    // window still exists, in slot order, the caller's own included. Answers 0.
    int Broadcast(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL IsOpen() const { return m_view != nullptr; }
    const std::string& GetFilePath() const { return m_filePath; }

private:
    struct Slot;
    Slot* SlotAt(int index) const;
    // Zeroes every used slot for which `matches` holds; TRUE when one did.
    template <typename Matches>
    BOOL FreeSlots(Matches matches);
    bool Open();
    bool Lock();
    void Unlock();

    std::string m_filePath;
    std::string m_mappingName;
    HANDLE m_mapping { nullptr };
    HANDLE m_mutex { nullptr }; // serialises opening and slot changes between programs
    BYTE* m_view { nullptr };
};
