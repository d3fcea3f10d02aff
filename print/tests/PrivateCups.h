// A print scheduler of the test's own (scripts/private-cups), started once per
// test program under the test's temporary folder and stopped at exit. Every
// call of the program, on any thread, reaches it through $CUPS_SERVER.
#pragma once

#include <string>
#include <vector>

namespace lum::print::test {

class PrivateCups {
public:
    // The running scheduler; null (with the reason in `error`) when it cannot start.
    static PrivateCups* Get(std::string* error);

    const std::string& Folder() const { return m_folder; }
    // The documents the scheduler kept, one per finished job, by job id.
    std::string SpoolDocument(int jobId) const;

    struct Job {
        int id;
        std::string title;
        int state; // 7 canceled, 9 completed
    };
    // Jobs of the queue with an id above `after`, waiting until none is pending.
    std::vector<Job> JobsAfter(const char* queue, int after, int timeoutMs = 20000) const;
    int LastJobId(const char* queue) const;
    // The job's attribute as the scheduler keeps it, in IPP's text form
    // ("iso_a4_210x297mm", "{media-size={...} ...}"); empty when it has none.
    std::string JobAttribute(int jobId, const char* name) const;
    // Lets the queue take jobs or refuses them, as an administrator would.
    bool SetAccepting(const char* queue, bool accept) const;
    // Stops the scheduler, as a print service that goes away; Start brings it
    // back on the same socket with the same queues and kept jobs.
    bool Stop() const;
    bool Start() const;
    void CancelJob(const char* queue, int id) const;

private:
    std::string m_folder;
};

// While it lives, the print calls of the thread that made it ask a scheduler
// that is not there, as on a machine without one; after, the scheduler
// $CUPS_SERVER names again.
class NoSchedulerOnThisThread {
public:
    NoSchedulerOnThisThread();
    ~NoSchedulerOnThisThread();
    NoSchedulerOnThisThread(const NoSchedulerOnThisThread&) = delete;
    NoSchedulerOnThisThread& operator=(const NoSchedulerOnThisThread&) = delete;
};

// Rasterises page 1 of a PDF at `dpi`; pixels as RGB triples, rows from the top.
struct Raster {
    int width { 0 };
    int height { 0 };
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
};
bool RasterisePdf(const std::string& pdf, int dpi, Raster& out);
// "Pages" and the first page's size in points, from pdfinfo.
bool PdfFacts(const std::string& pdf, int* pages, double* width, double* height);

} // namespace lum::print::test
