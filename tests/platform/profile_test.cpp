// control.ini on disk: read at every call, written whole under a lock, never
// left broken, never outside the Windows directory.
#include "support/platform_test.h"
#include "support/process.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

using testsupport::PlatformTest;
using testsupport::read_file;
using testsupport::write_file;

namespace {

// Works on the file at Ini() from both sides: through the profile calls, and with plain file calls
// that show or change what is on disk behind the session's back.
class Profile : public PlatformTest {
protected:
    void SetUp() override { Start(); }

    std::string Read(const char* section, const char* key, INT limit = 256) {
        std::vector<char> buf(static_cast<std::size_t>(limit));
        GetPrivateProfileString(section, key, "<none>", buf.data(), limit, "control.ini");
        return buf.data();
    }
};

mode_t mode_of(const std::filesystem::path& p) {
    // Zeroed first, so that a failed stat gives mode 0, which matches none of the modes the tests
    // expect.
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(Profile, AnAbsentFileReadsAsDefaultsAndTheFirstWriteMakesItForItsOwnerAlone) {
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 42, "control.ini"), 42u);
    EXPECT_EQ(Read("S", "k"), "<none>");
    // The two reads before this must not have made the file; only the write below may.
    EXPECT_FALSE(std::filesystem::exists(Ini()));

    EXPECT_TRUE(WritePrivateProfileString("S", "k", "7", "control.ini"));
    EXPECT_EQ(read_file(Ini()), "[S]\nk=7\n");
    EXPECT_EQ(mode_of(Ini()), 0600u);
    EXPECT_EQ(mode_of(Ini().parent_path()), 0700u);
    EXPECT_EQ(GetPrivateProfileInt("s", "K", 42, "control.ini"), 7u);
}

TEST_F(Profile, EveryReadGoesToTheFile) {
    WritePrivateProfileString("S", "k", "1", "control.ini");
    write_file(Ini(), "[S]\nk=2\n");
    // A copy kept from the write would still say 1; after the removal below, a kept copy would
    // give 2 instead of the default 9.
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "control.ini"), 2u);
    std::filesystem::remove(Ini());
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 9, "control.ini"), 9u);
}

TEST_F(Profile, ValuesComeBackExactlyAsWrittenAndCutToTheBuffer) {
    const char* values[] = {"\"abc\"", "'x'", ";lead", "trail;", "[]x", "\xA0\xFF\x91\x92", "a=b=c", "65426"};
    for (const char* v : values) {
        ASSERT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", v, "control.ini")) << v;
        EXPECT_EQ(Read("screensaver", "PASSWORD"), v);
    }
    WritePrivateProfileString("ScreenSaver", "Password", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "control.ini");
    // A buffer of 21 bytes holds 20 letters, A to T, and the closing NUL.
    EXPECT_EQ(Read("ScreenSaver", "Password", 21), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(GetPrivateProfileString("ScreenSaver", "Password", "", nullptr, 0, "control.ini"), 0);
}

TEST_F(Profile, FileNamesThatLeaveTheWindowsDirectoryAreRefused) {
    // The names with a backslash or a drive colon would be plain file names on this host, yet they
    // are refused like the paths.
    const char* names[] = {"../escape.ini", "/tmp/escape.ini", "sub/escape.ini", "..", ".", "", "a\\b.ini", "c:x.ini"};
    for (const char* name : names) {
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", name)) << name;
        // A refused name reads as an absent file does: the caller's default comes back.
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 5, name), 5u) << name;
    }
    // This is where "../escape.ini" would land, one level above the Windows directory.
    EXPECT_FALSE(std::filesystem::exists(tmp / "escape.ini"));
    EXPECT_FALSE(std::filesystem::exists(Ini().parent_path() / "sub"));
}

TEST_F(Profile, AWriteThatWouldChangeTheFileShapeIsRefusedAndChangesNothing) {
    write_file(Ini(), "[S]\nk=1\n");
    struct Row {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {
        {"S", "k", "1\n[Evil]\nx=1"},  // a line break in the value
        {"S", "k", "1\rx"},
        {"S", "a=b", "1"},              // an '=' in the key
        {"S", ";k", "1"},               // a key that would be a comment
        {"S", " [k", "1"},              // or a section
        {"S", "", "1"},
        {"S", "k\n", "1"},
        {"S]", "k", "1"},               // a ']' in the section
        {"", "k", "1"},
    };
    for (const Row& r : rows) {
        // The first row, if let through, would give the file a section of its own making. The file
        // is compared after every row, so a refusal that still wrote something shows at the row
        // that caused it.
        EXPECT_FALSE(WritePrivateProfileString(r.section, r.key, r.value, "control.ini"))
            << "[" << r.section << "] " << r.key << "=" << r.value;
        EXPECT_EQ(read_file(Ini()), "[S]\nk=1\n");
    }
}

TEST_F(Profile, AWriteKeepsEveryOtherByteOfAFileThatIsNotText) {
    // The length is given because the bytes begin with a NUL, at which a plain C string would end.
    std::string junk("\x00\x01\xfe\xff\r\r\n\x00", 8);
    std::string before = "no final line feed?" + junk + "\r\n[ScreenSaver.ZEMBRAST]\r\nSpeed=50\r\n" +
                         std::string(1 << 20, 'L') + "\n" + junk + "[Other]\nkey=value";
    write_file(Ini(), before);
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.ZEMBRAST", "Speed", 0, "control.ini"), 50u);
    ASSERT_TRUE(WritePrivateProfileString("ScreenSaver.ZEMBRAST", "Speed", "65", "control.ini"));
    std::string after = read_file(Ini());
    std::string expected = before;
    // Both texts are 8 bytes long, so nothing after them moves and the rest must match byte for
    // byte. The comparison below is a plain true or false, which keeps a failure from printing
    // more than a megabyte twice.
    expected.replace(expected.find("Speed=50"), 8, "Speed=65");
    EXPECT_TRUE(after == expected) << "the write changed other bytes of the file";
    EXPECT_EQ(GetPrivateProfileString("Other", "key", "", nullptr, 0, "control.ini"), 0);
}

TEST_F(Profile, AWriteThatWouldGrowTheFilePastWhatReadsAcceptIsRefused) {
    // Five bytes short of the largest file a read accepts.
    std::string head = "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n";
    // The line of semicolons is one long comment that brings the file to 67108859 bytes. A new
    // line "Speed=50" with its line feed needs 9 more and would end 4 bytes past the limit of
    // 67108864, while turning PWProtected from 1 to 0 needs none.
    std::string before = head + std::string((64 << 20) - 5 - head.size() - 1, ';') + "\n";
    write_file(Ini(), before);
    EXPECT_FALSE(WritePrivateProfileString("ScreenSaver.ZEMBRAST", "Speed", "50", "control.ini"));
    EXPECT_EQ(std::filesystem::file_size(Ini()), before.size());
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.ZEMBRAST", "PWProtected", 0, "control.ini"), 1u);
    // A write that fits still lands.
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.ZEMBRAST", "PWProtected", "0", "control.ini"));
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.ZEMBRAST", "PWProtected", 1, "control.ini"), 0u);
}

TEST_F(Profile, AWriteKeepsTheFilesModeAndOwnerAndWritesThroughALink) {
    write_file(Ini(), "[S]\nk=1\n");
    ::chmod(Ini().c_str(), 0644);
    // Only root can give a file to another user, so the owner is checked only then. A write that
    // put a new file in place without restoring the owner would leave it root's.
    bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(Ini().c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    EXPECT_EQ(mode_of(Ini()), 0644u);
    struct stat st{};
    ::stat(Ini().c_str(), &st);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u) << "the owner changed";
    }

    // control.ini a link to a file elsewhere: the target changes, the link stays.
    std::filesystem::path target = tmp / "elsewhere" / "shared.ini";
    write_file(target, "[S]\nk=1\n");
    std::filesystem::remove(Ini());
    // A relative link is resolved from the directory it lies in, so this one leads from the
    // Windows directory up to tmp and into elsewhere.
    std::filesystem::create_symlink("../elsewhere/shared.ini", Ini());
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "3", "control.ini"));
    // Renaming a new file onto control.ini itself would replace the link and leave the target at
    // k=1; the write has to find the target first.
    EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
    EXPECT_EQ(read_file(target), "[S]\nk=3\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "control.ini"), 3u);
}

TEST_F(Profile, ALockFileOthersCouldHoldIsMadeTheOwnersAlone) {
    std::filesystem::path lock = Ini().parent_path() / ".control.ini.lock";
    write_file(lock, "");
    ::chmod(lock.c_str(), 0666);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", "control.ini"));
    // Whoever can open the lock file can hold the lock and so block the writes; an existing file
    // with looser permissions must therefore be tightened, not just used.
    EXPECT_EQ(mode_of(lock), 0600u);
}

// A writer killed after it made its temporary file leaves it behind: the
// next write takes its place and lands.
TEST_F(Profile, ATemporaryFileAKilledWriterLeftIsNoHindrance) {
    write_file(Ini(), "[S]\nk=1\n");
    write_file(Ini().parent_path() / ".control.ini.tmp", "[S]\nk=half");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    EXPECT_EQ(read_file(Ini()), "[S]\nk=2\n");
    EXPECT_FALSE(std::filesystem::exists(Ini().parent_path() / ".control.ini.tmp"));
}

TEST_F(Profile, ALockHeldElsewhereGivesUpABurstOfWritesWithinASecondOrTwoAndSaysSoOnce) {
    write_file(Ini(), "[S]\nk=1\n");
    // A lock held on another open file of its own, as another program holds it.
    int held = ::open((Ini().parent_path() / ".control.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
    // flock belongs to the open file, not to the process, so this lock shuts out the session's
    // writes although they come from the same process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h"})
        EXPECT_FALSE(WritePrivateProfileString("S", key, "1", "control.ini"));
    auto spent = std::chrono::steady_clock::now() - start;
    std::string err = testing::internal::GetCapturedStderr();
    ::close(held);
    // Eight settings wait as long as one: the bound, not a measurement.
    EXPECT_LT(spent, std::chrono::seconds(5));
    // One line feed means one message for eight failed writes; it names the key a, the first that
    // could not be written. If each write waited a second or more by itself, the burst would pass
    // the five seconds allowed above.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("control.ini is locked by another program: the key a of [S] was not written"), std::string::npos)
        << err;
    EXPECT_EQ(read_file(Ini()), "[S]\nk=1\n");
}

// A read that failed (not for a missing file) gave the defaults; the file is
// not written over with them later in the run, even once it reads again.
TEST_F(Profile, AFileThatCouldNotBeReadIsNotWrittenOverInTheRun) {
    std::filesystem::create_directories(Ini());  // a folder where the file should be: the read fails
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetPrivateProfileInt("S", "Speed", 50, "control.ini"), 50u);
    EXPECT_EQ(GetPrivateProfileInt("S", "Gravity", 3, "control.ini"), 3u);
    std::filesystem::remove(Ini());
    write_file(Ini(), "[S]\nSpeed=70\nGravity=9\n");
    EXPECT_FALSE(WritePrivateProfileString("S", "Speed", "50", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "Gravity", "3", "control.ini"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(Ini()), "[S]\nSpeed=70\nGravity=9\n");
    // Each said once: the read, then the write.
    EXPECT_EQ(err, "zembrast: control.ini cannot be read (" + Ini().string() +
                       ": it is not a file): its values read as the defaults, and it is not written in this run\n"
                       "zembrast: control.ini cannot be written (" + Ini().string() +
                       ": it could not be read in this run, and is not written over): the key Speed of [S] was not "
                       "written (nor will be what fails the same way after it)\n");
    // Another file of the Windows directory is written as ever.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", "other.ini"));
}

TEST_F(Profile, ANullKeyListsTheSectionsKeysOrRemovesTheSection) {
    write_file(Ini(), "[S]\nalpha=1\nbeta=2\n[T]\nx=1\n");
    char buf[32];
    // The count takes in the zero between the names but not the two at the end: 5 + 1 + 4 = 10,
    // while 12 bytes are written.
    EXPECT_EQ(GetPrivateProfileString("s", nullptr, "", buf, sizeof buf, "control.ini"), 10);
    EXPECT_EQ(std::string(buf, 12), std::string("alpha\0beta\0\0", 12));
    // Cut to the buffer: what fits, and the two zeros that end a list.
    EXPECT_EQ(GetPrivateProfileString("S", nullptr, "", buf, 5, "control.ini"), 3);
    EXPECT_EQ(std::string(buf, 5), std::string("alp\0\0", 5));
    EXPECT_EQ(GetPrivateProfileString("None", nullptr, "", buf, sizeof buf, "control.ini"), 0);
    // The buffer still holds "alp" from the call before, so the zero must come from this call: an
    // empty list is written, not just reported.
    EXPECT_EQ(buf[0], '\0');

    // A null value removes the key with its line; a null key, further down, takes the whole
    // section and leaves [T] as it was.
    EXPECT_TRUE(WritePrivateProfileString("S", "beta", nullptr, "control.ini"));
    EXPECT_EQ(read_file(Ini()), "[S]\nalpha=1\n[T]\nx=1\n");
    EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, "control.ini"));
    EXPECT_EQ(read_file(Ini()), "[T]\nx=1\n");
}

TEST_F(Profile, TwoWriterProcessesAtOnceBothLand) {
    std::string dir = Ini().parent_path().string();
    testsupport::Child a({PROFILE_WRITER, dir, "first", "300"}, {});
    testsupport::Child b({PROFILE_WRITER, dir, "second", "300"}, {});
    EXPECT_EQ(a.wait_for(std::chrono::seconds(30)), 0) << "the first writer did not end";
    EXPECT_EQ(b.wait_for(std::chrono::seconds(30)), 0) << "the second writer did not end";
    EXPECT_EQ(Read("Test", "first"), "299:" + std::string(8, 'a' + 299 % 26));
    EXPECT_EQ(Read("Test", "second"), "299:" + std::string(8, 'a' + 299 % 26));
}

TEST_F(Profile, AWriterKilledInTheMiddleLeavesTheOldFileOrTheNewOne) {
    std::string dir = Ini().parent_path().string();
    std::mt19937 random(12345);
    // A value of 200000 letters takes a while to write, so that the kill
    // often falls inside a write.
    auto whole = [](const std::string& v) {
        std::size_t colon = v.find(':');
        if (colon == std::string::npos || colon == 0 || v.size() - colon - 1 != 200000) return false;
        char letter = static_cast<char>('a' + std::stoi(v.substr(0, colon)) % 26);
        return v.find_first_not_of(letter, colon + 1) == std::string::npos;
    };
    // A whole value to begin with, so that every round has an old file.
    write_file(Ini(), "[Test]\nbig=99999:" + std::string(200000, 'd') + "\n");
    // Rounds until 25 of them had a write land before the kill; a writer
    // killed before it wrote tests nothing, and the next round waits longer,
    // up to a second.  Writers given a second twice over that still land
    // nothing never will (a stale temporary file in their way, say): the
    // test says so then, in seconds.
    int real = 0, wait_ms = 5, idle_at_most = 0;
    auto left_in_the_directory = [&] {
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(Ini().parent_path()))
            names += " " + e.path().filename().string();
        return names;
    };
    for (int round = 0; round < 300 && real < 25; ++round) {
        std::string before = read_file(Ini());
        testsupport::Child writer({PROFILE_WRITER, dir, "big", "100000", "200000"}, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms + static_cast<int>(random() % 40)));
        writer.kill(SIGKILL);
        int status = writer.wait();
        ASSERT_TRUE(status == 128 + SIGKILL || status == 0)
            << "round " << round << ": the writer failed by itself (status " << status
            << ") after a writer killed before it; in the directory:" << left_in_the_directory();
        std::string text = read_file(Ini());
        ASSERT_EQ(text.rfind("[Test]\nbig=", 0), 0u) << "round " << round;
        std::string value = text.substr(11, text.size() - 12);
        ASSERT_EQ(text.back(), '\n') << "round " << round;
        ASSERT_TRUE(whole(value)) << "round " << round << ": a broken value of " << value.size() << " bytes";
        if (text != before) {
            ++real;
            idle_at_most = 0;
        } else {
            if (wait_ms == 1000) {
                ASSERT_LT(++idle_at_most, 2) << "round " << round << ": writers given a second each land nothing; "
                                             << "in the directory:" << left_in_the_directory();
            }
            wait_ms = std::min(wait_ms * 2, 1000);
        }
    }
    EXPECT_EQ(real, 25) << "too few rounds had a write land";
    // Nothing accumulates: the file, its lock, at most one temporary file.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(Ini().parent_path()))
        if (!e.is_directory()) left.push_back(e.path().filename());  // the writers' instance locks aside
    EXPECT_LE(left.size(), 3u) << testing::PrintToString(left);
}

}  // namespace
