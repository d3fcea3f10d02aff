// The listener that carries other processes' requests to this process's
// windows: a request reaches its window however many peers stay silent, and
// only numbers that can be messages are carried.
#include "UserTestSupport.h"

#include "user/ProcessChannel.h"
#include "user/SharedWindowTable.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using namespace usertest;
using namespace lum::user;

namespace {

class ProcessChannelTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        m_window = CreateWindowEx(0, RecordingClass(), "Channel target", WS_OVERLAPPEDWINDOW, 10, 10, 100, 80, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(StartProcessChannel());
    }
    void TearDown() override
    {
        for (int fd : m_peers)
            close(fd);
        DestroyWindow(m_window);
        WindowSystemTest::TearDown();
    }

    // This process's own window, reached as another process reaches it.
    ForeignWindow Target() const
    {
        ForeignWindow target;
        target.handle = m_window;
        target.processId = static_cast<DWORD>(getpid());
        target.processStart = ProcessStartTime();
        return target;
    }

    // Connects `count` peers that never say anything; answers how many got in.
    int ConnectSilentPeers(int count)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = ChannelPath(static_cast<uint32_t>(getpid()), ProcessStartTime());
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int connected = 0;
        for (int i = 0; i < count; ++i) {
            // Non-blocking: a listener that falls behind fills its backlog, and
            // the test must not wait for it.
            int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                break;
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                ++connected;
                m_lastConnected = fd;
            }
            m_peers.push_back(fd);
        }
        return connected;
    }

    HWND m_window { nullptr };
    std::vector<int> m_peers;
    int m_lastConnected { -1 };
};

} // namespace

TEST_F(ProcessChannelTest, SilentPeersDoNotDelayARealRequestAndAreDroppedAfterTheirDeadline)
{
    const UINT hello = RegisterWindowMessage("LumChannelHello");
    ASSERT_GE(ConnectSilentPeers(100), 40);

    // Served one after another, each silent peer would cost its whole
    // deadline, and the request would time out long before its turn.
    LRESULT result = 0;
    ASSERT_TRUE(CallRemote(Target(), RemoteRequest::Post, hello, 7, 8, 2000, &result)) << GetLastError();
    PumpPending();
    const auto received = Received(m_window, { hello });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, 7u);
    EXPECT_EQ(received[0].lParam, 8);

    // A silent peer is hung up on once its deadline has passed.
    pollfd entry { m_lastConnected, POLLIN, 0 };
    ASSERT_EQ(poll(&entry, 1, 5000), 1) << "the silent peer was never let go";
    char byte = 0;
    EXPECT_EQ(recv(m_lastConnected, &byte, 1, MSG_DONTWAIT), 0);
}

TEST_F(ProcessChannelTest, NumbersAboveTheMessageRangeAreRefused)
{
    const UINT registered = RegisterWindowMessage("LumChannelRegistered");
    ASSERT_GE(registered, 0xC000u);
    EXPECT_TRUE(MessageMayCrossProcesses(registered));
    for (UINT tooLarge : { registered | 0x10000u, 0x10000u, 0xFFFFFFFFu }) {
        SCOPED_TRACE(tooLarge);
        EXPECT_FALSE(MessageMayCrossProcesses(tooLarge));
        SetLastError(0);
        EXPECT_FALSE(CallRemote(Target(), RemoteRequest::Post, tooLarge, 1, 2, 2000, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_TRUE(CallRemote(Target(), RemoteRequest::Post, registered, 1, 2, 2000, nullptr));
    PumpPending();
    EXPECT_TRUE(Received(m_window, { registered | 0x10000u, 0x10000u, 0xFFFFFFFFu }).empty());
    EXPECT_EQ(Received(m_window, { registered }).size(), 1u);
}
