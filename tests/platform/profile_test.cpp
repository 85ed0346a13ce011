// control.ini on disk: read at every call, written whole under a lock, never
// left broken, never outside the Windows directory.
#include "support/platform_test.h"
#include "support/process.h"

#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

using testsupport::PlatformTest;
using testsupport::read_file;
using testsupport::write_file;

namespace {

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
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(Profile, AnAbsentFileReadsAsDefaultsAndTheFirstWriteMakesItForItsOwnerAlone) {
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 42, "control.ini"), 42u);
    EXPECT_EQ(Read("S", "k"), "<none>");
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
    EXPECT_EQ(Read("ScreenSaver", "Password", 21), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(GetPrivateProfileString("ScreenSaver", "Password", "", nullptr, 0, "control.ini"), 0);
}

TEST_F(Profile, FileNamesThatLeaveTheWindowsDirectoryAreRefused) {
    const char* names[] = {"../escape.ini", "/tmp/escape.ini", "sub/escape.ini", "..", ".", "", "a\\b.ini", "c:x.ini"};
    for (const char* name : names) {
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", name)) << name;
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 5, name), 5u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "escape.ini"));
    EXPECT_FALSE(std::filesystem::exists(Ini().parent_path() / "sub"));
}

TEST_F(Profile, AWriteThatWouldChangeTheFileShapeIsRefusedAndChangesNothing) {
    write_file(Ini(), "[S]\nk=1\n");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1\n[Evil]\nx=1", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "1", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S]", "k", "1", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "", "1", "control.ini"));
    EXPECT_EQ(read_file(Ini()), "[S]\nk=1\n");
}

TEST_F(Profile, AWriteKeepsEveryOtherByteOfAFileThatIsNotText) {
    std::string junk("\x00\x01\xfe\xff\r\r\n\x00", 8);
    std::string before = "no final line feed?" + junk + "\r\n[ScreenSaver.ZEMBRAST]\r\nSpeed=50\r\n" +
                         std::string(1 << 20, 'L') + "\n" + junk + "[Other]\nkey=value";
    write_file(Ini(), before);
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.ZEMBRAST", "Speed", 0, "control.ini"), 50u);
    ASSERT_TRUE(WritePrivateProfileString("ScreenSaver.ZEMBRAST", "Speed", "65", "control.ini"));
    std::string after = read_file(Ini());
    std::string expected = before;
    expected.replace(expected.find("Speed=50"), 8, "Speed=65");
    EXPECT_TRUE(after == expected) << "the write changed other bytes of the file";
    EXPECT_EQ(GetPrivateProfileString("Other", "key", "", nullptr, 0, "control.ini"), 0);
}

TEST_F(Profile, TwoWriterProcessesAtOnceBothLand) {
    std::string dir = Ini().parent_path().string();
    testsupport::Child a({PROFILE_WRITER, dir, "first", "300"}, {});
    testsupport::Child b({PROFILE_WRITER, dir, "second", "300"}, {});
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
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
    for (int round = 0; round < 25; ++round) {
        testsupport::Child writer({PROFILE_WRITER, dir, "big", "100000", "200000"}, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
        writer.kill(SIGKILL);
        writer.wait();
        if (!std::filesystem::exists(Ini())) continue;  // killed before its first write
        std::string text = read_file(Ini());
        ASSERT_EQ(text.rfind("[Test]\nbig=", 0), 0u) << "round " << round;
        std::string value = text.substr(11, text.size() - 12);
        ASSERT_EQ(text.back(), '\n') << "round " << round;
        ASSERT_TRUE(whole(value)) << "round " << round << ": a broken value of " << value.size() << " bytes";
    }
}

}  // namespace
