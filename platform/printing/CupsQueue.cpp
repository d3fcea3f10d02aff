/*
 * Reads print queues from CUPS into QueueInfo and turns those into device modes that a caller's
 * settings can be merged into. ListQueues and DefaultQueueName need only the destination list,
 * while LoadQueue also asks for the destination's capabilities and fills in papers, quality,
 * resolution and colour from them. DefaultDevMode has to fill a device mode before MergeDevMode
 * changes it, because a field that is refused keeps the value already there. Each lookup takes its
 * own destination list and frees it on return, so results hold copies and no CUPS pointers.
 */
#include "printing/CupsQueue.h"
#include "printing/PrinterDc.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace lum::printing {
namespace {

// Adapts MakePrinterContext to the signature the drawing layer registers; a null result, for a
// queue that cannot be loaded, passes through as null.
std::shared_ptr<gdi::DeviceContext> MakeForGdi(const char* device, const void* devMode)
{
    return MakePrinterContext(device, devMode);
}

// The drawing layer makes printer DCs through this layer's maker. Registered
// here, where every use of a queue (the spooler calls, the documents, the
// settings dialog) links it in, and only there.
const bool g_printerMakerRegistered = (gdi::SetPrinterContextMaker(&MakeForGdi), true);

// Owns the array that CUPS allocates, so that early returns free it too. Copying is disabled
// because two owners would free the same array. Pointers to a destination or its name are good
// only while this object lives.
struct DestList {
    cups_dest_t* dests { nullptr };
    int count { 0 };
    DestList() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~DestList() { cupsFreeDests(count, dests); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;
};

struct StandardPaper {
    const char* pwg;
    short code;
};
const StandardPaper kStandardPapers[] = {
    { "na_letter_8.5x11in", DMPAPER_LETTER },
    { "na_legal_8.5x14in", DMPAPER_LEGAL },
    { "iso_a3_297x420mm", DMPAPER_A3 },
    { "iso_a4_210x297mm", DMPAPER_A4 },
    { "iso_a5_148x210mm", DMPAPER_A5 },
    { "jis_b4_257x364mm", DMPAPER_B4 },
    { "jis_b5_182x257mm", DMPAPER_B5 },
    { "jpn_hagaki_100x148mm", DMPAPER_JAPANESE_POSTCARD },
    { "iso_a6_105x148mm", DMPAPER_A6 },
    { "jis_b6_128x182mm", DMPAPER_B6_JIS },
};

// Needs an exact match of the whole name, so a name with a suffix gets 0. ReadPapers takes 0 as
// the sign to hand out a code of the queue's own.
short StandardCode(const char* pwg)
{
    for (const StandardPaper& paper : kStandardPapers)
        if (std::strcmp(paper.pwg, pwg) == 0)
            return paper.code;
    return 0;
}

void FillBrief(const cups_dest_t& dest, QueueInfo& out)
{
    out.name = dest.name;
    out.isDefault = dest.is_default != 0;
    // An option the queue does not report comes back null, which std::string cannot be built from,
    // so it becomes an empty string.
    auto option = [&](const char* name) {
        const char* value = cupsGetOption(name, dest.num_options, dest.options);
        return std::string(value ? value : "");
    };
    out.deviceUri = option("device-uri");
    out.makeModel = option("printer-make-and-model");
    out.info = option("printer-info");
}

// Lists each media name once, folds borderless twins together and then finds the default. Papers
// without a standard code are numbered in the order reported: A4 followed by two unknown sizes
// gets DMPAPER_A4, DMPAPER_QUEUE_FIRST and DMPAPER_QUEUE_FIRST + 1. Such a code therefore has
// meaning only for this queue and this list.
void ReadPapers(cups_dest_t* dest, cups_dinfo_t* info, QueueInfo& out)
{
    const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0);
    short nextCode = DMPAPER_QUEUE_FIRST;
    for (int i = 0; i < count; ++i) {
        cups_size_t size {};
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size))
            continue;
        // The first entry of a name wins, along with its margins; a repeat would otherwise use up
        // a second code for the same paper.
        if (std::any_of(out.papers.begin(), out.papers.end(), [&](const QueuePaper& p) { return p.pwgName == size.media; }))
            continue;
        QueuePaper paper;
        paper.pwgName = size.media;
        // The short name a person knows ("A4", "Letter").
        pwg_media_t* known = pwgMediaForPWG(size.media);
        paper.displayName = known && known->ppd ? known->ppd : size.media;
        paper.code = StandardCode(size.media);
        if (paper.code == 0)
            paper.code = nextCode++;
        paper.width = size.width;
        paper.length = size.length;
        paper.left = size.left;
        paper.bottom = size.bottom;
        paper.right = size.right;
        paper.top = size.top;
        cups_size_t borderless {};
        // Finding a size is not enough: the variant counts only when all four margins returned are
        // zero.
        paper.hasBorderless = cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, size.media,
                                  CUPS_MEDIA_FLAGS_BORDERLESS, &borderless)
            && borderless.left == 0 && borderless.right == 0 && borderless.top == 0 && borderless.bottom == 0;
        if (paper.hasBorderless)
            paper.borderlessPwgName = borderless.media;
        out.papers.push_back(paper);
    }
    // A borderless variant listed as a paper of its own becomes its bordered
    // twin's option.
    for (size_t i = 0; i < out.papers.size();) {
        const QueuePaper& p = out.papers[i];
        const bool zero = p.left == 0 && p.right == 0 && p.top == 0 && p.bottom == 0;
        // A twin has the very same width and length and at least one margin. A paper with no
        // margins and no such twin stays in the list as it is.
        auto twin = std::find_if(out.papers.begin(), out.papers.end(), [&](const QueuePaper& q) {
            return &q != &p && q.width == p.width && q.length == p.length && (q.left || q.right || q.top || q.bottom);
        });
        if (zero && twin != out.papers.end()) {
            twin->hasBorderless = true;
            twin->borderlessPwgName = p.pwgName;
            // The name has been copied by now, since erasing leaves both p and twin invalid. The
            // next paper moves into position i, so i is not advanced.
            out.papers.erase(out.papers.begin() + long(i));
            continue;
        }
        ++i;
    }
    // Looked up only after the merging above, because erasing papers shifts the indexes. When no
    // remaining paper has the default's name, defaultPaper keeps its earlier value, 0 after
    // LoadQueue's reset.
    cups_size_t def {};
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &def))
        for (size_t i = 0; i < out.papers.size(); ++i)
            if (out.papers[i].pwgName == def.media)
                out.defaultPaper = int(i);
}

void ReadQualityAndResolution(cups_dest_t* dest, cups_dinfo_t* info, QueueInfo& out)
{
    if (ipp_attribute_t* q = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "print-quality"))
        for (int i = 0; i < ippGetCount(q); ++i)
            out.qualities.push_back(ippGetInteger(q, i));
    std::sort(out.qualities.begin(), out.qualities.end());
    // A queue that reports no qualities is treated as having normal (4) only, so the list is never
    // empty and front() below is valid.
    if (out.qualities.empty())
        out.qualities.push_back(4);
    // The lowest level stands in until the queue names its own default: 5, 3, 4 sorts to 3, 4, 5
    // and gives 3.
    out.defaultQuality = out.qualities.front();
    if (ipp_attribute_t* q = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "print-quality"))
        out.defaultQuality = ippGetInteger(q, 0);
    if (ipp_attribute_t* r = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
        ipp_res_t units;
        int y = 0;
        int x = ippGetResolution(r, 0, &y, &units);
        // Dots per centimetre become dots per inch in whole numbers: 118 gives 118 * 254 / 100 =
        // 299.
        if (units == IPP_RES_PER_CM) {
            x = x * 254 / 100;
            y = y * 254 / 100;
        }
        // Both values must be in range or neither is taken, which leaves QueueInfo's 300 by 300.
        // This also keeps zero out of the later divisions by dpi.
        if (x > 0 && y > 0 && x <= 4800 && y <= 4800) {
            out.dpiX = x;
            out.dpiY = y;
        }
    }
    // QueueInfo starts with colour on, so it is cleared first. One mode other than "monochrome"
    // turns it on again; a queue that reports no modes counts as monochrome.
    out.color = false;
    if (ipp_attribute_t* c = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "print-color-mode"))
        for (int i = 0; i < ippGetCount(c); ++i)
            if (const char* mode = ippGetString(c, i, nullptr); mode && std::strcmp(mode, "monochrome") != 0)
                out.color = true;
}

} // namespace

std::vector<QueueInfo> ListQueues()
{
    DestList list;
    std::vector<QueueInfo> queues;
    for (int i = 0; i < list.count; ++i) {
        // An instance is a saved set of options for a queue that is also listed under its plain
        // name, so it would show up as a duplicate.
        if (list.dests[i].instance)
            continue;
        QueueInfo queue;
        FillBrief(list.dests[i], queue);
        queues.push_back(std::move(queue));
    }
    return queues;
}

std::string DefaultQueueName()
{
    DestList list;
    for (int i = 0; i < list.count; ++i)
        if (list.dests[i].is_default)
            return list.dests[i].name;
    return std::string();
}

bool LoadQueue(const char* name, QueueInfo& out)
{
    // CUPS takes a null name to mean the default destination, so without this check a missing name
    // would load some other queue.
    if (!name || !*name)
        return false;
    DestList list;
    cups_dest_t* dest = cupsGetDest(name, nullptr, list.count, list.dests);
    if (!dest)
        return false;
    // Clears whatever an earlier load left, since the papers and qualities are appended. If the
    // capabilities cannot be had after this, the result is false but out already holds the name
    // and address.
    out = QueueInfo {};
    FillBrief(*dest, out);
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info)
        return false;
    ReadPapers(dest, info, out);
    ReadQualityAndResolution(dest, info, out);
    cupsFreeDestInfo(info);
    return true;
}

// Gives 0 for other values, such as a positive dpi, and StartDocument then sends no print-quality
// option.
int QualityToIpp(int dmQuality)
{
    switch (dmQuality) {
    case DMRES_HIGH: return 5;
    case DMRES_MEDIUM: return 4;
    case DMRES_DRAFT: return 3;
    default: return 0;
    }
}

int IppToQuality(int ipp)
{
    return ipp == 5 ? DMRES_HIGH : ipp == 3 ? DMRES_DRAFT : DMRES_MEDIUM;
}

// The extra bytes lie directly behind the DEVMODEA, so both sizes are checked before the signature
// is read, and the buffer must really be as long as they say. The result points into that buffer.
const LUMDEVMODEEXTRA* ExtraOf(const DEVMODEA& devMode)
{
    if (devMode.dmDriverExtra < sizeof(LUMDEVMODEEXTRA) || devMode.dmSize != sizeof(DEVMODEA))
        return nullptr;
    auto* extra = reinterpret_cast<const LUMDEVMODEEXTRA*>(reinterpret_cast<const BYTE*>(&devMode) + devMode.dmSize);
    return extra->signature == LUM_DEVMODE_SIGNATURE ? extra : nullptr;
}

const QueuePaper* PaperOf(const QueueInfo& queue, const DEVMODEA& devMode)
{
    for (const QueuePaper& paper : queue.papers)
        if (paper.code == devMode.dmPaperSize)
            return &paper;
    // A code the queue does not know falls back to the default paper, with the index clamped to
    // the list. The pointer is into queue.papers and lasts only as long as that vector is
    // unchanged.
    if (queue.papers.empty())
        return nullptr;
    return &queue.papers[size_t(std::clamp(queue.defaultPaper, 0, int(queue.papers.size()) - 1))];
}

void DefaultDevMode(const QueueInfo& queue, DEVMODEA& devMode, LUMDEVMODEEXTRA& extra)
{
    devMode = DEVMODEA {};
    // The structure was zeroed above, so copying one byte less than the field holds leaves a
    // terminator after a long name.
    std::strncpy(reinterpret_cast<char*>(devMode.dmDeviceName), queue.name.c_str(), CCHDEVICENAME - 1);
    devMode.dmSpecVersion = 0x0401;
    devMode.dmSize = sizeof(DEVMODEA);
    devMode.dmDriverExtra = sizeof(LUMDEVMODEEXTRA);
    devMode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY
        | DM_COLOR | DM_YRESOLUTION;
    devMode.dmOrientation = DMORIENT_PORTRAIT;
    if (!queue.papers.empty()) {
        const QueuePaper& paper = queue.papers[size_t(std::clamp(queue.defaultPaper, 0, int(queue.papers.size()) - 1))];
        devMode.dmPaperSize = paper.code;
        // Papers are in 1/100 mm and device modes in 1/10 mm: A4's 21000 becomes 2100. Without
        // papers these fields stay 0, and ComputeGeometry then assumes a size.
        devMode.dmPaperWidth = short(paper.width / 10);
        devMode.dmPaperLength = short(paper.length / 10);
    }
    devMode.dmScale = 100;
    devMode.dmCopies = 1;
    devMode.dmPrintQuality = short(IppToQuality(queue.defaultQuality));
    devMode.dmColor = queue.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    devMode.dmYResolution = short(queue.dpiY);
    extra = LUMDEVMODEEXTRA { LUM_DEVMODE_SIGNATURE, 0 };
}

// The order matters: a known paper code sets the size, an explicit width or length then overrides
// it, and a foreign code is last matched by the resulting size. The borderless choice comes at the
// end because it depends on the paper finally chosen.
void MergeDevMode(const QueueInfo& queue, const DEVMODEA& input, DEVMODEA& devMode, LUMDEVMODEEXTRA& extra)
{
    const DWORD fields = input.dmFields;
    if ((fields & DM_ORIENTATION) && (input.dmOrientation == DMORIENT_PORTRAIT || input.dmOrientation == DMORIENT_LANDSCAPE))
        devMode.dmOrientation = input.dmOrientation;
    if (fields & DM_PAPERSIZE) {
        for (const QueuePaper& paper : queue.papers)
            if (paper.code == input.dmPaperSize) {
                devMode.dmPaperSize = paper.code;
                devMode.dmPaperWidth = short(paper.width / 10);
                devMode.dmPaperLength = short(paper.length / 10);
            }
    }
    // A size of its own (a template's paper): the queue prints it on the
    // nearest paper it has, so any sensible size up to a metre is kept.
    if ((fields & DM_PAPERWIDTH) && input.dmPaperWidth > 0 && input.dmPaperWidth <= 10000)
        devMode.dmPaperWidth = input.dmPaperWidth;
    if ((fields & DM_PAPERLENGTH) && input.dmPaperLength > 0 && input.dmPaperLength <= 10000)
        devMode.dmPaperLength = input.dmPaperLength;
    // A driver's own code for a paper (its borderless A4, say) is printed on
    // the queue's paper of that size, with that paper's margins and variant.
    if ((fields & DM_PAPERSIZE) && (fields & DM_PAPERWIDTH) && (fields & DM_PAPERLENGTH)
        && std::none_of(queue.papers.begin(), queue.papers.end(),
                        [&](const QueuePaper& paper) { return paper.code == input.dmPaperSize; })) {
        // Matches within 1 mm each way, first paper first: 2100 by 2970 becomes 21000 by 29700 and
        // finds A4. If nothing is close enough, the earlier code stays with the new size.
        for (const QueuePaper& paper : queue.papers)
            if (std::abs(paper.width - devMode.dmPaperWidth * 10) <= 100
                && std::abs(paper.length - devMode.dmPaperLength * 10) <= 100) {
                devMode.dmPaperSize = paper.code;
                break;
            }
    }
    if ((fields & DM_COPIES) && input.dmCopies > 0)
        devMode.dmCopies = short(std::min<int>(input.dmCopies, 999));
    if (fields & DM_PRINTQUALITY) {
        const int wanted = input.dmPrintQuality;
        // Only the negative DMRES levels are taken; a positive value is a resolution in dpi and
        // leaves the quality alone.
        if (wanted >= DMRES_HIGH && wanted <= DMRES_DRAFT) {
            // The accepted level nearest to the one asked for; the higher on a tie.
            int best = 0, bestDistance = 99;
            for (int ipp : queue.qualities) {
                int level = IppToQuality(ipp);
                int distance = std::abs(level - wanted);
                // Levels are negative, so the smaller is the higher quality. Asked for -2 with
                // qualities 3 and 4, the levels -1 and -3 are both 1 away, and -3 (medium) wins.
                if (distance < bestDistance || (distance == bestDistance && level < best)) {
                    best = level;
                    bestDistance = distance;
                }
            }
            if (best != 0)
                devMode.dmPrintQuality = short(best);
        }
    }
    if ((fields & DM_COLOR) && (input.dmColor == DMCOLOR_MONOCHROME || (input.dmColor == DMCOLOR_COLOR && queue.color)))
        devMode.dmColor = input.dmColor;
    if (fields & DM_MEDIATYPE) {
        devMode.dmMediaType = input.dmMediaType;
        // DefaultDevMode does not set this flag, so it has to be added for the field to count.
        devMode.dmFields |= DM_MEDIATYPE;
    }
    // Input without our extra bytes keeps the earlier borderless choice. ComputeGeometry and
    // AddMediaOptions check hasBorderless again for the paper they use.
    if (const LUMDEVMODEEXTRA* in = ExtraOf(input)) {
        const QueuePaper* paper = PaperOf(queue, devMode);
        extra.borderless = in->borderless && paper && paper->hasBorderless ? 1 : 0;
    }
}

} // namespace lum::printing
