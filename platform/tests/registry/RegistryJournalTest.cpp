// The journal of recent changes beside a hive file: what a reader makes of a
// journal that a killed writer, a power loss, damage or a person's edit of the
// hive file left; a writer killed at any moment; a full disk.
#include "RegistryTestSupport.h"

#include "registry/HiveJournal.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace {

const char* const kJournalKey = "Software\\Journal";

std::filesystem::path JournalOf(const std::filesystem::path& hive) { return hive.string() + ".journal"; }

// A value whose bytes tell its number, so that a value read back is checked whole.
std::vector<BYTE> Payload(uint32_t number, size_t size)
{
    std::vector<BYTE> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<BYTE>((number * 31 + i) & 0xFF);
    std::memcpy(data.data(), &number, 4);
    return data;
}

bool HasPayload(const char* keyPath, uint32_t number, size_t size)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> data(size + 1);
    DWORD length = static_cast<DWORD>(data.size());
    const std::string name = "V" + std::to_string(number);
    const LONG status = RegQueryValueEx(key, name.c_str(), nullptr, nullptr, data.data(), &length);
    RegCloseKey(key);
    data.resize(length);
    return status == ERROR_SUCCESS && data == Payload(number, size);
}

// Puts this process in a mount namespace of its own with a small tmpfs at
// `folder`; false (with the reason on stderr) where the system allows none.
bool MountSmallDisk(const std::filesystem::path& folder, const char* size)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        std::fprintf(stderr, "no mount namespace: %s\n", std::strerror(errno));
        return false;
    }
    if (uid != 0) {
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
    }
    std::filesystem::create_directories(folder);
    const std::string options = std::string("size=") + size + ",mode=0700";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        std::fprintf(stderr, "no tmpfs: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

constexpr int kCannotRun = 2;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space this process has mapped, in bytes (0 when unknown).
rlim_t MappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return static_cast<rlim_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
    return 0;
}

void PutU32(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// A record whose hash is right but whose count of key names is far more than
// its bytes could hold: damage that a reader must see before it makes room
// for the names.
std::string RecordClaimingNames(size_t payloadSize)
{
    std::string payload;
    payload += '\x01'; // set a value
    PutU32(payload, 0);
    PutU32(payload, static_cast<uint32_t>(payloadSize - 9));
    payload.resize(payloadSize, 'x');
    std::string record;
    PutU32(record, static_cast<uint32_t>(payload.size()));
    const uint64_t hash = lum::registry::HashBytes(payload);
    record.append(reinterpret_cast<const char*>(&hash), 8);
    return record + payload;
}

} // namespace

TEST_F(RegistryTest, JournalLeftoversAreReadAsFarAsTheyAreSoundAndDamageIsSetAside)
{
    // Three changes after the hive file was written: three records of one size.
    HKEY key = CreateUserKey(kJournalKey);
    for (const char* name : { "A", "B", "C" })
        ASSERT_TRUE(SetDword(key, name, 1));
    RegCloseKey(key);
    const std::string journal = ReadFile(JournalOf(UserHive()));
    ASSERT_EQ((journal.size() - 32) % 3, 0u);
    const size_t record = (journal.size() - 32) / 3;

    struct Case {
        const char* name;
        std::string (*damage)(std::string bytes, size_t record);
        bool editHiveFile; // a person changed the hive file after the journal began
        const char* sound; // the values a reader finds
        bool setAside;     // the next writer moves the journal aside and says so
    };
    const Case cases[] = {
        { "a record cut short by a killed writer",
          [](std::string bytes, size_t r) { return bytes + bytes.substr(32, r / 2); }, false, "ABC", false },
        { "zeros that a power loss left", [](std::string bytes, size_t) { return bytes + std::string(64, '\0'); },
          false, "ABC", false },
        { "a damaged record",
          [](std::string bytes, size_t r) {
              bytes[32 + r + r / 2] ^= 0x55;
              return bytes;
          },
          false, "A", true },
        { "a damaged header",
          [](std::string bytes, size_t) {
              bytes[2] ^= 0x55;
              return bytes;
          },
          false, "", true },
        { "the journal of an older hive file", [](std::string bytes, size_t) { return bytes; }, true, "", false },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(m_root);
        const std::filesystem::path hive = UseCopyOfFiles("case-" + std::to_string(++n));
        WriteFile(JournalOf(hive), c.damage(journal, record));
        if (c.editHiveFile)
            WriteFile(hive, ReadFile(hive) + "\n");

        for (const char* name : { "A", "B", "C" })
            EXPECT_EQ(GetDword(kJournalKey, name), std::strchr(c.sound, name[0]) ? 1 : -1) << name;

        key = CreateUserKey(kJournalKey);
        ASSERT_TRUE(SetDword(key, "E", 5));
        RegCloseKey(key);
        const std::filesystem::path aside = JournalOf(hive).string() + ".damaged-1";
        EXPECT_EQ(std::filesystem::exists(aside), c.setAside);
        const std::string message = RecoveryMessage(HKEY_CURRENT_USER);
        if (c.setAside) {
            EXPECT_EQ(ReadFile(aside), c.damage(journal, record));
            EXPECT_NE(message.find(aside.string()), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, "");
            // The next writer cut off what was not sound and went on after it.
            const size_t kept = std::strlen(c.sound);
            if (kept) {
                EXPECT_EQ(ReadFile(JournalOf(hive)).size(), 32 + (kept + 1) * record);
            }
        }

        // What the files hold now reads back in a process that never saw them.
        UseCopyOfFiles("case-" + std::to_string(n) + "-after", hive.parent_path());
        for (const char* name : { "A", "B", "C" })
            EXPECT_EQ(GetDword(kJournalKey, name), std::strchr(c.sound, name[0]) ? 1 : -1) << name;
        EXPECT_EQ(GetDword(kJournalKey, "E"), 5);
    }
}

// A journal record can name what no program can: a key name holding a zero or
// a backslash, a value name holding a zero, a key deeper than the hive file
// holds. Applied, it went into the hive file, which the next start took for
// damage and set aside with every setting in it; now the record is damage of
// the journal, and the hive file reads.
TEST_F(RegistryTest, AJournalRecordNamingWhatNoProgramCanIsDamageOfTheJournal)
{
    HKEY key = CreateUserKey(kJournalKey);
    ASSERT_TRUE(SetDword(key, "A", 1));
    RegCloseKey(key);
    const std::string journal = ReadFile(JournalOf(UserHive()));

    using lum::registry::HiveChange;
    auto newKey = [](std::string name) {
        HiveChange change;
        change.kind = HiveChange::Kind::CreateKey;
        change.path = { "Software", "Journal", std::move(name) };
        change.existing = 2;
        return change;
    };
    HiveChange value;
    value.kind = HiveChange::Kind::SetValue;
    value.path = { "Software", "Journal" };
    value.name = std::string("v\0w", 3);
    value.type = REG_DWORD;
    value.data = { 1, 0, 0, 0 };
    HiveChange deepKey = newKey("k");
    deepKey.path.resize(600, "k");
    const struct {
        const char* what;
        HiveChange change;
    } cases[] = {
        { "a key name holding a zero", newKey(std::string("a\0b", 3)) },
        { "a key name holding a backslash", newKey("a\\b") },
        { "a value name holding a zero", value },
        { "a key 600 levels deep", deepKey },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseFolder(m_root);
        const std::filesystem::path hive = UseCopyOfFiles("named-" + std::to_string(++n));
        WriteFile(JournalOf(hive), journal + lum::registry::EncodeRecord(c.change));
        key = CreateUserKey(kJournalKey);
        ASSERT_TRUE(SetDword(key, "E", 5));
        ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
        RegCloseKey(key);

        UseCopyOfFiles("named-" + std::to_string(n) + "-after", hive.parent_path());
        EXPECT_EQ(GetDword(kJournalKey, "A"), 1);
        EXPECT_EQ(GetDword(kJournalKey, "E"), 5);
        EXPECT_EQ(RecoveryMessage(HKEY_CURRENT_USER), "");
    }
}

// Run as a child: its address space held to what reading the files needs,
// reads the hive beside a large damaged journal, then writes to it.
TEST_F(RegistryTest, LargeDamagedJournalChild)
{
    if (!ChildRole())
        GTEST_SKIP() << "runs only as the child of the large damaged journal test";
    const rlim_t mapped = MappedBytes();
    ASSERT_GT(mapped, 0u);
    const struct rlimit limit { mapped + (768u << 20), mapped + (768u << 20) };
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    EXPECT_EQ(GetDword(kJournalKey, "A"), 1) << "the sound record before the damage is read";
    HKEY key = CreateUserKey(kJournalKey);
    EXPECT_TRUE(SetDword(key, "E", 5));
    RegCloseKey(key);
    const std::string message = RecoveryMessage(HKEY_CURRENT_USER);
    EXPECT_NE(message.find("registry.json.journal.damaged-1"), std::string::npos) << message;
}

// A 60 MB journal whose record claims millions of key names took 2 GB and a
// minute before it was found damaged: the names are counted against the
// record's bytes before any room is made for them.
TEST_F(RegistryTest, ALargeDamagedJournalIsSetAsideWithoutMakingRoomForWhatItClaims)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit this test sets";
    HKEY key = CreateUserKey(kJournalKey);
    ASSERT_TRUE(SetDword(key, "A", 1));
    RegCloseKey(key);
    {
        std::ofstream journal(JournalOf(UserHive()), std::ios::binary | std::ios::app);
        journal << RecordClaimingNames(60u << 20);
    }
    ASSERT_TRUE(Succeeded(SpawnChild("LargeDamagedJournalChild", "reader")));
    EXPECT_TRUE(std::filesystem::exists(JournalOf(UserHive()).string() + ".damaged-1"));
}

TEST_F(RegistryTest, AProcessThatWroteLeavesOneHiveFileAtExit)
{
    if (ChildRole()) {
        HKEY key = CreateUserKey(kJournalKey);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(SetDword(key, "N" + std::to_string(i), static_cast<DWORD>(i)));
        RegCloseKey(key);
        ASSERT_TRUE(std::filesystem::exists(JournalOf(UserHive())));
        return;
    }
    ASSERT_TRUE(Succeeded(SpawnChild("AProcessThatWroteLeavesOneHiveFileAtExit", "writer")));
    EXPECT_FALSE(std::filesystem::exists(JournalOf(UserHive())));
    EXPECT_FALSE(std::filesystem::exists(UserHive().string() + ".tmp"));
    EXPECT_NE(ReadFile(UserHive()).find("\"N49\""), std::string::npos) << "the changes are in the hive file";
    EXPECT_EQ(GetDword(kJournalKey, "N49"), 49);
}

// Run as a child: writes values until it is killed, telling its parent the
// number of each value once the write has answered.
TEST_F(RegistryTest, KilledWriterChild)
{
    const char* role = ChildRole();
    if (!role)
        GTEST_SKIP() << "runs only as the child of the killed-writer test";
    const std::string keyPath = std::string(kJournalKey) + "\\" + role;
    HKEY key = CreateUserKey(keyPath.c_str());
    for (uint32_t i = 0;; ++i) {
        const std::vector<BYTE> data = Payload(i, 1000);
        const std::string name = "V" + std::to_string(i);
        ASSERT_EQ(RegSetValueEx(key, name.c_str(), 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        ASSERT_EQ(write(kChildOutput, &i, sizeof i), static_cast<ssize_t>(sizeof i));
    }
}

TEST_F(RegistryTest, AWriterKilledAtAnyMomentLosesNoChangeItAnswered)
{
    // Kill points before, around and after the journal's first compactions.
    for (int killAfter : { 37, 260, 700, 1300 }) {
        SCOPED_TRACE(killAfter);
        UseFolder(m_root);
        const std::string run = "run" + std::to_string(killAfter);
        int answers[2];
        ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
        const pid_t child = SpawnChild("KilledWriterChild", run, -1, answers[1]);
        ASSERT_GT(child, 0);
        close(answers[1]);
        int64_t last = -1;
        uint32_t number = 0;
        while (read(answers[0], &number, sizeof number) == static_cast<ssize_t>(sizeof number)) {
            last = number;
            if (last + 1 == killAfter)
                kill(child, SIGKILL);
        }
        close(answers[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
        ASSERT_GE(last + 1, killAfter);

        // Every answered change is in the files, and the hive goes on working.
        UseCopyOfFiles("after-" + run);
        const std::string keyPath = std::string(kJournalKey) + "\\" + run;
        for (uint32_t i = 0; i <= last; ++i)
            ASSERT_TRUE(HasPayload(keyPath.c_str(), i, 1000)) << "value " << i << " of " << last;
        HKEY key = CreateUserKey(keyPath.c_str());
        EXPECT_TRUE(SetDword(key, "after", 1));
        EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(RecoveryMessage(HKEY_CURRENT_USER), "");
    }
}

// Run as a child: in a mount namespace of its own, fills a small disk with
// settings until a write fails.
TEST_F(RegistryTest, FullDiskChild)
{
    if (!ChildRole())
        GTEST_SKIP() << "runs only as the child of the full-disk test";
    const std::filesystem::path disk = m_root / "disk";
    if (!MountSmallDisk(disk, "1m"))
        std::_Exit(kCannotRun);
    UseFolder(disk);
    // Room enough, once the filler goes, for the hive to be written anew.
    WriteFile(disk / "filler", std::string(768 * 1024, 'f'));

    HKEY key = CreateUserKey(kJournalKey);
    uint32_t answered = 0;
    LONG status = ERROR_SUCCESS;
    for (; answered < 10000; ++answered) {
        const std::vector<BYTE> data = Payload(answered, 2000);
        const std::string name = "V" + std::to_string(answered);
        status = RegSetValueEx(key, name.c_str(), 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
        if (status != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    ASSERT_EQ(status, ERROR_DISK_FULL);
    ASSERT_GT(answered, 10u);

    // Every answered value is there, in this process and in one that never saw the hive.
    for (uint32_t i = 0; i < answered; ++i)
        ASSERT_TRUE(HasPayload(kJournalKey, i, 2000)) << i;
    std::filesystem::remove(disk / "filler");
    const std::filesystem::path settings = disk / "config" / "lumarchive";
    UseCopyOfFiles("copy", settings);
    for (uint32_t i = 0; i < answered; ++i)
        ASSERT_TRUE(HasPayload(kJournalKey, i, 2000)) << i;

    // With room again, the hive takes changes and folds them in.
    UseFolder(disk);
    key = CreateUserKey(kJournalKey);
    EXPECT_TRUE(SetDword(key, "after", 1));
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(settings / "registry.json.tmp"));
    EXPECT_EQ(RecoveryMessage(HKEY_CURRENT_USER), "");
}

TEST_F(RegistryTest, AFullDiskFailsTheWriteAndLosesNoChangeItAnswered)
{
    const pid_t child = SpawnChild("FullDiskChild", "full");
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotRun)
        GTEST_SKIP() << "this system lets the test make no small disk (a tmpfs in a mount namespace of its own)";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer on the full disk failed";
}
