// A stand-in of the tests' own for the online service's in-process COM
// client and its settings object: registered with the platform's COM layer
// for the client's classes, answering each request from a script and
// reporting its end as events from a thread of its own, in order.
#pragma once

#include "online/GlimmerpostComClient.h"

#include "env/Mutex.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace comtest {

// Keeps the low byte of each 16-bit unit and stops at the first zero, so only plain ASCII comes
// through unchanged: U+0141 would become "A". A null string gives an empty one.
inline std::string Narrow(BSTR text)
{
    std::string out;
    for (const OLECHAR* c = text; c && *c; ++c)
        out += static_cast<char>(*c);
    return out;
}

// Widens byte by byte, without decoding UTF-8, so it too is meant for ASCII. The caller owns the
// new string and frees it with SysFreeString.
inline BSTR Wide(const std::string& text)
{
    std::u16string wide(text.begin(), text.end());
    return SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
}

// Reference counting shared by the stand-in's objects.
template <class I>
class Counted : public I {
public:
    // Virtual because Release deletes through this base, and the derived object's own members must
    // be destroyed as well.
    virtual ~Counted() = default;
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local, since the member is gone once the object has deleted
        // itself.
        const ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }

protected:
    // The QueryInterface shared by the derived classes: each knows IUnknown and one interface of
    // its own. Success adds a reference that the caller must release; failure sets the pointer to
    // null.
    HRESULT Answer(REFIID asked, REFIID own, void** object)
    {
        if (asked == IID_IUnknown || asked == own) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Starts at one, the reference of whoever made the object. A new object can therefore be
    // handed over without an AddRef.
    std::atomic<ULONG> m_references { 1 };
};

class Item final : public Counted<IGlimmerpostItem> {
public:
    explicit Item(std::map<std::string, std::string> properties) : m_properties(std::move(properties)) { }
    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IGlimmerpostItem, object); }
    // An unknown name fails and leaves `value` untouched. A found one is returned as a new string
    // that the caller frees.
    HRESULT GetProperty(BSTR name, BSTR* value) override
    {
        const auto found = m_properties.find(Narrow(name));
        if (found == m_properties.end())
            return E_INVALIDARG;
        *value = Wide(found->second);
        return S_OK;
    }

private:
    std::map<std::string, std::string> m_properties;
};

// An object that is not an album or photo (skipped by the layer).
class Stranger final : public Counted<IUnknown> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IUnknown, object); }
};

// Takes over one reference to each object it is given and releases them when it is destroyed, so
// the makers of the list must not release them too.
class Items final : public Counted<IEnumUnknown> {
public:
    explicit Items(std::vector<IUnknown*> items) : m_items(std::move(items)) { }
    ~Items() override
    {
        for (IUnknown* item : m_items)
            item->Release();
    }
    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IEnumUnknown, object); }
    // Each object handed out gets a reference for the caller. S_FALSE means fewer than asked: with
    // three items and a count of two, the first call gives two and S_OK, the second gives one and
    // S_FALSE.
    HRESULT Next(ULONG count, IUnknown** out, ULONG* fetched) override
    {
        ULONG done = 0;
        while (done < count && m_next < m_items.size()) {
            out[done] = m_items[m_next++];
            out[done++]->AddRef();
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        // Stops at the end of the list, so a later Next finds nothing rather than reading past it.
        m_next = std::min(m_items.size(), m_next + count);
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown**) override { return E_NOTIMPL; }

private:
    std::vector<IUnknown*> m_items;
    size_t m_next { 0 };
};

// One report for the sink, or, with a negative code, a change of status in which `number` is the
// state and `kind` the detail. The defaults let `{ 7 }` stand for a bare code.
struct Event {
    int code;
    int number { 0 };
    int kind { 0 };
    std::string text {};
};

// The test's handle on the stand-in. While it lives, its classes are
// registered; each client made shares its state.
class FakeComClient {
public:
    using Properties = std::map<std::string, std::string>;
    // A request's answer: its result, and the events that follow it.
    using Script = std::function<HRESULT(FakeComClient& client, const std::vector<std::string>& arguments)>;

    FakeComClient() { SetRegistered(true); }
    ~FakeComClient()
    {
        // The order matters: first no new client can be made, then the event threads finish, and
        // only then is the sink released. The join comes before the lock is taken, because those
        // threads need the lock themselves.
        SetRegistered(false);
        JoinEvents();
        lum::MutexLock hold(m_lock);
        if (m_sink)
            m_sink->Release();
        m_sink = nullptr;
    }
    FakeComClient(const FakeComClient&) = delete;
    FakeComClient& operator=(const FakeComClient&) = delete;

    // Registers the classes, or takes them away (an installation without
    // the client).
    void SetRegistered(bool registered)
    {
        // A cookie of zero means not registered, so asking twice for the same state does nothing.
        if (registered && !m_clientCookie) {
            CoRegisterClassObject(CLSID_GlimmerpostClient, &m_clientFactory, CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &m_clientCookie);
            CoRegisterClassObject(CLSID_GlimmerpostSettings, &m_settingsFactory, CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &m_settingsCookie);
        } else if (!registered && m_clientCookie) {
            CoRevokeClassObject(m_clientCookie);
            CoRevokeClassObject(m_settingsCookie);
            m_clientCookie = m_settingsCookie = 0;
        }
    }

    // Reports the events in order from a thread of the stand-in's, each
    // after `gap`.
    void Fire(std::vector<Event> events, std::chrono::milliseconds gap = std::chrono::milliseconds(5))
    {
        lum::MutexLock hold(m_lock);
        // Each call gets its own thread, so the order holds within one list of events but not
        // between two lists fired close together.
        m_threads.emplace_back([this, events = std::move(events), gap] {
            for (const Event& event : events) {
                std::this_thread::sleep_for(gap);
                if (event.code < 0) { // a change of status
                    // Takes effect in its place in the list, so the sink's next event already
                    // finds the new status.
                    SetStatus(event.number, event.kind);
                    continue;
                }
                IGlimmerpostEvents* sink = nullptr;
                {
                    // The sink is picked up anew for each event, with a reference of its own, and
                    // called after the lock is released. It can then ask the client for its status
                    // during the event, and a StopEvents meanwhile cannot destroy it.
                    lum::MutexLock reading(m_lock);
                    sink = m_sink;
                    if (sink)
                        sink->AddRef();
                }
                // Without a sink the event is lost, but the rest of the list goes on, including
                // its status changes.
                if (!sink)
                    continue;
                BSTR text = Wide(event.text);
                sink->OnEvent(event.code, event.number, event.kind, text);
                // The text lives only for the length of the call; a sink that needs it later has
                // to copy it.
                SysFreeString(text);
                sink->Release();
            }
        });
    }
    // A status change among the events.
    static Event Status(int state, int detail = 0) { return { -1, state, detail, {} }; }
    // Waits until no event thread is left. The threads are swapped out under the lock and joined
    // without it, since they take it too. The loop goes round again because an event may lead to a
    // request that fires more.
    void JoinEvents()
    {
        for (;;) {
            std::vector<std::thread> threads;
            {
                lum::MutexLock hold(m_lock);
                threads.swap(m_threads);
            }
            if (threads.empty())
                return;
            for (auto& t : threads)
                t.join();
        }
    }

    // Replaces the default answer to the named method, and any earlier script for it. The name is
    // the one passed to Call, such as "Download".
    void SetScript(const std::string& method, Script script)
    {
        lum::MutexLock hold(m_lock);
        m_scripts[method] = std::move(script);
    }
    void SetStatus(int state, int detail)
    {
        lum::MutexLock hold(m_lock);
        m_state = state;
        m_detail = detail;
    }
    // While set, every status question fails, whatever state is stored.
    void SetStatusFails(bool fails)
    {
        lum::MutexLock hold(m_lock);
        m_statusFails = fails;
    }
    // Called on the caller's thread at every status question.
    void OnStatus(std::function<void()> hook)
    {
        lum::MutexLock hold(m_lock);
        m_statusHook = std::move(hook);
    }
    // Pairs of id and name. They are read when the enumerator is made, so a list already handed
    // out does not change.
    void SetAlbums(std::vector<std::pair<std::string, std::string>> albums)
    {
        lum::MutexLock hold(m_lock);
        m_albums = std::move(albums);
    }
    void SetPhotos(const std::string& album, std::vector<Properties> photos)
    {
        lum::MutexLock hold(m_lock);
        m_photos[album] = std::move(photos);
    }
    void SetServerURL(const std::string& url)
    {
        lum::MutexLock hold(m_lock);
        m_url = url;
    }
    // Every call, as "method arg1 arg2 ...".
    std::vector<std::string> Calls()
    {
        lum::MutexLock hold(m_lock);
        return m_calls;
    }
    void ClearCalls()
    {
        lum::MutexLock hold(m_lock);
        m_calls.clear();
    }
    // True from an Advise until StopEvents.
    bool HasSink()
    {
        lum::MutexLock hold(m_lock);
        return m_sink != nullptr;
    }

    // The default answers.
    HRESULT Default(const std::string& method, const std::vector<std::string>& arguments)
    {
        if (method == "Login") {
            // The state is 1 before Login even returns. With the default gap the rest follows from
            // the thread: event 1 after about 5 ms, state 2 after 10 and event 7 after 15, so
            // whoever gets event 7 already reads state 2.
            SetStatus(1, 0);
            Fire({ { 1 }, Status(2), { 7 } });
        } else if (method == "Logout") {
            SetStatus(0, 0);
        } else if (method == "RequestAlbumList" || method == "RequestPhotoList" || method == "CreateAlbum") {
            // Only the events are sent here; the lists themselves are fetched through the
            // enumerators.
            Fire({ { 0 }, { 7 } });
        } else if (method == "Download") {
            // The two 12 events carry 40 and 60, which add up to the 100 of event 11. The last
            // event returns the first argument, the photo's id.
            Fire({ { 11, 100, 6 }, { 12, 40, 6 }, { 12, 60, 6 }, { 13, 0, 6, arguments[0] } });
        } else if (method == "Upload") {
            // Built like the download: 50 and 150 make up the 200. The last event returns the
            // second argument, which is the local path, not the album.
            Fire({ { 11, 200, 7 }, { 12, 50, 7 }, { 12, 150, 7 }, { 13, 0, 7, arguments[1] } });
        }
        // Methods not named above, such as Abort or Advise, simply succeed without events.
        return S_OK;
    }

private:
    // Every scripted or default answer comes through here: the call is noted first, then answered.
    // A script takes the place of the default entirely, but may call Default itself.
    HRESULT Call(const std::string& method, std::vector<std::string> arguments)
    {
        Script script;
        {
            // The script is copied under the lock and run after it is released, because scripts
            // and defaults call Fire and SetStatus, which take the same lock.
            lum::MutexLock hold(m_lock);
            std::string line = method;
            for (const std::string& a : arguments)
                line += " " + a;
            m_calls.push_back(line);
            const auto found = m_scripts.find(method);
            if (found != m_scripts.end())
                script = found->second;
        }
        return script ? script(*this, arguments) : Default(method, arguments);
    }

    // Holds no state of its own: all clients share the owner's sink, status and lists. The owner
    // must outlive them.
    class Client final : public Counted<IGlimmerpostClient> {
    public:
        explicit Client(FakeComClient& owner) : m_owner(owner) { }
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            return Answer(iid, IID_IGlimmerpostClient, object);
        }
        HRESULT Login(BSTR url, BSTR member, BSTR password, BSTR client, BSTR version) override
        {
            return m_owner.Call("Login", { Narrow(url), Narrow(member), Narrow(password), Narrow(client),
                                           Narrow(version) });
        }
        HRESULT Logout() override { return m_owner.Call("Logout", {}); }
        HRESULT RequestAlbumList() override { return m_owner.Call("RequestAlbumList", {}); }
        HRESULT GetAlbumEnumerator(IEnumUnknown** albums) override
        {
            // Noted like any other call, but its result is not used, so a script cannot make the
            // enumeration fail. It must come before the lock below, which Call takes as well.
            m_owner.Call("GetAlbumEnumerator", {});
            // An object that is no album always comes first, so each listing also checks that the
            // reader skips it.
            std::vector<IUnknown*> items { new Stranger };
            lum::MutexLock hold(m_owner.m_lock);
            for (const auto& [id, name] : m_owner.m_albums)
                items.push_back(new Item({ { "ID", id }, { "NAME", name }, { "ALLOWED_FORMATS", "jpg" }, { "URL", "u" } }));
            *albums = new Items(std::move(items));
            return S_OK;
        }
        HRESULT RequestPhotoList(BSTR album) override { return m_owner.Call("RequestPhotoList", { Narrow(album) }); }
        HRESULT GetPhotoEnumerator(BSTR album, IEnumUnknown** photos) override
        {
            m_owner.Call("GetPhotoEnumerator", { Narrow(album) });
            std::vector<IUnknown*> items;
            lum::MutexLock hold(m_owner.m_lock);
            // An album without photos set gets an empty entry here, so it lists nothing instead of
            // failing.
            for (const Properties& photo : m_owner.m_photos[Narrow(album)])
                items.push_back(new Item(photo));
            *photos = new Items(std::move(items));
            return S_OK;
        }
        HRESULT Upload(BSTR album, BSTR path, BSTR title, LONG reserved) override
        {
            // Default and the scripts rely on this order: album, path, title, then the number as
            // text.
            return m_owner.Call("Upload", { Narrow(album), Narrow(path), Narrow(title), std::to_string(reserved) });
        }
        HRESULT Download(BSTR photo, LONG kind, BSTR path) override
        {
            return m_owner.Call("Download", { Narrow(photo), std::to_string(kind), Narrow(path) });
        }
        HRESULT Abort() override { return m_owner.Call("Abort", {}); }
        HRESULT GetStatus(LONG* state, LONG* detail) override
        {
            // The hook runs before the status is read and without the lock, so it may call
            // SetStatus and this same question returns the new values.
            std::function<void()> hook;
            {
                lum::MutexLock hold(m_owner.m_lock);
                hook = m_owner.m_statusHook;
            }
            if (hook)
                hook();
            lum::MutexLock hold(m_owner.m_lock);
            // On failure neither output is written.
            if (m_owner.m_statusFails)
                return E_FAIL;
            *state = m_owner.m_state;
            *detail = m_owner.m_detail;
            return S_OK;
        }
        HRESULT Advise(IGlimmerpostEvents* sink) override
        {
            if (!sink)
                return E_POINTER;
            // The new sink is referenced before the old one is released, so advising the same sink
            // twice cannot destroy it in between.
            sink->AddRef();
            {
                lum::MutexLock hold(m_owner.m_lock);
                if (m_owner.m_sink)
                    m_owner.m_sink->Release();
                m_owner.m_sink = sink;
            }
            return m_owner.Call("Advise", {});
        }
        // Later events find no sink. One already being delivered holds its own reference and may
        // still arrive after this returns.
        HRESULT StopEvents() override
        {
            {
                lum::MutexLock hold(m_owner.m_lock);
                if (m_owner.m_sink)
                    m_owner.m_sink->Release();
                m_owner.m_sink = nullptr;
            }
            return m_owner.Call("StopEvents", {});
        }
        HRESULT CreateAlbum(BSTR name, BSTR second) override
        {
            return m_owner.Call("CreateAlbum", { Narrow(name), Narrow(second) });
        }

    private:
        FakeComClient& m_owner;
    };

    // Reachable only by member id: names are not resolved and no type information is offered.
    class Settings final : public Counted<IDispatch> {
    public:
        explicit Settings(FakeComClient& owner) : m_owner(owner) { }
        HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IDispatch, object); }
        HRESULT GetTypeInfoCount(UINT* count) override
        {
            *count = 0;
            return S_OK;
        }
        HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
        HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
        {
            // Only the server address can be read, and only by a caller that gives room for the
            // result.
            if (member != kGlimmerpostSettingsServerURL || !result)
                return DISP_E_MEMBERNOTFOUND;
            lum::MutexLock hold(m_owner.m_lock);
            result->vt = VT_BSTR;
            // Read from the owner at each call, so SetServerURL also changes what existing
            // settings objects answer. The caller frees the string along with the variant.
            result->bstrVal = Wide(m_owner.m_url);
            return S_OK;
        }

    private:
        FakeComClient& m_owner;
    };

    // Makes one kind of object for the registered class.
    template <class Object, class Interface>
    class Factory final : public IClassFactory {
    public:
        explicit Factory(FakeComClient& owner) : m_owner(owner) { }
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            // No reference is counted here, since the factory's life does not depend on its count.
            if (iid == IID_IUnknown || iid == IID_IClassFactory) {
                *object = static_cast<IClassFactory*>(this);
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
        {
            if (outer)
                return CLASS_E_NOAGGREGATION;
            // The new object starts with one reference, QueryInterface makes it two and Release
            // leaves the caller's one. If the interface is refused, Release takes the count to
            // zero and the object is deleted.
            Interface* made = new Object(m_owner);
            const HRESULT result = made->QueryInterface(iid, object);
            made->Release();
            return result;
        }
        HRESULT LockServer(BOOL) override { return S_OK; }

    private:
        FakeComClient& m_owner;
    };

    lum::Mutex m_lock;
    std::map<std::string, Script> m_scripts GUARDED_BY(m_lock);
    int m_state GUARDED_BY(m_lock) { 0 };
    int m_detail GUARDED_BY(m_lock) { 0 };
    bool m_statusFails GUARDED_BY(m_lock) { false };
    std::function<void()> m_statusHook GUARDED_BY(m_lock);
    std::vector<std::pair<std::string, std::string>> m_albums GUARDED_BY(m_lock);
    std::map<std::string, std::vector<Properties>> m_photos GUARDED_BY(m_lock);
    std::string m_url GUARDED_BY(m_lock) { "https://albums.example/rpc" };
    std::vector<std::string> m_calls GUARDED_BY(m_lock);
    // Holds one reference, given up on a new Advise, on StopEvents or in the destructor.
    IGlimmerpostEvents* m_sink GUARDED_BY(m_lock) { nullptr };
    // Must be joined before it is destroyed, since destroying a running std::thread ends the
    // program.
    std::vector<std::thread> m_threads GUARDED_BY(m_lock);
    Factory<Client, IGlimmerpostClient> m_clientFactory { *this };
    Factory<Settings, IDispatch> m_settingsFactory { *this };
    // Zero while the classes are not registered. SetRegistered tests only this one, and the
    // settings cookie is set and cleared along with it.
    DWORD m_clientCookie { 0 };
    DWORD m_settingsCookie { 0 };
};

} // namespace comtest
