// The saver's eight settings in control.ini and the texts of its string
// table.
#include "saver/skeleton/scrnsave.h"
#include "saver/zembrast/zembrast.h"
#include "support/platform_test.h"

#include <cstring>

using testsupport::read_file;
using testsupport::write_file;

namespace {

// Checks how control.ini turns into the saver's setting globals and back, and which texts the
// string table yields. The fixture starts a session, then loads the section name and the other
// texts, because reads and writes of settings look them up by those names. A test then writes the
// file, or leaves it absent, and values() reads it again into the globals. The write test goes the
// other way and compares the file's whole text.
class Settings : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        Start();
        // The string loads below take the module from this global, so it has to be set first.
        hMainInstance = session->task.instance();
        LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
        GetIniEntries();
    }

    // Reads the file anew on each call, so a test writes control.ini beforehand. The order is
    // speed, x and y position, x velocity, gravity, sound, pause, password; expected vectors must
    // keep to it.
    std::vector<long> values() {
        GetIniSettings();
        return {wElapse, xPosInit, yPosInit, xVelocInit, nGravity, bSound, bPause, bPassword};
    }
};

TEST_F(Settings, WithoutAFileTheDefaults) {
    EXPECT_EQ(values(), (std::vector<long>{50, -110, 0, 5, 3, 1, 1, 0}));
}

TEST_F(Settings, WithoutTheSectionTheDefaults) {
    // Speed=7 stands under another section: a lookup by key alone would give 7 instead of 50.
    write_file(Ini(), "[ScreenSaver]\nPassword=X\n[Other]\nSpeed=7\n");
    EXPECT_EQ(values(), (std::vector<long>{50, -110, 0, 5, 3, 1, 1, 0}));
}

TEST_F(Settings, StoredKeysWinOverTheDefaults) {
    // Section and key names match whatever their case. The numbers are read as signed 16 bits:
    // 65426 - 65536 = -110 and 65535 - 65536 = -1. Keys left out keep their defaults.
    write_file(Ini(), "[screensaver.zembrast]\nspeed=120\nxPosition=65426\nyPosition=65535\npause at bottom=0\n");
    EXPECT_EQ(values(), (std::vector<long>{120, -110, -1, 5, 3, 1, 0, 0}));
}

TEST_F(Settings, ValuesAreWrittenAsTheUnsignedTextOfTheir16Bits) {
    struct Row {
        INT value;
        const char* stored;
    };
    // A negative value is stored plus 65536, so -110 becomes 65426. The cast 65535 is the same 16
    // bits as -1 and gives the same text.
    const Row rows[] = {{-110, "65426"}, {-1, "65535"}, {(INT)65535, "65535"}, {0, "0"}, {32767, "32767"}};
    for (const Row& r : rows) {
        WriteProfileInt(szAppName, szPauseName, r.value);
        EXPECT_EQ(read_file(Ini()), std::string("[ScreenSaver.ZEMBRAST]\nPause at bottom=") + r.stored + "\n");
        // The default 9 is no row's value, so a key that was not found would show up here.
        EXPECT_EQ((INT)GetPrivateProfileInt(szAppName, szPauseName, 9, szIniFile), r.value);
    }
}

TEST_F(Settings, TheStringTableHoldsTheTextsWhole) {
    const std::pair<UINT, const char*> rows[] = {
        {1000, "PWProtected"},
        {1001, "control.ini"},
        {1002, "ScreenSaver"},
        {1003, "Password"},
        {1004, "The values for New Password and Retype New Password do not match.\n\nTry again."},
        {1005, "Change Password"},
        {1006, "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again."},
        {1007, "ScreenSaver.ZEMBRAST"},
        {1008, "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, "
               "and then try again."},
        {1009, "control.hlp"},
    };
    for (const auto& [id, text] : rows) {
        char buf[256];
        EXPECT_EQ(LoadString(hMainInstance, id, buf, sizeof buf), static_cast<INT>(std::strlen(text)));
        EXPECT_STREQ(buf, text);
    }
    // Six bytes hold five characters and the closing zero, so the text is cut to "contr" and the
    // count returned is 5.
    char small[6];
    EXPECT_EQ(LoadString(hMainInstance, 1001, small, sizeof small), 5);
    EXPECT_STREQ(small, "contr");
    // An id that is not in the table returns 0 and empties the buffer, which still held "contr".
    EXPECT_EQ(LoadString(hMainInstance, 999, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

// SetUp has already called GetIniEntries, so this only looks at the buffers it filled.
TEST_F(Settings, GetIniEntriesFillsEachBufferWithItsText) {
    const std::pair<const char*, const char*> rows[] = {
        {szIsPassword, "PWProtected"},
        {szIniFile, "control.ini"},
        {szScreenSaver, "ScreenSaver"},
        {szPassword, "Password"},
        {szDifferentPW, "The values for New Password and Retype New Password do not match.\n\nTry again."},
        {szChangePW, "Change Password"},
        {szBadOldPW, "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again."},
        {szNoHelpMemory, "Not enough memory to start Help.\n\nQuit one or more applications to increase available "
                         "memory, and then try again."},
        {szHelpFile, "control.hlp"},
        {szName, "Quorvane"},
    };
    for (const auto& [buffer, text] : rows) EXPECT_STREQ(buffer, text);
}

}  // namespace
