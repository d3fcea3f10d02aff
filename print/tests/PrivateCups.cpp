/*
 * Starts one private CUPS scheduler through a shell script, then queries it with libcups calls and
 * reads its printed PDFs with the poppler tools. PrivateCups::Get must succeed before the other
 * members mean anything, because it sets both the folder they build paths from and the server that
 * libcups talks to. The usual path is LastJobId before printing, JobsAfter to wait, then
 * SpoolDocument or JobAttribute with an id it returned. Shell commands go through RunCommand,
 * where a status of 0 is the sign of success.
 */
#include "PrivateCups.h"

#include <cups/cups.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace lum::print::test {
namespace {

// The status is pclose's wait status rather than a bare exit code, so callers compare it with 0
// only. It is -1 when no pipe could be opened. popen captures just standard output, which is why
// callers add 2>&1 to get error text too.
std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    // Reads to end of file before pclose, so a talkative command can't block on a full pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    *status = ::pclose(pipe);
    return output;
}

// A copy of the folder for StopAtExit, since an atexit handler takes no argument.
std::string g_folder;

void StopAtExit()
{
    int status;
    RunCommand(std::string(LUM_SCRIPTS_DIR) + "/private-cups stop '" + g_folder + "' 2>&1", &status);
}

} // namespace

// Start-up is tried once per process. A failure is remembered, so later calls return null with the
// same reason instead of running the script again.
PrivateCups* PrivateCups::Get(std::string* error)
{
    static std::unique_ptr<PrivateCups> instance;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the six X characters in place, so from then on this string names the
        // real folder. An unset or empty TMPDIR gives /tmp.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/printcups.XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            failure = "no temporary folder";
        } else {
            int status = 0;
            std::string out = RunCommand(std::string(LUM_SCRIPTS_DIR) + "/private-cups start '" + pattern + "/cups' 2>&1", &status);
            if (status != 0) {
                failure = "the private print scheduler cannot start: " + out;
            } else {
                // On success the script's whole output is used as the server address, so its line
                // ends must go.
                while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
                    out.pop_back();
                ::setenv("CUPS_SERVER", out.c_str(), 1);
                // libcups keeps the server per thread and may have settled on one already, so this
                // thread is switched directly; the variable serves threads that look it up later
                // and child processes.
                cupsSetServer(out.c_str());
                instance = std::make_unique<PrivateCups>();
                instance->m_folder = pattern + "/cups";
                g_folder = instance->m_folder;
                std::atexit(StopAtExit);
            }
        }
    }
    if (!instance && error)
        *error = failure;
    return instance.get();
}

std::string PrivateCups::SpoolDocument(int jobId) const
{
    // Job 7 gives /spool/d00007-001, the job's first document. Nothing checks that the file
    // exists.
    char name[32];
    std::snprintf(name, sizeof name, "/spool/d%05d-001", jobId);
    return m_folder + name;
}

// Submit the job before calling: with no job above `after`, nothing counts as pending and the
// empty list returns at once. On timeout the unfinished jobs are returned too, so check their
// state.
std::vector<PrivateCups::Job> PrivateCups::JobsAfter(const char* queue, int after, int timeoutMs) const
{
    std::vector<Job> jobs;
    // Only the sleeps are counted, not the requests. The default 20000 ms allows 200 sleeps and
    // 201 queries, and a timeout of 0 still asks once.
    for (int waited = 0;; waited += 100) {
        jobs.clear();
        cups_job_t* list = nullptr;
        int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue, 0, CUPS_WHICHJOBS_ALL);
        bool pending = false;
        for (int i = 0; i < count; ++i) {
            if (list[i].id <= after)
                continue;
            jobs.push_back({ list[i].id, list[i].title ? list[i].title : "", int(list[i].state) });
            // States below canceled (7) include held and stopped jobs, so those also keep the wait
            // going until the timeout.
            pending |= list[i].state < IPP_JSTATE_CANCELED;
        }
        cupsFreeJobs(count, list);
        if (!pending || waited >= timeoutMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return jobs;
}

// Gives 0 for a queue without jobs, which works as `after` because job ids start at 1.
int PrivateCups::LastJobId(const char* queue) const
{
    cups_job_t* list = nullptr;
    int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue, 0, CUPS_WHICHJOBS_ALL);
    int last = 0;
    for (int i = 0; i < count; ++i)
        last = std::max(last, list[i].id);
    cupsFreeJobs(count, list);
    return last;
}

std::string PrivateCups::JobAttribute(int jobId, const char* name) const
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    // cupsDoRequest frees the request, so only the response is deleted here. A null response finds
    // no attribute and ends as an empty string.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::string value;
    if (ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
        char text[2048];
        ippAttributeString(attribute, text, sizeof text);
        value = text;
    }
    ippDelete(response);
    return value;
}

NoSchedulerOnThisThread::NoSchedulerOnThisThread()
{
    // The leading slash makes libcups take the name as a domain socket path, and with no socket
    // there connecting fails.
    cupsSetServer((std::filesystem::temp_directory_path() / "no-scheduler-here.sock").c_str());
}

NoSchedulerOnThisThread::~NoSchedulerOnThisThread() { cupsSetServer(nullptr); }

// pdftoppm adds .ppm itself, so a.pdf is rendered to a.pdf.raster.ppm. `out` may be partly filled
// when this returns false.
bool RasterisePdf(const std::string& pdf, int dpi, Raster& out)
{
    const std::string ppm = pdf + ".raster";
    int status = 0;
    RunCommand("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + pdf + "' '" + ppm + "' 2>&1", &status);
    std::ifstream in(ppm + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (status != 0 || !(in >> magic >> out.width >> out.height >> maxValue) || magic != "P6" || maxValue != 255)
        return false;
    // Exactly one whitespace byte separates the header from the pixels; left unread, it would
    // shift every colour component by one.
    in.get();
    out.rgb.resize(size_t(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.rgb.data()), std::streamsize(out.rgb.size()));
    std::remove((ppm + ".ppm").c_str());
    return bool(in);
}

bool PdfFacts(const std::string& pdf, int* pages, double* width, double* height)
{
    int status = 0;
    std::string text = RunCommand("pdfinfo '" + pdf + "' 2>&1", &status);
    if (status != 0)
        return false;
    std::istringstream lines(text);
    std::string line;
    bool gotPages = false, gotSize = false;
    while (std::getline(lines, line)) {
        // The match is tied to the start of the line, so a title containing the same words isn't
        // taken for the page count.
        if (line.rfind("Pages:", 0) == 0)
            gotPages = std::sscanf(line.c_str(), "Pages: %d", pages) == 1;
        if (line.rfind("Page size:", 0) == 0)
            gotSize = std::sscanf(line.c_str(), "Page size: %lf x %lf", width, height) == 2;
    }
    return gotPages && gotSize;
}

bool PrivateCups::Stop() const
{
    int status = 0;
    RunCommand(std::string(LUM_SCRIPTS_DIR) + "/private-cups stop '" + m_folder + "' 2>&1", &status);
    return status == 0;
}

bool PrivateCups::Start() const
{
    int status = 0;
    RunCommand(std::string(LUM_SCRIPTS_DIR) + "/private-cups start '" + m_folder + "' 2>&1", &status);
    return status == 0;
}

// The last argument, 0, cancels without purging, so the job stays in the history and JobsAfter can
// report it with state 7.
void PrivateCups::CancelJob(const char* queue, int id) const
{
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, id, 0);
}

bool PrivateCups::SetAccepting(const char* queue, bool accept) const
{
    ipp_t* request = ippNewRequest(accept ? IPP_OP_CUPS_ACCEPT_JOBS : IPP_OP_CUPS_REJECT_JOBS);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    // cupsDoRequest leaves the reply's status in cupsLastError; the successful codes are those up
    // to this one.
    return cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

} // namespace lum::print::test
