// The media-server layer on GUPnP and GUPnP-AV: discovery's GUPnP objects
// live on one thread of the layer's own, which runs a GLib main loop with its
// own context; calls from other threads are handed to it. The requests to a
// server's content directory (SOAP actions), resource downloads and file
// uploads run on libcurl, each on a thread of its own.
#include "media_servers.h"
#include "checked_mutex.h"
#include "kernel_files.h"
#include "media/DidlText.h"

#include <curl/curl.h>
#include <libgupnp-av/gupnp-av.h>
#include <libgupnp/gupnp.h>
#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <map>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lum::media {
namespace {

constexpr const char* kMediaServerType = "urn:schemas-upnp-org:device:MediaServer:1";
constexpr const char* kContentDirectoryType = "urn:schemas-upnp-org:service:ContentDirectory:1";
constexpr unsigned kBrowsePage = 100;

std::string Take(char* text)
{
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// A GLib main loop on a thread of its own.
class LoopThread {
public:
    LoopThread()
    {
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        std::promise<void> started;
        auto ready = started.get_future();
        m_thread = std::thread([this, &started] {
            g_main_context_push_thread_default(m_context);
            m_id = std::this_thread::get_id();
            started.set_value();
            g_main_loop_run(m_loop);
            // Let pending callbacks of cancelled work run before the context goes.
            while (g_main_context_iteration(m_context, FALSE)) { }
            g_main_context_pop_thread_default(m_context);
        });
        ready.wait();
    }
    ~LoopThread()
    {
        g_main_loop_quit(m_loop);
        if (OnLoop()) {
            // The last user let go inside one of the loop's own callbacks: the
            // thread ends once the callback returns.
            m_thread.detach();
            return;
        }
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    bool OnLoop() const { return std::this_thread::get_id() == m_id; }
    void Post(std::function<void()> work)
    {
        auto* copy = new std::function<void()>(std::move(work));
        g_main_context_invoke_full(
            m_context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            copy, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }
    // Runs `work` on the loop and waits for it.
    template <class R> R Call(std::function<R()> work)
    {
        if (OnLoop())
            return work();
        std::promise<R> done;
        auto result = done.get_future();
        Post([&] { done.set_value(work()); });
        return result.get();
    }

private:
    GMainContext* m_context { nullptr };
    GMainLoop* m_loop { nullptr };
    std::thread m_thread;
    std::thread::id m_id;
};

Object ToObject(GUPnPDIDLLiteObject* didl)
{
    Object object;
    object.container = GUPNP_IS_DIDL_LITE_CONTAINER(didl);
    const char* text = gupnp_didl_lite_object_get_id(didl);
    object.id = text ? text : "";
    text = gupnp_didl_lite_object_get_parent_id(didl);
    object.parentId = text ? text : "";
    text = gupnp_didl_lite_object_get_title(didl);
    object.title = text ? text : "";
    text = gupnp_didl_lite_object_get_upnp_class(didl);
    object.upnpClass = text ? text : "";
    text = gupnp_didl_lite_object_get_date(didl);
    object.date = text ? text : "";
    object.restricted = gupnp_didl_lite_object_get_restricted(didl);
    if (object.container)
        object.childCount = gupnp_didl_lite_container_get_child_count(GUPNP_DIDL_LITE_CONTAINER(didl));
    GList* resources = gupnp_didl_lite_object_get_resources(didl);
    for (GList* link = resources; link; link = link->next) {
        auto* res = GUPNP_DIDL_LITE_RESOURCE(link->data);
        Resource resource;
        text = gupnp_didl_lite_resource_get_uri(res);
        resource.url = text ? text : "";
        text = gupnp_didl_lite_resource_get_import_uri(res);
        resource.importUri = text ? text : "";
        text = gupnp_didl_lite_resource_get_protection(res);
        resource.protection = text ? text : "";
        resource.size = gupnp_didl_lite_resource_get_size64(res);
        if (GUPnPProtocolInfo* info = gupnp_didl_lite_resource_get_protocol_info(res))
            resource.protocolInfo = Take(gupnp_protocol_info_to_string(info));
        if (xmlNode* node = gupnp_didl_lite_resource_get_xml_node(res)) {
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                if (xmlStrcmp(attribute->name, BAD_CAST "transformed") != 0)
                    continue;
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
                resource.transformed = value ? reinterpret_cast<const char*>(value) : "";
                xmlFree(value);
            }
        }
        object.resources.push_back(std::move(resource));
        g_object_unref(res);
    }
    g_list_free(resources);
    return object;
}

// A photo has a few resources (its sizes and kinds). The library lists an
// object's resources in time growing with the square of their number, so an
// object with more than this many is damage, left out of the listing.
constexpr int kMostResources = 256;

bool HasFewResources(GUPnPDIDLLiteObject* didl)
{
    xmlNode* node = gupnp_didl_lite_object_get_xml_node(didl);
    int count = 0;
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST "res") == 0 && ++count > kMostResources)
            return false;
    return true;
}

// The objects of a DIDL-Lite text. `readable`, when given, is false for a
// text that is no DIDL-Lite at all (a broken answer, another document): a
// listing must not take it for an empty folder. An empty text or an empty
// DIDL-Lite element is an empty folder.
std::vector<Object> ParseDidl(const std::string& didl, bool* readable = nullptr)
{
    std::vector<Object> objects;
    if (readable)
        *readable = true;
    if (didl.empty())
        return objects;
    GUPnPDIDLLiteParser* parser = gupnp_didl_lite_parser_new();
    g_signal_connect(parser, "object-available",
                     G_CALLBACK(+[](GUPnPDIDLLiteParser*, GUPnPDIDLLiteObject* object, gpointer data) {
                         if (HasFewResources(object))
                             static_cast<std::vector<Object>*>(data)->push_back(ToObject(object));
                     }),
                     &objects);
    GError* error = nullptr;
    gupnp_didl_lite_parser_parse_didl(parser, didl.c_str(), &error);
    if (error) {
        if (readable && !(error->domain == G_MARKUP_ERROR && error->code == G_MARKUP_ERROR_EMPTY))
            *readable = false;
        g_error_free(error);
    }
    g_object_unref(parser);
    return objects;
}

std::atomic<int> g_requestSeconds { kRequestSeconds };

// --- requests to a content directory ------------------------------------------------
//
// Each is a SOAP action posted to the service's control address through
// libcurl, whose answer is read only up to kMaxAnswerBytes: a server that
// sends without end costs the program that much and no more.

using Arguments = std::vector<std::pair<std::string, std::string>>;

// An action's answer: its status and, when done, its out arguments by name.
struct SoapAnswer {
    int status { kOpFailed };
    std::map<std::string, std::string> values;
    bool replaced { false }; // characters XML does not allow were replaced (ReplaceForbiddenCharacters)
};

// XML 1.0 allows no control character but tab, line feed and carriage
// return, not even as a reference: one such character in one title made the
// whole answer unreadable, and its folder empty. Each is replaced by U+FFFD,
// raw or referred to ("&#1;", "&#x1F;"). True when something was replaced.
bool ReplaceForbiddenCharacters(std::string& text)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";
    bool replaced = false;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += kReplacement;
            replaced = true;
            continue;
        }
        if (c == '&' && i + 2 < text.size() && text[i + 1] == '#') {
            const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
            size_t end = i + (hex ? 3 : 2);
            unsigned long value = 0;
            size_t digits = 0;
            for (; end < text.size(); ++end, ++digits) {
                const char d = text[end];
                const int v = d >= '0' && d <= '9' ? d - '0'
                    : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                    : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
                if (v < 0)
                    break;
                // Past the last character there is, it stays past it (leading zeros count for nothing).
                value = std::min<unsigned long>(value * (hex ? 16 : 10) + static_cast<unsigned long>(v), 0x110000);
            }
            const bool forbidden = value == 0 || (value < 0x20 && value != '\t' && value != '\n' && value != '\r')
                || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF || value > 0x10FFFF;
            if (digits > 0 && end < text.size() && text[end] == ';' && forbidden) {
                out += "&#xFFFD;";
                replaced = true;
                i = end;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    if (replaced)
        text = std::move(out);
    return replaced;
}

std::string EscapeXml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

struct AnswerBody {
    std::string text;
    size_t limit { static_cast<size_t>(kMaxAnswerBytes) };
    bool tooLarge { false };
};

size_t TakeAnswer(char* data, size_t size, size_t count, void* context)
{
    auto* body = static_cast<AnswerBody*>(context);
    const size_t bytes = size * count;
    if (body->text.size() + bytes > body->limit) {
        body->tooLarge = true;
        return 0; // ends the transfer
    }
    body->text.append(data, bytes);
    return bytes;
}

// Asked at least once a second, also while the transfer waits for the server.
int StopWhenCancelled(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(data)->load() ? 1 : 0;
}

// The transfer ended without the server answering: it refused the
// connection, went silent, or let go of it.
bool NoAnswer(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

// Runs the transfer, then lets go of it and of its headers (may be null);
// the answer's HTTP status, 0 without one.
long Perform(CURL* curl, curl_slist* headers, CURLcode* code)
{
    *code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return status;
}

xmlNode* ElementFrom(xmlNode* node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

bool IsNamed(const xmlNode* node, const char* name)
{
    return node && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

std::string TextOf(xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

xmlNode* FindElement(xmlNode* node, const char* name)
{
    for (node = ElementFrom(node); node; node = ElementFrom(node->next)) {
        if (IsNamed(node, name))
            return node;
        if (xmlNode* inside = FindElement(node->children, name))
            return inside;
    }
    return nullptr;
}

// The answer in `body`: the out arguments of the action's response, or the
// status of the server's fault (712 the class refused, any other code a
// refusal); a body that is neither failed.
void ReadEnvelope(const std::string& body, SoapAnswer* answer)
{
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    answer->status = kOpFailed;
    xmlDoc* document = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return;
    xmlNode* envelope = xmlDocGetRootElement(document);
    xmlNode* part = IsNamed(envelope, "Envelope") ? ElementFrom(envelope->children) : nullptr;
    while (part && !IsNamed(part, "Body"))
        part = ElementFrom(part->next);
    xmlNode* response = part ? ElementFrom(part->children) : nullptr;
    if (IsNamed(response, "Fault")) {
        xmlNode* code = FindElement(response->children, "errorCode");
        answer->status = code && std::atoi(TextOf(code).c_str()) == kOpClassRefused ? kOpClassRefused : kOpRefused;
    } else if (response) {
        for (xmlNode* value = ElementFrom(response->children); value; value = ElementFrom(value->next))
            answer->values[reinterpret_cast<const char*>(value->name)] = TextOf(value);
        answer->status = kOpDone;
    }
    xmlFreeDoc(document);
}

SoapAnswer CallAction(const std::string& controlUrl, const std::string& serviceType, const std::string& action,
                      const Arguments& arguments, int seconds, const std::atomic<bool>& cancelled)
{
    std::string envelope = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
                           action + " xmlns:u=\"" + EscapeXml(serviceType) + "\">";
    for (const auto& [name, value] : arguments)
        envelope += "<" + name + ">" + EscapeXml(value) + "</" + name + ">";
    envelope += "</u:" + action + "></s:Body></s:Envelope>\n";
    const std::string soapAction = "SOAPAction: \"" + serviceType + "#" + action + "\"";

    AnswerBody body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, controlUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, seconds)));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::clamp(seconds, 1, 10)));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
    struct curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=\"utf-8\"");
    headers = curl_slist_append(headers, soapAction.c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    CURLcode code;
    const long status = Perform(curl, headers, &code);

    SoapAnswer answer;
    if (code == CURLE_OK && (status == 200 || status == 500)) {
        answer.replaced = ReplaceForbiddenCharacters(body.text);
        ReadEnvelope(body.text, &answer); // a fault comes with 500
        // The DIDL text of a result, unescaped now, may refer to such characters too.
        if (auto result = answer.values.find("Result"); result != answer.values.end())
            answer.replaced |= ReplaceForbiddenCharacters(result->second);
    }
    else if (NoAnswer(code))
        answer.status = kOpGone;
    return answer;
}

unsigned NumberOf(const std::string& text)
{
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return static_cast<unsigned>(std::min<unsigned long long>(value, UINT32_MAX));
}

// The DIDL-Lite of one new object under `parentId`: a container, or an item
// with one resource of `mimeType` when a file goes with it.
std::string NewObjectElements(const std::string& parentId, const std::string& title, const std::string& upnpClass,
                              bool item, const std::string& mimeType)
{
    GUPnPDIDLLiteWriter* writer = gupnp_didl_lite_writer_new(nullptr);
    GUPnPDIDLLiteObject* object = item ? GUPNP_DIDL_LITE_OBJECT(gupnp_didl_lite_writer_add_item(writer))
                                       : GUPNP_DIDL_LITE_OBJECT(gupnp_didl_lite_writer_add_container(writer));
    gupnp_didl_lite_object_set_id(object, "");
    gupnp_didl_lite_object_set_parent_id(object, parentId.c_str());
    gupnp_didl_lite_object_set_title(object, title.c_str());
    gupnp_didl_lite_object_set_upnp_class(object, upnpClass.c_str());
    gupnp_didl_lite_object_set_restricted(object, FALSE);
    if (item) {
        GUPnPDIDLLiteResource* res = gupnp_didl_lite_object_add_resource(object);
        const std::string protocol = "*:*:" + mimeType + ":*";
        GUPnPProtocolInfo* info = gupnp_protocol_info_new_from_string(protocol.c_str(), nullptr);
        if (info) {
            gupnp_didl_lite_resource_set_protocol_info(res, info);
            g_object_unref(info);
        }
        g_object_unref(res);
    }
    g_object_unref(object);
    std::string elements = Take(gupnp_didl_lite_writer_get_string(writer));
    g_object_unref(writer);
    return elements;
}

// --- uploads --------------------------------------------------------------------

struct Upload {
    FILE* file { nullptr };
    int64_t size { 0 };
    OperationCallback report;
    std::atomic<bool>* cancelled { nullptr };
};

size_t ReadBlock(char* buffer, size_t size, size_t count, void* data)
{
    auto* upload = static_cast<Upload*>(data);
    if (upload->cancelled->load())
        return CURL_READFUNC_ABORT;
    const size_t want = std::min<size_t>(size * count, kUploadBlock);
    const size_t got = fread(buffer, 1, want, upload->file);
    if (got > 0 && upload->report)
        upload->report(kOpBlockSent, std::string());
    return got;
}

// Asked by the transfer at least once a second, also while it waits for the
// server's answer: a cancelled upload ends at once, not when the server answers.
int UploadProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Upload*>(data)->cancelled->load() ? 1 : 0;
}

} // namespace

std::vector<Object> ParseDidlText(const std::string& didl) { return ParseDidl(didl); }

std::vector<Object> ObjectsOfAnswer(const std::string& body)
{
    SoapAnswer answer;
    ReadEnvelope(body, &answer);
    return answer.status == kOpDone ? ParseDidl(answer.values["Result"]) : std::vector<Object>();
}

// The slowest upload that is still waited for to its end.
constexpr long kSlowestUploadBytesPerSecond = 8 * 1024;

int PostFile(const std::string& importUri, const std::string& path, const OperationCallback& report,
             std::atomic<bool>* cancelled, int stallSeconds)
{
    std::atomic<bool> never { false };
    Upload upload;
    // A photo is a regular file: a FIFO named like one would hold the upload.
    const int fd = lum::OpenRegularFile(path.c_str());
    upload.file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!upload.file) {
        if (fd >= 0)
            close(fd);
        return kOpFailed;
    }
    struct stat info {};
    fstat(fileno(upload.file), &info);
    upload.size = info.st_size;
    upload.report = report;
    upload.cancelled = cancelled ? cancelled : &never;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, importUri.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload.size));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBlock);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // A server that took the connection and then stopped (hung, suspended,
    // its machine gone) would otherwise hold the upload for ever: below one
    // byte a second either way for the whole stall time, it is given up.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, stallSeconds)));
    // One that keeps it alive a byte at a time is given up too, by a limit
    // on the whole that even a slow network keeps well inside.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT,
                     static_cast<long>(std::max(1, stallSeconds) + upload.size / kSlowestUploadBytesPerSecond));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, UploadProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &upload);
    // The server's answer says nothing the upload needs beyond its status.
    AnswerBody answer;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    struct curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    CURLcode code;
    const long status = Perform(curl, headers, &code);
    fclose(upload.file);
    if (code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT)
        return kOpGone;
    return code == CURLE_OK && status >= 200 && status < 300 ? kOpDone : kOpFailed;
}

namespace {

// --- a connected server ----------------------------------------------------------

class ServerImpl : public Server, public std::enable_shared_from_this<ServerImpl> {
public:
    ServerImpl(ServerRecord record, std::string controlUrl, std::string serviceType)
        : m_record(std::move(record)), m_controlUrl(std::move(controlUrl)), m_serviceType(std::move(serviceType))
    {
    }
    ~ServerImpl() override
    {
        // Every request holds the server while it runs: the others have
        // ended; the last user may be a request's own thread letting go.
        for (Running& running : m_threads) {
            if (running.thread.get_id() == std::this_thread::get_id())
                running.thread.detach();
            else if (running.thread.joinable())
                running.thread.join();
        }
    }
    const ServerRecord& Record() const override { return m_record; }

    uint64_t BrowseChildren(const std::string& objectId, BrowseCallback callback) override
    {
        const uint64_t ticket = NewTicket();
        auto self = shared_from_this();
        Start(ticket, [self, ticket, objectId, callback](std::atomic<bool>& cancelled) {
            self->Browse(ticket, objectId, callback, cancelled);
        });
        return ticket;
    }
    void CancelBrowse(uint64_t ticket) override { Cancel(ticket); }

    bool ReadObject(const std::string& objectId, Object* out, int timeoutMs) override
    {
        auto result = std::make_shared<std::promise<std::vector<Object>>>();
        auto future = result->get_future();
        const uint64_t ticket = NewTicket();
        auto self = shared_from_this();
        Start(ticket, [self, objectId, result](std::atomic<bool>& cancelled) {
            SoapAnswer answer = self->Call("Browse",
                                           { { "ObjectID", objectId },
                                             { "BrowseFlag", "BrowseMetadata" },
                                             { "Filter", "*" },
                                             { "StartingIndex", "0" },
                                             { "RequestedCount", "0" },
                                             { "SortCriteria", "" } },
                                           0, cancelled);
            result->set_value(answer.status == kOpDone ? ParseDidl(answer.values["Result"]) : std::vector<Object>());
        });
        if (future.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
            Cancel(ticket);
            return false;
        }
        std::vector<Object> objects = future.get();
        if (objects.empty())
            return false;
        if (out)
            *out = objects.front();
        return true;
    }

    uint64_t CreateContainer(const std::string& parentId, const std::string& title, const std::string& upnpClass,
                             OperationCallback callback) override
    {
        return Create(parentId, title, upnpClass, std::string(), std::string(), std::move(callback));
    }
    uint64_t UploadFile(const std::string& parentId, const std::string& title, const std::string& upnpClass,
                        const std::string& path, const std::string& mimeType, OperationCallback callback) override
    {
        if (path.empty() || access(path.c_str(), R_OK) != 0)
            return 0;
        return Create(parentId, title, upnpClass, path, mimeType.empty() ? "image/jpeg" : mimeType,
                      std::move(callback));
    }
    uint64_t Destroy(const std::string& objectId, OperationCallback callback) override
    {
        const uint64_t ticket = NewTicket();
        auto self = shared_from_this();
        Start(ticket, [self, ticket, objectId, callback](std::atomic<bool>& cancelled) {
            const SoapAnswer answer = self->Call("DestroyObject", { { "ObjectID", objectId } }, 0, cancelled);
            self->Report(ticket, callback, answer.status, std::string());
        });
        return ticket;
    }
    void Cancel(uint64_t ticket) override
    {
        lum::RecursiveMutexLock reporting(m_reportLock);
        lum::MutexLock hold(m_lock);
        m_cancelled.insert(ticket);
        // The transfer under way notices within a second and lets go of its
        // connection.
        if (auto found = m_underWay.find(ticket); found != m_underWay.end())
            found->second->store(true);
    }

private:
    uint64_t NewTicket()
    {
        lum::MutexLock hold(m_lock);
        return ++m_nextTicket;
    }
    bool IsCancelled(uint64_t ticket)
    {
        lum::MutexLock hold(m_lock);
        return m_cancelled.count(ticket) != 0;
    }
    // Reports unless the ticket was cancelled; holds the lock so that a
    // Cancel returning means no report runs after it.
    void Report(uint64_t ticket, const OperationCallback& callback, int status, const std::string& id)
    {
        lum::RecursiveMutexLock hold(m_reportLock);
        if (!IsCancelled(ticket) && callback)
            callback(status, id);
    }
    void ReportBrowse(uint64_t ticket, const BrowseCallback& callback, const BrowseEvent& event)
    {
        lum::RecursiveMutexLock hold(m_reportLock);
        if (!IsCancelled(ticket) && callback)
            callback(event);
    }

    // Runs the work of `ticket` on a thread of its own, with the flag that
    // Cancel sets. Threads that ended are joined as new ones start, so that a
    // long session keeps none.
    void Start(uint64_t ticket, std::function<void(std::atomic<bool>&)> work)
    {
        auto self = shared_from_this();
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        lum::MutexLock hold(m_lock);
        cancelled->store(m_cancelled.count(ticket) != 0);
        m_underWay[ticket] = cancelled;
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->ended->load()) {
                it->thread.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
        std::thread thread([self, ticket, work = std::move(work), cancelled, ended] {
            work(*cancelled);
            {
                lum::MutexLock done(self->m_lock);
                self->m_underWay.erase(ticket);
            }
            ended->store(true);
        });
        m_threads.push_back({ std::move(thread), ended });
    }

    // One action with the requests' time limit, or `seconds`.
    SoapAnswer Call(const std::string& action, const Arguments& arguments, int seconds,
                    const std::atomic<bool>& cancelled)
    {
        return CallAction(m_controlUrl, m_serviceType, action, arguments,
                          seconds > 0 ? seconds : g_requestSeconds.load(), cancelled);
    }

    void Browse(uint64_t ticket, const std::string& objectId, const BrowseCallback& callback,
                const std::atomic<bool>& cancelled)
    {
        unsigned start = 0;
        int delivered = 0;
        while (!cancelled.load()) {
            SoapAnswer answer = Call("Browse",
                                     { { "ObjectID", objectId },
                                       { "BrowseFlag", "BrowseDirectChildren" },
                                       { "Filter", "*" },
                                       { "StartingIndex", std::to_string(start) },
                                       { "RequestedCount", std::to_string(kBrowsePage) },
                                       { "SortCriteria", "" } },
                                     0, cancelled);
            if (answer.status == kOpDone && answer.values.count("Result") == 0)
                answer.status = kOpFailed;
            bool readable = true;
            std::vector<Object> objects;
            if (answer.status == kOpDone)
                objects = ParseDidl(answer.values["Result"], &readable);
            // A result that is no DIDL-Lite lists nothing: the listing ends
            // as one that could not be read, never as an empty folder.
            if (!readable)
                answer.status = kOpFailed;
            if (answer.status != kOpDone) {
                BrowseEvent event;
                event.kind = 3;
                event.status = answer.status;
                event.deliveredSoFar = delivered;
                ReportBrowse(ticket, callback, event);
                return;
            }
            BrowseEvent event;
            event.kind = 1;
            event.objects = std::move(objects);
            event.charactersReplaced = answer.replaced;
            delivered += static_cast<int>(event.objects.size());
            event.deliveredSoFar = delivered;
            ReportBrowse(ticket, callback, event);
            const unsigned returned = NumberOf(answer.values["NumberReturned"]);
            const unsigned total = NumberOf(answer.values["TotalMatches"]);
            if (returned > 0 && start + returned > start && start + returned < total) {
                start += returned;
                continue;
            }
            BrowseEvent end;
            end.kind = 2;
            end.deliveredSoFar = delivered;
            ReportBrowse(ticket, callback, end);
            return;
        }
    }

    uint64_t Create(const std::string& parentId, const std::string& title, const std::string& upnpClass,
                    const std::string& path, const std::string& mimeType, OperationCallback callback)
    {
        const uint64_t ticket = NewTicket();
        auto self = shared_from_this();
        Start(ticket, [self, ticket, parentId, title, upnpClass, path, mimeType,
                       callback](std::atomic<bool>& cancelled) {
            const bool item = !path.empty();
            // The item of an upload is given as long as the transfer's
            // stall, which its caller waits for.
            SoapAnswer answer =
                self->Call("CreateObject",
                           { { "ContainerID", parentId },
                             { "Elements", NewObjectElements(parentId, title, upnpClass, item, mimeType) } },
                           item ? kUploadStallSeconds : 0, cancelled);
            const std::string newId = answer.values["ObjectID"];
            if (answer.status != kOpDone || !item) {
                self->Report(ticket, callback, answer.status, newId);
                return;
            }
            std::string importUri;
            const std::vector<Object> made = ParseDidl(answer.values["Result"]);
            if (!made.empty() && !made.front().resources.empty())
                importUri = made.front().resources.front().importUri;
            if (importUri.empty()) {
                self->Report(ticket, callback, kOpFailed, newId);
                return;
            }
            auto report = [self, ticket, callback](int status, const std::string& id) {
                self->Report(ticket, callback, status, id);
            };
            const int status = PostFile(importUri, path, report, &cancelled);
            self->Report(ticket, callback, status, newId);
        });
        return ticket;
    }

    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    const ServerRecord m_record;
    const std::string m_controlUrl;
    const std::string m_serviceType;
    lum::Mutex m_lock;
    // Held while a report runs, so that Cancel waits for it; recursive
    // because a report may cancel.
    lum::RecursiveMutex m_reportLock;
    uint64_t m_nextTicket GUARDED_BY(m_lock) { 0 };
    std::set<uint64_t> m_cancelled GUARDED_BY(m_lock);
    // The cancel flags of the requests under way, by ticket.
    std::map<uint64_t, std::shared_ptr<std::atomic<bool>>> m_underWay GUARDED_BY(m_lock);
    std::vector<Running> m_threads GUARDED_BY(m_lock);
};
// --- device descriptions -----------------------------------------------------------
//
// A server's device description is fetched here, through libcurl like every
// other request to a device, rather than by the UPnP library, which reads it
// whole without a limit of size or time: a device whose description never
// ends grew the program by gigabytes while "Media Servers" was open.

// Far beyond any device's description (a few kilobytes).
constexpr int64_t kMaxDescriptionBytes = 256 * 1024;

// What a description says of the media server it was fetched for.
struct Description {
    std::string friendlyName;
    std::string controlUrl; // of its content directory; empty without one
    std::string serviceType;
};

// The text directly inside an element (its text and CDATA children): no
// entity of a document's own is ever expanded.
std::string OwnText(const xmlNode* node)
{
    std::string text;
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The first element child of `node` named `name`.
xmlNode* ChildNamed(xmlNode* node, const char* name)
{
    for (xmlNode* child = ElementFrom(node ? node->children : nullptr); child; child = ElementFrom(child->next))
        if (IsNamed(child, name))
            return child;
    return nullptr;
}

// The device element of `udn`: the root device or one in its device lists.
xmlNode* FindDevice(xmlNode* device, const std::string& udn, int depth)
{
    if (!device || depth > 8)
        return nullptr;
    if (OwnText(ChildNamed(device, "UDN")) == udn)
        return device;
    xmlNode* list = ChildNamed(device, "deviceList");
    for (xmlNode* child = ElementFrom(list ? list->children : nullptr); child; child = ElementFrom(child->next))
        if (IsNamed(child, "device"))
            if (xmlNode* found = FindDevice(child, udn, depth + 1))
                return found;
    return nullptr;
}

// `reference` (a URL or a path) read against `base`, as a browser would.
std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    if (reference.empty())
        return std::string();
    CURLU* handle = curl_url();
    std::string resolved;
    char* text = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
        && curl_url_set(handle, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK
        && curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK)
        resolved = text;
    curl_free(text);
    curl_url_cleanup(handle);
    return resolved;
}

bool ReadDescription(const std::string& body, const std::string& location, const std::string& udn, Description* out)
{
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    xmlDoc* document = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return false;
    xmlNode* root = xmlDocGetRootElement(document);
    xmlNode* device = IsNamed(root, "root") ? FindDevice(ChildNamed(root, "device"), udn, 0) : nullptr;
    if (device) {
        const std::string urlBase = OwnText(ChildNamed(root, "URLBase"));
        const std::string base = urlBase.empty() ? location : urlBase;
        out->friendlyName = OwnText(ChildNamed(device, "friendlyName"));
        xmlNode* services = ChildNamed(device, "serviceList");
        for (xmlNode* service = ElementFrom(services ? services->children : nullptr); service;
             service = ElementFrom(service->next)) {
            const std::string type = OwnText(ChildNamed(service, "serviceType"));
            if (!IsNamed(service, "service") || type.rfind("urn:schemas-upnp-org:service:ContentDirectory:", 0) != 0)
                continue;
            out->serviceType = type;
            out->controlUrl = ResolveUrl(base, OwnText(ChildNamed(service, "controlURL")));
            break;
        }
    }
    xmlFreeDoc(document);
    return device != nullptr;
}

// Fetches the description at `location` within the size and time limits of
// every request to a device; false when it is not had whole.
bool FetchDescription(const std::string& location, const std::atomic<bool>& cancelled, std::string* body)
{
    AnswerBody answer;
    answer.limit = static_cast<size_t>(kMaxDescriptionBytes);
    CURL* curl = curl_easy_init();
    const long seconds = std::max(1, g_requestSeconds.load());
    curl_easy_setopt(curl, CURLOPT_URL, location.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(seconds, 10L));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxDescriptionBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
    CURLcode code;
    const long status = Perform(curl, nullptr, &code);
    if (code != CURLE_OK || status != 200 || answer.tooLarge)
        return false;
    *body = std::move(answer.text);
    return true;
}

// --- discovery ---------------------------------------------------------------------
//
// The announcements of media servers are followed with the discovery
// library's resource browser, one per network context; each new server's
// description is fetched on a thread of its own and read back on the loop.
//
// A server's goodbye is taken for its leaving only when no announcement from
// the same place follows within kGoodbyeGraceMs: a server that starts says
// goodbye before its first announcements (to clear what others kept of an
// earlier run), and one that answered a search meanwhile is already listed,
// with folders the user may have opened and a drop under way.

class DiscoveryImpl : public Discovery {
public:
    ~DiscoveryImpl() override { Stop(); }

    bool Start(const char* interfaceName) override
    {
        Stop();
        lum::MutexLock hold(m_startLock);
        m_loop = std::make_shared<LoopThread>();
        {
            lum::MutexLock fetches(m_fetchLock);
            m_fetchesStop = std::make_shared<std::atomic<bool>>(false);
        }
        const std::string name = interfaceName ? interfaceName : "";
        return m_loop->Call<bool>([this, name, loop = m_loop] {
            m_onLoop = loop;
            return StartOnLoop(name);
        });
    }

    void Stop() override
    {
        lum::MutexLock hold(m_startLock);
        if (!m_loop)
            return;
        // The fetches under way end within a second; none reports after this.
        std::vector<Fetch> fetches;
        {
            lum::MutexLock held(m_fetchLock);
            if (m_fetchesStop)
                m_fetchesStop->store(true);
            fetches = std::move(m_fetches);
        }
        for (Fetch& fetch : fetches)
            fetch.thread.join();
        m_loop->Call<bool>([this] {
            for (auto& [udn, source] : m_leaving) {
                g_source_destroy(source);
                g_source_unref(source);
            }
            m_leaving.clear();
            for (auto& [context, browser] : m_browsers) {
                g_signal_handlers_disconnect_by_data(browser, this);
                gssdp_resource_browser_set_active(browser, FALSE);
                g_object_unref(browser);
            }
            m_browsers.clear();
            m_servers.clear();
            m_fetching.clear();
            if (m_manager) {
                g_signal_handlers_disconnect_by_data(m_manager, this);
                g_object_unref(m_manager);
                m_manager = nullptr;
            }
            for (GUPnPContext* context : m_contexts)
                g_object_unref(context);
            m_contexts.clear();
            m_onLoop.reset();
            return true;
        });
        m_loop.reset();
        lum::MutexLock records(m_lock);
        m_records.clear();
    }

    void SetServerCallback(std::function<void(int, const std::string&)> callback) override
    {
        lum::MutexLock hold(m_lock);
        m_callback = std::move(callback);
    }

    std::vector<ServerRecord> Servers() override
    {
        lum::MutexLock hold(m_lock);
        std::vector<ServerRecord> list;
        for (auto& entry : m_records)
            list.push_back(entry.second);
        return list;
    }

    bool Connect(const std::string& udn, std::function<void(int, std::shared_ptr<Server>)> callback) override
    {
        lum::MutexLock hold(m_startLock);
        if (!m_loop)
            return false;
        std::shared_ptr<LoopThread> loop = m_loop;
        loop->Post([this, udn, callback] {
            auto found = m_servers.find(udn);
            if (found == m_servers.end()) {
                callback(2, nullptr);
                return;
            }
            const Found& server = found->second;
            if (server.description.controlUrl.empty()) {
                callback(0, nullptr);
                return;
            }
            callback(0, std::make_shared<ServerImpl>(server.record, server.description.controlUrl,
                                                     server.description.serviceType));
        });
        return true;
    }

private:
    // A server whose description was read, on the context it was found on.
    struct Found {
        ServerRecord record;
        Description description;
        GUPnPContext* context { nullptr };
    };
    struct Fetch {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    bool StartOnLoop(const std::string& name)
    {
        if (name.empty()) {
            m_manager = gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0);
            if (!m_manager)
                return false;
            g_signal_connect(m_manager, "context-available",
                             G_CALLBACK(+[](GUPnPContextManager*, GUPnPContext* context, gpointer data) {
                                 static_cast<DiscoveryImpl*>(data)->Watch(context);
                             }),
                             this);
            g_signal_connect(m_manager, "context-unavailable",
                             G_CALLBACK(+[](GUPnPContextManager*, GUPnPContext* context, gpointer data) {
                                 static_cast<DiscoveryImpl*>(data)->Unwatch(context);
                             }),
                             this);
            return true;
        }
        GError* error = nullptr;
        GUPnPContext* context =
            gupnp_context_new_full(name.c_str(), nullptr, 0, GSSDP_UDA_VERSION_1_0, &error);
        if (!context) {
            if (error)
                g_error_free(error);
            return false;
        }
        m_contexts.push_back(context);
        Watch(context);
        return true;
    }

    void Watch(GUPnPContext* context)
    {
        GSSDPResourceBrowser* browser = gssdp_resource_browser_new(GSSDP_CLIENT(context), kMediaServerType);
        g_signal_connect(browser, "resource-available",
                         G_CALLBACK(+[](GSSDPResourceBrowser* source, const char* usn, GList* locations, gpointer data) {
                             static_cast<DiscoveryImpl*>(data)->OnAvailable(source, usn, locations);
                         }),
                         this);
        g_signal_connect(browser, "resource-unavailable",
                         G_CALLBACK(+[](GSSDPResourceBrowser*, const char* usn, gpointer data) {
                             static_cast<DiscoveryImpl*>(data)->OnGoodbye(UdnOf(usn));
                         }),
                         this);
        m_browsers.emplace_back(context, browser);
        gssdp_resource_browser_set_active(browser, TRUE);
    }

    // A network that went away takes its browser and the servers found on it.
    void Unwatch(GUPnPContext* context)
    {
        for (auto it = m_browsers.begin(); it != m_browsers.end();) {
            if (it->first != context) {
                ++it;
                continue;
            }
            g_signal_handlers_disconnect_by_data(it->second, this);
            gssdp_resource_browser_set_active(it->second, FALSE);
            g_object_unref(it->second);
            it = m_browsers.erase(it);
        }
        std::vector<std::string> gone;
        for (const auto& [udn, server] : m_servers)
            if (server.context == context)
                gone.push_back(udn);
        for (auto it = m_fetching.begin(); it != m_fetching.end();)
            it = it->second == context ? m_fetching.erase(it) : std::next(it);
        for (const std::string& udn : gone)
            OnUnavailable(udn);
    }

    static std::string UdnOf(const char* usn)
    {
        const std::string text = usn ? usn : "";
        return text.substr(0, text.find("::"));
    }

    GUPnPContext* ContextOf(GSSDPResourceBrowser* browser) const
    {
        for (const auto& [context, watched] : m_browsers)
            if (watched == browser)
                return context;
        return nullptr;
    }

    void OnAvailable(GSSDPResourceBrowser* browser, const char* usn, GList* locations)
    {
        const std::string udn = UdnOf(usn);
        if (udn.empty())
            return;
        std::string location;
        for (GList* entry = locations; entry && location.empty(); entry = entry->next)
            if (const char* text = static_cast<const char*>(entry->data); text && !UrlOrigin(text).empty())
                location = text;
        if (auto leaving = m_leaving.find(udn); leaving != m_leaving.end()) {
            // Announced again after its goodbye: from the same place it is the
            // server still listed; from elsewhere it left, and is found anew.
            auto found = m_servers.find(udn);
            const bool samePlace = found != m_servers.end() && found->second.record.location == location &&
                                   ContextOf(browser) == found->second.context;
            EndGrace(leaving);
            if (samePlace)
                return;
            OnUnavailable(udn);
        }
        if (m_servers.count(udn) || m_fetching.count(udn) || location.empty())
            return;
        GUPnPContext* context = ContextOf(browser);
        m_fetching[udn] = context;
        std::shared_ptr<LoopThread> loop = m_onLoop;
        lum::MutexLock fetches(m_fetchLock);
        for (auto it = m_fetches.begin(); it != m_fetches.end();) {
            if (it->ended->load()) {
                it->thread.join();
                it = m_fetches.erase(it);
            } else {
                ++it;
            }
        }
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::atomic<bool>> stop = m_fetchesStop;
        std::thread thread([this, loop, stop, ended, udn, location, context] {
            std::string body;
            Description description;
            const bool read = FetchDescription(location, *stop, &body) && ReadDescription(body, location, udn, &description);
            if (!stop->load() && loop)
                loop->Post([this, stop, udn, location, context, read, description] {
                    if (!stop->load())
                        OnDescribed(udn, location, context, read ? &description : nullptr);
                });
            ended->store(true);
        });
        m_fetches.push_back({ std::move(thread), ended });
    }

    // On the loop: a server's description was read (null: it could not be).
    void OnDescribed(const std::string& udn, const std::string& location, GUPnPContext* context,
                     const Description* description)
    {
        auto fetching = m_fetching.find(udn);
        // Gone meanwhile, or its network with it.
        if (fetching == m_fetching.end() || fetching->second != context)
            return;
        m_fetching.erase(fetching);
        if (!description)
            return; // it is not listed: its next announcement after it leaves tries again
        Found found;
        found.record.udn = udn;
        found.record.friendlyName = description->friendlyName.empty() ? udn : description->friendlyName;
        found.record.location = location;
        found.description = *description;
        found.context = context;
        m_servers[udn] = found;
        std::function<void(int, const std::string&)> callback;
        {
            lum::MutexLock hold(m_lock);
            m_records[udn] = found.record;
            callback = m_callback;
        }
        if (callback)
            callback(0, udn);
    }

    // A goodbye, or the browser's record of the server expired: a server
    // already listed leaves once the grace passes without its return.
    void OnGoodbye(const std::string& udn)
    {
        if (m_leaving.count(udn))
            return;
        if (!m_servers.count(udn)) {
            OnUnavailable(udn);
            return;
        }
        struct Grace {
            DiscoveryImpl* self;
            std::string udn;
        };
        GSource* source = g_timeout_source_new(kGoodbyeGraceMs);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                // Copied: ending the grace destroys the source and this with it.
                const Grace grace = *static_cast<Grace*>(data);
                grace.self->OnUnavailable(grace.udn);
                return G_SOURCE_REMOVE;
            },
            new Grace { this, udn }, [](gpointer data) { delete static_cast<Grace*>(data); });
        g_source_attach(source, g_main_context_get_thread_default());
        m_leaving[udn] = source;
    }

    void EndGrace(std::map<std::string, GSource*>::iterator leaving)
    {
        GSource* source = leaving->second;
        m_leaving.erase(leaving);
        g_source_destroy(source);
        g_source_unref(source);
    }

    void OnUnavailable(const std::string& udn)
    {
        if (auto leaving = m_leaving.find(udn); leaving != m_leaving.end())
            EndGrace(leaving);
        m_fetching.erase(udn);
        auto found = m_servers.find(udn);
        if (found == m_servers.end())
            return;
        m_servers.erase(found);
        std::function<void(int, const std::string&)> callback;
        {
            lum::MutexLock hold(m_lock);
            m_records.erase(udn);
            callback = m_callback;
        }
        if (callback)
            callback(2, udn);
    }

    lum::Mutex m_startLock;
    std::shared_ptr<LoopThread> m_loop GUARDED_BY(m_startLock);
    // The loop's thread alone.
    std::shared_ptr<LoopThread> m_onLoop; // the loop itself, for the fetches to report on
    GUPnPContextManager* m_manager { nullptr };
    std::vector<GUPnPContext*> m_contexts;
    std::vector<std::pair<GUPnPContext*, GSSDPResourceBrowser*>> m_browsers;
    std::map<std::string, Found> m_servers;
    std::map<std::string, GUPnPContext*> m_fetching; // servers whose description is being fetched
    // Listed servers that said goodbye, each with the timer that ends its grace.
    std::map<std::string, GSource*> m_leaving;
    // The description fetches' threads, and the flag that ends them.
    lum::Mutex m_fetchLock;
    std::vector<Fetch> m_fetches GUARDED_BY(m_fetchLock);
    std::shared_ptr<std::atomic<bool>> m_fetchesStop GUARDED_BY(m_fetchLock);
    // Any thread.
    lum::Mutex m_lock;
    std::map<std::string, ServerRecord> m_records GUARDED_BY(m_lock);
    std::function<void(int, const std::string&)> m_callback GUARDED_BY(m_lock);
};

} // namespace

void SetRequestSeconds(int seconds)
{
    g_requestSeconds = seconds;
}

Discovery& Discovery::Instance()
{
    // Never destroyed: its thread may still report while statics go.
    static DiscoveryImpl* instance = new DiscoveryImpl;
    return *instance;
}

std::string UrlOrigin(const std::string& url)
{
    CURLU* handle = curl_url();
    std::string origin;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0) &&
            curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin = std::string(host) + ":" + port;
            for (char& c : origin)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(handle);
    return origin;
}

namespace {

struct Sink {
    int fd { -1 };
    int64_t written { 0 };
    int64_t limit { 0 };
    bool tooLarge { false };
    bool noRoom { false }; // the disk (or the user's share of it) is full
};

bool IsNoRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

size_t WriteBody(char* data, size_t size, size_t count, void* context)
{
    auto* sink = static_cast<Sink*>(context);
    const size_t bytes = size * count;
    if (sink->written + static_cast<int64_t>(bytes) > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = write(sink->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->noRoom = n < 0 && IsNoRoom(errno);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    sink->written += static_cast<int64_t>(bytes);
    return bytes;
}

} // namespace

int DownloadResource(const std::string& url, const std::string& origin, const std::string& path, int64_t maxBytes,
                     int timeoutSeconds, const std::atomic<bool>* cancelled)
{
    // The server's own host and port: another port of its machine is another
    // program, which the server does not speak for.
    const std::string urlOrigin = UrlOrigin(url);
    if (urlOrigin.empty() || urlOrigin != origin || path.empty())
        return kOpFailed;
    std::string temporary = path + ".partXXXXXX";
    Sink sink;
    sink.fd = mkstemp(temporary.data());
    if (sink.fd < 0)
        return IsNoRoom(errno) ? kOpNoRoom : kOpFailed;
    sink.limit = maxBytes;
    const std::atomic<bool> never { false };
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // A server that took the connection and then sends nothing is given up
    // long before the whole download's limit.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kDownloadStallSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancelled ? cancelled : &never);
    CURLcode code;
    const long status = Perform(curl, nullptr, &code);
    // Only the resource itself counts: a redirection, an error page or an
    // empty answer is no photo, and nothing of it is kept.
    bool ok = code == CURLE_OK && status >= 200 && status < 300 && sink.written > 0 && !sink.tooLarge;
    if (ok && fsync(sink.fd) != 0) {
        sink.noRoom = IsNoRoom(errno);
        ok = false;
    }
    close(sink.fd);
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return sink.noRoom ? kOpNoRoom : NoAnswer(code) ? kOpGone : kOpFailed;
    }
    return kOpDone;
}

} // namespace lum::media
