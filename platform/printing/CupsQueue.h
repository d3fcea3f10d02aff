// Private to the platform layer: what the print scheduler says of its queues,
// read through libcups (printer list, papers with margins, quality levels,
// resolution, colour), and the device-mode rules built on it.
#pragma once

#include "gdi_print.h"

#include <string>
#include <vector>

namespace lum::printing {

struct QueuePaper {
    std::string pwgName;     // "iso_a4_210x297mm"
    std::string displayName; // "A4"
    short code { 0 };        // DMPAPER_*
    int width { 0 };         // 1/100 mm
    int length { 0 };
    int left { 0 }, bottom { 0 }, right { 0 }, top { 0 };
    bool hasBorderless { false };
    // The queue's name of the borderless variant: its own ("..._borderless",
    // from a driver's page size of its own), or the paper's name when the
    // variant is the same media asked for with zero margins.
    std::string borderlessPwgName;
};

struct QueueInfo {
    std::string name;
    std::string deviceUri;
    std::string makeModel;
    std::string info;
    bool isDefault { false };
    std::vector<QueuePaper> papers;
    int defaultPaper { 0 };
    std::vector<int> qualities; // IPP print-quality values (3 draft, 4 normal, 5 high)
    int defaultQuality { 4 };
    int dpiX { 300 };
    int dpiY { 300 };
    bool color { true };
};

// Every queue in the scheduler's order (names and addresses only).
std::vector<QueueInfo> ListQueues();
// Name, address and everything printing needs; false for an unknown queue.
bool LoadQueue(const char* name, QueueInfo& out);
std::string DefaultQueueName();

// Device-mode quality levels (-1 draft .. -4 high) and IPP print-quality.
int QualityToIpp(int dmQuality);
int IppToQuality(int ipp);

// The queue's default device mode (with the private extra bytes).
void DefaultDevMode(const QueueInfo& queue, DEVMODEA& devMode, LUMDEVMODEEXTRA& extra);
// Merges the caller's fields into `devMode`, keeping only what the queue accepts.
void MergeDevMode(const QueueInfo& queue, const DEVMODEA& input, DEVMODEA& devMode, LUMDEVMODEEXTRA& extra);
// The paper a device mode names (by code), else the queue's default; null
// without papers.
const QueuePaper* PaperOf(const QueueInfo& queue, const DEVMODEA& devMode);
const LUMDEVMODEEXTRA* ExtraOf(const DEVMODEA& devMode);

// The queue's settings dialog, modal to `owner`, on a device mode of the
// queue: the paper (from the queue's list, else the device mode's own size,
// listed after them, when no paper of the queue has it), its borderless variant and the
// copies (1 to 999). IDOK with the choices written into the device mode, else
// IDCANCEL with both left alone.
int ShowPropertiesDialog(HWND owner, const QueueInfo& queue, DEVMODEA& devMode, LUMDEVMODEEXTRA& extra);

} // namespace lum::printing
