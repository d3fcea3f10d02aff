// Browsing a media server: a minidlna folder of 2,000 photos (640 x 480
// JPEGs), served on the loopback interface of a network namespace of the
// benchmark's own. Measures, from the browse request: all 2,000 items listed
// (WM_MEDIA_SEARCH_DONE with every photo node made), and the first screen of
// thumbnails (40 cells: each photo downloaded into the cache and its
// thumbnail made by the render worker). Each round starts cold: a fresh
// manager, empty cache folders. Targets: listing under 1 s, first screen
// under 2 s. Figures: see online/README.md.
#include "online/MediaNodes.h"
#include "online/VespraManager.h"
#include "online/WrapCoreForMediaServerPhoto.h"
#include "online/tests/OnlineTestSupport.h"

#include "env/PrivateMessages.h"
#include "render/DataCacheManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// This is also the test of a complete listing: a round that finds fewer items is run again and not
// counted.
constexpr int kPhotos = 2000;
constexpr int kScreen = 40;

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Searches only the direct children the node holds now, by exact title, so the caller must have
// listed the node first. Gives null when no title matches.
MediaContainerNode* Child(MediaContainerNode* node, const char* title)
{
    std::vector<MediaContainerNode*> children;
    node->GetChildContainers(&children);
    for (MediaContainerNode* child : children) {
        if (std::string(title) == child->GetTitle())
            return child;
    }
    return nullptr;
}

// Turns the asynchronous Browse into a blocking call. A node already browsed returns at once.
// After a message that leaves this node unbrowsed the wait goes on, unless its wParam is 0, which
// counts as failure, as does 60 s without a message.
bool List(onlinetest::Inbox& inbox, MediaContainerNode* node)
{
    if (node->IsBrowsed())
        return true;
    node->Browse(nullptr);
    MSG msg;
    while (inbox.Next(WM_MEDIA_SEARCH_DONE, &msg, 60000)) {
        if (node->IsBrowsed())
            return true;
        if (msg.wParam == 0)
            return false;
    }
    return false;
}

// Polls up to 600 times with waits of at most 100 ms, so it gives up with null after about a
// minute.
MediaServerNode* WaitForServer(onlinetest::Inbox& inbox, VespraManager* manager)
{
    manager->GetServers(false);
    for (int wait = 0; wait < 600; ++wait) {
        {
            const auto* servers = manager->GetServers(false);
            // The lock covers only the look at the list; the inner block ends it before the wait
            // below.
            lum::MutexLock hold(manager->GetLock());
            // Returns on the first pass, so it takes the first server, or falls through when the
            // list is empty.
            for (auto& node : *servers)
                return node.get();
        }
        // The result is not needed: the list is read again after a notice and after a timeout
        // alike.
        inbox.Next(WM_MEDIA_SERVERS_CHANGED, nullptr, 100);
    }
    return nullptr;
}

} // namespace

int main()
{
    // Done before the server process starts, so that both use the same loopback interface. An
    // empty string means success.
    const std::string why = onlinetest::EnterPrivateNetwork();
    if (!why.empty()) {
        printf("media_browse_bench: cannot run: %s\n", why.c_str());
        return 1;
    }
    TempDir dir("mediabench");
    const std::string media = dir / "media";
    mkdir(media.c_str(), 0700);
    printf("making %d photos...\n", kPhotos);
    for (int i = 0; i < kPhotos; ++i) {
        char name[32];
        // The zero padding makes the order of the names as text the order of their numbers.
        snprintf(name, sizeof name, "/IMG_%04d.jpg", i);
        onlinetest::WriteJpeg(media + name, 640, 480);
    }
    onlinetest::MediaServerProcess server;
    const std::string started = server.Start("minidlna", dir / "state", media, "BenchNAS", 8210);
    if (!started.empty()) {
        printf("media_browse_bench: cannot run: %s\n", started.c_str());
        return 1;
    }
    onlinetest::Inbox inbox;
    VespraManager::UseInterface("lo");
    std::vector<double> lists, screens;
    for (int round = 0; round < 6; ++round) {
        VespraManager* manager = VespraManager::Instance();
        manager->AddNotifyWindow(inbox.Window());
        MediaServerNode* nas = WaitForServer(inbox, manager);
        MediaContainerNode* all = nullptr;
        // Each level has to be listed before Child can find the next one in it. This walk is not
        // timed.
        if (nas && List(inbox, nas)) {
            if (MediaContainerNode* pictures = Child(nas, "Pictures"); pictures && List(inbox, pictures))
                all = Child(pictures, "All Pictures");
        }
        if (!all) {
            printf("media_browse_bench: no photo folder on the server\n");
            return 1;
        }
        // Both figures count from here, so the first screen's time includes the listing and the
        // sort.
        const Clock::time_point start = Clock::now();
        if (!List(inbox, all)) {
            printf("media_browse_bench: the listing failed\n");
            return 1;
        }
        std::vector<MediaItemNode*> items;
        all->GetItems(&items);
        const double listed = Ms(start);
        if (static_cast<int>(items.size()) < kPhotos) {
            // The server is still scanning its folder: wait, and do not count.
            printf("round %d: %zu items listed, the server is still scanning\n", round, items.size());
            manager->RemoveNotifyWindow(inbox.Window());
            VespraManager::DestroyInstance();
            Sleep(2000);
            // Cancels the loop's increment, so the same round is tried again: round 0 becomes -1,
            // then 0.
            --round;
            continue;
        }
        // Sorting by title picks the same 40 photos in each round, whatever order the server lists
        // them in.
        std::sort(items.begin(), items.end(), [](MediaItemNode* a, MediaItemNode* b) {
            return strcmp(a->GetTitle(), b->GetTitle()) < 0;
        });
        DataCacheManager* cache = GetDataCacheManager();
        std::vector<WrapCoreRef> shown;
        for (int i = 0; i < kScreen; ++i) {
            MediaItemNode* node = items[static_cast<size_t>(i)];
            WrapCoreRef item(new WrapCoreForMediaServerPhoto(node->GetURI(), node->GetCachePath(), inbox.Window(),
                                                             cache, node->GetResourceURL(),
                                                             node->GetDownloadChunkSize(), node->GetServerName()));
            cache->AddItem(item.Get(), inbox.Window());
            cache->QueueThumbnail(item->GetId());
            // Keeps a reference to each item until the thumbnails have been waited for.
            shown.push_back(item);
        }
        int ready = 0;
        MSG msg;
        // Counts messages without looking at which item they name. A wait of 30 s with none ends
        // the loop, and the printed line then shows fewer than 40.
        while (ready < kScreen && inbox.Next(WM_THUMBNAIL_READY, &msg, 30000))
            ++ready;
        const double screen = Ms(start);
        if (round > 0) { // the first round warms the server's own caches
            lists.push_back(listed);
            screens.push_back(screen);
        }
        printf("round %d: %zu items listed in %.1f ms; %d of %d thumbnails in %.1f ms\n", round, items.size(), listed,
               ready, kScreen, screen);
        shown.clear();
        manager->RemoveNotifyWindow(inbox.Window());
        VespraManager::DestroyInstance();
    }
    // Six rounds less the first leave five values, so index 5 / 2 = 2 is the middle one once
    // sorted.
    std::sort(lists.begin(), lists.end());
    std::sort(screens.begin(), screens.end());
    printf("median of %zu rounds: listing %.1f ms (target < 1000), first screen %.1f ms (target < 2000)\n",
           lists.size(), lists[lists.size() / 2], screens[screens.size() / 2]);
    // The rounds share one cache manager, so it is destroyed only after the last of them.
    DestroyDataCacheManager();
    server.Stop();
    return 0;
}
