// The media-server layer on GUPnP and GUPnP-AV: every GUPnP object lives on
// one thread of the layer's own, which runs a GLib main loop with its own
// context; calls from other threads are handed to it. Resource downloads and
// file uploads run on libcurl.
#include "media_servers.h"

#include <curl/curl.h>
#include <libgupnp-av/gupnp-av.h>
#include <libgupnp/gupnp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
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

std::vector<Object> ParseDidl(const char* didl)
{
    std::vector<Object> objects;
    if (!didl || !*didl)
        return objects;
    GUPnPDIDLLiteParser* parser = gupnp_didl_lite_parser_new();
    g_signal_connect(parser, "object-available",
                     G_CALLBACK(+[](GUPnPDIDLLiteParser*, GUPnPDIDLLiteObject* object, gpointer data) {
                         static_cast<std::vector<Object>*>(data)->push_back(ToObject(object));
                     }),
                     &objects);
    GError* error = nullptr;
    gupnp_didl_lite_parser_parse_didl(parser, didl, &error);
    if (error)
        g_error_free(error);
    g_object_unref(parser);
    return objects;
}

// A failure's status: a server that answered with a fault failed the
// request; one that did not answer is gone.
int StatusOf(const GError* error)
{
    if (!error)
        return kOpDone;
    if (error->domain == GUPNP_CONTROL_ERROR)
        return error->code == kOpClassRefused ? kOpClassRefused : kOpFailed;
    return kOpGone;
}

class ServerImpl;

std::atomic<int> g_requestSeconds { kRequestSeconds };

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

int PostFile(const std::string& importUri, const std::string& path, const OperationCallback& report,
             std::atomic<bool>* cancelled, int stallSeconds)
{
    std::atomic<bool> never { false };
    Upload upload;
    upload.file = fopen(path.c_str(), "rb");
    if (!upload.file)
        return kOpFailed;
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
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, UploadProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &upload);
    struct curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    fclose(upload.file);
    if (code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT)
        return kOpGone;
    return code == CURLE_OK && status >= 200 && status < 300 ? kOpDone : kOpFailed;
}

namespace {

// --- a connected server ----------------------------------------------------------

class ServerImpl : public Server, public std::enable_shared_from_this<ServerImpl> {
public:
    ServerImpl(std::shared_ptr<LoopThread> loop, ServerRecord record, GUPnPServiceProxy* proxy)
        : m_loop(loop), m_record(std::move(record)), m_proxy(proxy)
    {
    }
    ~ServerImpl() override
    {
        for (auto& upload : m_uploads) {
            // The last user may be a post's own thread letting go as it ends.
            if (upload.joinable() && upload.get_id() == std::this_thread::get_id())
                upload.detach();
            else if (upload.joinable())
                upload.join();
        }
        GUPnPServiceProxy* proxy = m_proxy;
        if (m_loop->OnLoop())
            g_object_unref(proxy);
        else
            m_loop->Post([proxy] { g_object_unref(proxy); });
    }
    const ServerRecord& Record() const override { return m_record; }

    uint64_t BrowseChildren(const std::string& objectId, BrowseCallback callback) override
    {
        const uint64_t ticket = NewTicket();
        auto self = shared_from_this();
        m_loop->Post([self, ticket, objectId, callback] { self->BrowsePage(ticket, objectId, 0, 0, callback); });
        return ticket;
    }
    void CancelBrowse(uint64_t ticket) override { Cancel(ticket); }

    bool ReadObject(const std::string& objectId, Object* out, int timeoutMs) override
    {
        auto result = std::make_shared<std::promise<std::vector<Object>>>();
        auto future = result->get_future();
        const uint64_t ticket = NewTicket();
        auto self = shared_from_this();
        m_loop->Post([self, ticket, objectId, result] {
            GUPnPServiceProxyAction* action = gupnp_service_proxy_action_new(
                "Browse", "ObjectID", G_TYPE_STRING, objectId.c_str(), "BrowseFlag", G_TYPE_STRING,
                "BrowseMetadata", "Filter", G_TYPE_STRING, "*", "StartingIndex", G_TYPE_UINT, 0u, "RequestedCount",
                G_TYPE_UINT, 0u, "SortCriteria", G_TYPE_STRING, "", nullptr);
            self->CallAction(ticket, action, [result](GUPnPServiceProxyAction* done, GError* error) {
                char* didl = nullptr;
                GError* failure = nullptr;
                if (!error)
                    gupnp_service_proxy_action_get_result(done, &failure, "Result", G_TYPE_STRING, &didl, nullptr);
                result->set_value(error || failure ? std::vector<Object>() : ParseDidl(didl));
                g_clear_error(&failure);
                g_free(didl);
            });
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
        m_loop->Post([self, ticket, objectId, callback] {
            GUPnPServiceProxyAction* action = gupnp_service_proxy_action_new(
                "DestroyObject", "ObjectID", G_TYPE_STRING, objectId.c_str(), nullptr);
            self->CallAction(ticket, action, [self, ticket, callback](GUPnPServiceProxyAction*, GError* error) {
                self->Report(ticket, callback, StatusOf(error), std::string());
            });
        });
        return ticket;
    }
    void Cancel(uint64_t ticket) override
    {
        std::lock_guard<std::recursive_mutex> reporting(m_reportLock);
        GCancellable* request = nullptr;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_cancelled[ticket] = true;
            // A post waiting for the server's answer sends no block to notice it by.
            if (auto post = m_posts.find(ticket); post != m_posts.end())
                post->second->store(true);
            if (auto found = m_requests.find(ticket); found != m_requests.end())
                request = G_CANCELLABLE(g_object_ref(found->second));
        }
        // The request lets go of its connection on the loop, whose objects
        // its cancellation touches.
        if (request)
            m_loop->Post([request] {
                g_cancellable_cancel(request);
                g_object_unref(request);
            });
    }

private:
    uint64_t NewTicket()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return ++m_nextTicket;
    }
    bool IsCancelled(uint64_t ticket)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_cancelled.count(ticket) != 0;
    }
    // Reports unless the ticket was cancelled; holds the lock so that a
    // Cancel returning means no report runs after it.
    void Report(uint64_t ticket, const OperationCallback& callback, int status, const std::string& id)
    {
        std::lock_guard<std::recursive_mutex> hold(m_reportLock);
        if (!IsCancelled(ticket) && callback)
            callback(status, id);
    }

    using ActionDone = std::function<void(GUPnPServiceProxyAction* action, GError* error)>;
    struct Request {
        std::shared_ptr<ServerImpl> self;
        uint64_t ticket;
        GCancellable* cancellable;
        GSource* limit;
        ActionDone done;
    };
    // On the loop. Every request has a time limit of its own: a server that
    // took the connection and never answers would otherwise hold it, and its
    // caller, for ever. The limit, like Cancel, cancels the request, which
    // then ends with an error that is no SOAP fault: the server is gone.
    // `seconds` 0 is the requests' limit.
    void CallAction(uint64_t ticket, GUPnPServiceProxyAction* action, ActionDone done, int seconds = 0)
    {
        if (seconds <= 0)
            seconds = g_requestSeconds.load();
        auto* request = new Request { shared_from_this(), ticket, g_cancellable_new(), nullptr, std::move(done) };
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_requests[ticket] = request->cancellable;
            if (m_cancelled.count(ticket) != 0)
                g_cancellable_cancel(request->cancellable);
        }
        request->limit = g_timeout_source_new(static_cast<guint>(std::max(1, seconds)) * 1000u);
        // The source goes before the cancellable does, so it needs no reference.
        g_source_set_callback(
            request->limit,
            [](gpointer cancellable) -> gboolean {
                g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
                return G_SOURCE_REMOVE;
            },
            request->cancellable, nullptr);
        g_source_attach(request->limit, g_main_context_get_thread_default());
        gupnp_service_proxy_call_action_async(
            m_proxy, action, request->cancellable,
            [](GObject* source, GAsyncResult* res, gpointer data) {
                std::unique_ptr<Request> request(static_cast<Request*>(data));
                g_source_destroy(request->limit);
                g_source_unref(request->limit);
                request->self->Forget(request->ticket, request->cancellable);
                GError* error = nullptr;
                GUPnPServiceProxyAction* finished =
                    gupnp_service_proxy_call_action_finish(GUPNP_SERVICE_PROXY(source), res, &error);
                if (finished && !error) {
                    // A SOAP fault shows only when the results are read.
                    gupnp_service_proxy_action_get_result(finished, &error, nullptr);
                }
                request->done(finished, error);
                if (error)
                    g_error_free(error);
                g_object_unref(request->cancellable);
            },
            request);
        gupnp_service_proxy_action_unref(action);
    }
    void Forget(uint64_t ticket, GCancellable* cancellable)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (auto found = m_requests.find(ticket); found != m_requests.end() && found->second == cancellable)
            m_requests.erase(found);
    }

    void BrowsePage(uint64_t ticket, const std::string& objectId, unsigned start, int delivered,
                    const BrowseCallback& callback)
    {
        if (IsCancelled(ticket))
            return;
        GUPnPServiceProxyAction* action = gupnp_service_proxy_action_new(
            "Browse", "ObjectID", G_TYPE_STRING, objectId.c_str(), "BrowseFlag", G_TYPE_STRING,
            "BrowseDirectChildren", "Filter", G_TYPE_STRING, "*", "StartingIndex", G_TYPE_UINT, start,
            "RequestedCount", G_TYPE_UINT, kBrowsePage, "SortCriteria", G_TYPE_STRING, "", nullptr);
        auto self = shared_from_this();
        CallAction(ticket, action,
                   [self, ticket, objectId, start, delivered, callback](GUPnPServiceProxyAction* done, GError* error) {
                       char* didl = nullptr;
                       guint returned = 0, total = 0;
                       GError* failure = nullptr;
                       if (!error)
                           gupnp_service_proxy_action_get_result(done, &failure, "Result", G_TYPE_STRING, &didl,
                                                                 "NumberReturned", G_TYPE_UINT, &returned,
                                                                 "TotalMatches", G_TYPE_UINT, &total, nullptr);
                       BrowseEvent event;
                       if (error || failure) {
                           g_clear_error(&failure);
                           g_free(didl);
                           event.kind = 3;
                           event.deliveredSoFar = delivered;
                           self->ReportBrowse(ticket, callback, event);
                           return;
                       }
                       event.kind = 1;
                       event.objects = ParseDidl(didl);
                       g_free(didl);
                       event.deliveredSoFar = delivered + static_cast<int>(event.objects.size());
                       const int sofar = event.deliveredSoFar;
                       self->ReportBrowse(ticket, callback, event);
                       const unsigned next = start + returned;
                       if (returned > 0 && next < total) {
                           self->BrowsePage(ticket, objectId, next, sofar, callback);
                           return;
                       }
                       BrowseEvent end;
                       end.kind = 2;
                       end.deliveredSoFar = sofar;
                       self->ReportBrowse(ticket, callback, end);
                   });
    }
    void ReportBrowse(uint64_t ticket, const BrowseCallback& callback, const BrowseEvent& event)
    {
        std::lock_guard<std::recursive_mutex> hold(m_reportLock);
        if (!IsCancelled(ticket) && callback)
            callback(event);
    }

    uint64_t Create(const std::string& parentId, const std::string& title, const std::string& upnpClass,
                    const std::string& path, const std::string& mimeType, OperationCallback callback)
    {
        const uint64_t ticket = NewTicket();
        auto self = shared_from_this();
        m_loop->Post([self, ticket, parentId, title, upnpClass, path, mimeType, callback] {
            GUPnPDIDLLiteWriter* writer = gupnp_didl_lite_writer_new(nullptr);
            GUPnPDIDLLiteObject* object = path.empty()
                                              ? GUPNP_DIDL_LITE_OBJECT(gupnp_didl_lite_writer_add_container(writer))
                                              : GUPNP_DIDL_LITE_OBJECT(gupnp_didl_lite_writer_add_item(writer));
            gupnp_didl_lite_object_set_id(object, "");
            gupnp_didl_lite_object_set_parent_id(object, parentId.c_str());
            gupnp_didl_lite_object_set_title(object, title.c_str());
            gupnp_didl_lite_object_set_upnp_class(object, upnpClass.c_str());
            gupnp_didl_lite_object_set_restricted(object, FALSE);
            if (!path.empty()) {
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
            char* elements = gupnp_didl_lite_writer_get_string(writer);
            GUPnPServiceProxyAction* action = gupnp_service_proxy_action_new(
                "CreateObject", "ContainerID", G_TYPE_STRING, parentId.c_str(), "Elements", G_TYPE_STRING, elements,
                nullptr);
            g_free(elements);
            g_object_unref(writer);
            self->CallAction(ticket, action,
                             [self, ticket, path, callback](GUPnPServiceProxyAction* done, GError* error) {
                                 char* id = nullptr;
                                 char* didl = nullptr;
                                 GError* failure = nullptr;
                                 if (!error)
                                     gupnp_service_proxy_action_get_result(done, &failure, "ObjectID", G_TYPE_STRING,
                                                                           &id, "Result", G_TYPE_STRING, &didl,
                                                                           nullptr);
                                 const int status = StatusOf(error ? error : failure);
                                 g_clear_error(&failure);
                                 const std::string newId = Take(id);
                                 std::vector<Object> made = ParseDidl(didl);
                                 g_free(didl);
                                 if (status != kOpDone || path.empty()) {
                                     self->Report(ticket, callback, status, newId);
                                     return;
                                 }
                                 std::string importUri;
                                 if (!made.empty() && !made.front().resources.empty())
                                     importUri = made.front().resources.front().importUri;
                                 if (importUri.empty()) {
                                     self->Report(ticket, callback, kOpFailed, newId);
                                     return;
                                 }
                                 self->StartPost(ticket, importUri, path, newId, callback);
                             },
                             // The item of an upload is given as long as the
                             // transfer's stall, which its caller waits for.
                             path.empty() ? 0 : kUploadStallSeconds);
        });
        return ticket;
    }
    void StartPost(uint64_t ticket, const std::string& importUri, const std::string& path, const std::string& newId,
                   const OperationCallback& callback)
    {
        auto self = shared_from_this();
        std::lock_guard<std::mutex> hold(m_lock);
        auto cancelled = std::make_shared<std::atomic<bool>>(m_cancelled.count(ticket) != 0);
        m_posts[ticket] = cancelled;
        m_uploads.emplace_back([self, ticket, importUri, path, newId, callback, cancelled] {
            auto report = [self, ticket, callback](int status, const std::string& id) {
                self->Report(ticket, callback, status, id);
            };
            const int status = PostFile(importUri, path, report, cancelled.get());
            {
                std::lock_guard<std::mutex> posted(self->m_lock);
                self->m_posts.erase(ticket);
            }
            self->Report(ticket, callback, status, newId);
        });
    }

    std::shared_ptr<LoopThread> m_loop;
    const ServerRecord m_record;
    GUPnPServiceProxy* m_proxy;
    std::mutex m_lock;
    // Held while a report runs, so that Cancel waits for it; recursive
    // because a report may cancel.
    std::recursive_mutex m_reportLock;
    uint64_t m_nextTicket { 0 };
    std::map<uint64_t, bool> m_cancelled;
    // The cancel flags of the posts under way, by ticket.
    std::map<uint64_t, std::shared_ptr<std::atomic<bool>>> m_posts;
    // The requests under way, by ticket (each owned by its request).
    std::map<uint64_t, GCancellable*> m_requests;
    std::vector<std::thread> m_uploads;
};

// --- discovery ---------------------------------------------------------------------

class DiscoveryImpl : public Discovery {
public:
    ~DiscoveryImpl() override { Stop(); }

    bool Start(const char* interfaceName) override
    {
        Stop();
        std::lock_guard<std::mutex> hold(m_startLock);
        m_loop = std::make_shared<LoopThread>();
        const std::string name = interfaceName ? interfaceName : "";
        return m_loop->Call<bool>([this, name] { return StartOnLoop(name); });
    }

    void Stop() override
    {
        std::lock_guard<std::mutex> hold(m_startLock);
        if (!m_loop)
            return;
        m_loop->Call<bool>([this] {
            for (GUPnPControlPoint* point : m_points) {
                g_signal_handlers_disconnect_by_data(point, this);
                gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(point), FALSE);
                g_object_unref(point);
            }
            m_points.clear();
            for (auto& entry : m_proxies)
                g_object_unref(entry.second);
            m_proxies.clear();
            if (m_manager) {
                g_signal_handlers_disconnect_by_data(m_manager, this);
                g_object_unref(m_manager);
                m_manager = nullptr;
            }
            for (GUPnPContext* context : m_contexts)
                g_object_unref(context);
            m_contexts.clear();
            return true;
        });
        m_loop.reset();
        std::lock_guard<std::mutex> records(m_lock);
        m_records.clear();
    }

    void SetServerCallback(std::function<void(int, const std::string&)> callback) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_callback = std::move(callback);
    }

    std::vector<ServerRecord> Servers() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<ServerRecord> list;
        for (auto& entry : m_records)
            list.push_back(entry.second);
        return list;
    }

    bool Connect(const std::string& udn, std::function<void(int, std::shared_ptr<Server>)> callback) override
    {
        std::lock_guard<std::mutex> hold(m_startLock);
        if (!m_loop)
            return false;
        std::shared_ptr<LoopThread> loop = m_loop;
        loop->Post([this, loop, udn, callback] {
            auto found = m_proxies.find(udn);
            if (found == m_proxies.end()) {
                callback(2, nullptr);
                return;
            }
            GUPnPServiceInfo* service =
                gupnp_device_info_get_service(GUPNP_DEVICE_INFO(found->second), kContentDirectoryType);
            if (!service) {
                callback(0, nullptr);
                return;
            }
            ServerRecord record;
            {
                std::lock_guard<std::mutex> records(m_lock);
                record = m_records[udn];
            }
            callback(0, std::make_shared<ServerImpl>(loop, record, GUPNP_SERVICE_PROXY(service)));
        });
        return true;
    }

private:
    bool StartOnLoop(const std::string& name)
    {
        if (name.empty()) {
            m_manager = gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0);
            if (!m_manager)
                return false;
            g_signal_connect(m_manager, "context-available",
                             G_CALLBACK(+[](GUPnPContextManager* manager, GUPnPContext* context, gpointer data) {
                                 auto* self = static_cast<DiscoveryImpl*>(data);
                                 GUPnPControlPoint* point = self->Watch(context);
                                 gupnp_context_manager_manage_control_point(manager, point);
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

    GUPnPControlPoint* Watch(GUPnPContext* context)
    {
        GUPnPControlPoint* point = gupnp_control_point_new(context, kMediaServerType);
        g_signal_connect(point, "device-proxy-available",
                         G_CALLBACK(+[](GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer data) {
                             static_cast<DiscoveryImpl*>(data)->OnAvailable(proxy);
                         }),
                         this);
        g_signal_connect(point, "device-proxy-unavailable",
                         G_CALLBACK(+[](GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer data) {
                             static_cast<DiscoveryImpl*>(data)->OnUnavailable(proxy);
                         }),
                         this);
        gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(point), TRUE);
        m_points.push_back(point);
        return point;
    }

    void OnAvailable(GUPnPDeviceProxy* proxy)
    {
        GUPnPDeviceInfo* info = GUPNP_DEVICE_INFO(proxy);
        const char* udn = gupnp_device_info_get_udn(info);
        if (!udn || m_proxies.count(udn))
            return;
        ServerRecord record;
        record.udn = udn;
        record.friendlyName = Take(gupnp_device_info_get_friendly_name(info));
        const char* location = gupnp_device_info_get_location(info);
        record.location = location ? location : "";
        m_proxies[udn] = GUPNP_DEVICE_PROXY(g_object_ref(proxy));
        std::function<void(int, const std::string&)> callback;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_records[record.udn] = record;
            callback = m_callback;
        }
        if (callback)
            callback(0, record.udn);
    }

    void OnUnavailable(GUPnPDeviceProxy* proxy)
    {
        const char* udn = gupnp_device_info_get_udn(GUPNP_DEVICE_INFO(proxy));
        if (!udn)
            return;
        auto found = m_proxies.find(udn);
        if (found == m_proxies.end())
            return;
        const std::string name = udn;
        g_object_unref(found->second);
        m_proxies.erase(found);
        std::function<void(int, const std::string&)> callback;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_records.erase(name);
            callback = m_callback;
        }
        if (callback)
            callback(2, name);
    }

    std::mutex m_startLock;
    std::shared_ptr<LoopThread> m_loop;
    // The loop's thread alone.
    GUPnPContextManager* m_manager { nullptr };
    std::vector<GUPnPContext*> m_contexts;
    std::vector<GUPnPControlPoint*> m_points;
    std::map<std::string, GUPnPDeviceProxy*> m_proxies;
    // Any thread.
    std::mutex m_lock;
    std::map<std::string, ServerRecord> m_records;
    std::function<void(int, const std::string&)> m_callback;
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

std::string UrlHost(const std::string& url)
{
    CURLU* handle = curl_url();
    std::string host;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* part = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0) &&
            curl_url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK)
            host = part;
        curl_free(scheme);
        curl_free(part);
    }
    curl_url_cleanup(handle);
    return host;
}

namespace {

struct Sink {
    int fd { -1 };
    int64_t written { 0 };
    int64_t limit { 0 };
    bool tooLarge { false };
};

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
        if (n <= 0)
            return 0;
        done += static_cast<size_t>(n);
    }
    sink->written += static_cast<int64_t>(bytes);
    return bytes;
}

} // namespace

bool DownloadResource(const std::string& url, const std::string& host, const std::string& path, int64_t maxBytes,
                      int timeoutSeconds)
{
    const std::string urlHost = UrlHost(url);
    if (urlHost.empty() || strcasecmp(urlHost.c_str(), host.c_str()) != 0 || path.empty())
        return false;
    std::string temporary = path + ".partXXXXXX";
    Sink sink;
    sink.fd = mkstemp(temporary.data());
    if (sink.fd < 0)
        return false;
    sink.limit = maxBytes;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    const bool ok = code == CURLE_OK && !sink.tooLarge && fsync(sink.fd) == 0;
    close(sink.fd);
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace lum::media
