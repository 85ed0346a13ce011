// WinMain: the command-line table, the pen extensions, the F1 filter's set-up
// and teardown, and the second instance.
#include "saver/skeleton/scrnsave.h"
#include "support/platform_test.h"
#include "support/scenario.h"
#include "support/process.h"
#include "support/windows.h"
#include "kernel/penwin.h"

#include <thread>

using namespace testsupport;

namespace {

// Runs WinMain inside the test process with different command lines and judges it by its return
// value and by the calls recorded in the trace. A test starts a session with a key script first,
// sets up what should surround the saver, such as pen support, a host window or another instance,
// and then calls WinMain, which returns once the scripted key has ended the saver or the dialog.
// The trace then shows which calls were made, in what order, and whether set-up was matched by
// teardown.
std::string hex(HWND h) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", h.value);
    return buf;
}

class WinMainTest : public PlatformTest {
protected:
    void InstallPenWindows() { platform::kernel::install_pen_windows(); }
    std::vector<std::string> PenCalls() const { return Calls("RegisterPenApp"); }
    // The last number is the register flag: 1 on the way in, 0 on the way out. Comparing the whole
    // list also rules out a repeated or missing call.
    const std::vector<std::string> kRegisteredAndUnregistered{"RegisterPenApp 1 1", "RegisterPenApp 1 0"};

    // Another instance of the module, running for as long as the test.
    void StartSecondInstance() {
        std::string said;
        holder_ = hold_instance(tmp / "windows", tmp / "locks", said);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test checks
        // for the previous instance itself.
        ASSERT_EQ(said, "first");
    }

    std::unique_ptr<Child> holder_;
};

// The two dialog modes differ in the owner passed to DialogBox: the active window, or null.
enum class Mode { Saver, DialogWithOwner, DialogWithoutOwner };

struct SwitchRow {
    const char* line;
    Mode mode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SwitchRow. Failures then show the command line in quotes, which makes stray spaces visible.
void PrintTo(const SwitchRow& r, std::ostream* os) { *os << '"' << r.line << '"'; }

// A saver that has ended stays ended for the rest of the process: a row each.
class CommandLine : public WinMainTest, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(CommandLine, ChoosesTheMode) {
    const auto& [line, mode] = GetParam();
    Start("at 10 key Escape\n");  // ends the saver, or cancels the dialog
    register_recorder();
    // Made before WinMain runs, so that there is an active window to be taken as the owner.
    HWND host = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);  // the host's window, active
    int result = RunWinMain(line);
    std::vector<std::string> dialogs = Calls("DialogBox");
    std::size_t saver_classes = 0;
    // Counts by class name, so that classes registered for other windows do not matter.
    for (const std::string& c : Calls("RegisterClass")) saver_classes += c.find("WindowsScreenSaverClass") != std::string::npos;
    if (mode == Mode::Saver) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(saver_classes, 1u);
        EXPECT_TRUE(dialogs.empty());
    } else {
        // WinMain returns 1 after the dialog even though Escape ended the dialog itself with 0, as
        // the trace line below shows.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(saver_classes, 0u);
        ASSERT_EQ(dialogs.size(), 1u);
        // A null owner is traced as 0x0000, so a dialog that took the host window without being
        // asked to would fail here.
        std::string owner = mode == Mode::DialogWithOwner ? hex(host) : "0x0000";
        EXPECT_NE(dialogs[0].find(" 2003 " + owner + " -> 0"), std::string::npos) << dialogs[0];
    }
}

// A mode is chosen only by a single s or c in either case, with at most one '/' or '-' before it.
// The whole line has to match: "/s " with its trailing space opens the dialog without an owner.
// Tests are named by index because GoogleTest does not allow characters such as '/' in names.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLine,
    ::testing::Values(SwitchRow{"/s", Mode::Saver}, SwitchRow{"-s", Mode::Saver}, SwitchRow{"s", Mode::Saver},
                      SwitchRow{"/S", Mode::Saver}, SwitchRow{"-S", Mode::Saver}, SwitchRow{"S", Mode::Saver},
                      SwitchRow{"/c", Mode::DialogWithOwner}, SwitchRow{"-c", Mode::DialogWithOwner},
                      SwitchRow{"c", Mode::DialogWithOwner}, SwitchRow{"/C", Mode::DialogWithOwner},
                      SwitchRow{"C", Mode::DialogWithOwner}, SwitchRow{"", Mode::DialogWithoutOwner},
                      SwitchRow{"/s ", Mode::DialogWithoutOwner}, SwitchRow{" /s", Mode::DialogWithoutOwner},
                      SwitchRow{"/c:1234", Mode::DialogWithoutOwner}, SwitchRow{"--s", Mode::DialogWithoutOwner},
                      SwitchRow{"/p", Mode::DialogWithoutOwner}, SwitchRow{"x", Mode::DialogWithoutOwner}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_F(WinMainTest, SaverModeEndsWithZeroAndTheFilterIsRemovedAfterThePenRegistration) {
    Start("at 10 key A\n");
    InstallPenWindows();
    EXPECT_EQ(RunWinMain("/s"), 0);
    EXPECT_EQ(PenCalls(), kRegisteredAndUnregistered);
    std::vector<std::string> lines = TraceLines();
    // Gives the index of the first trace line that holds the call's name between spaces, or -1 if
    // there is none.
    auto at = [&](const std::string& f) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(" " + f + " ") != std::string::npos) return static_cast<long>(i);
        return -1L;
    };
    // The help message gets its number before the filter goes in, and the filter stays until after
    // a window has been destroyed.
    EXPECT_LT(at("RegisterWindowMessage"), at("SetWindowsHook"));
    EXPECT_LT(at("DestroyWindow"), at("UnhookWindowsHook"));
    // Neither a hook nor a procedure instance may outlive WinMain.
    EXPECT_EQ(session->hooks.size(), 0u);
    EXPECT_EQ(session->task.live_proc_instances(), 0);
}

TEST_F(WinMainTest, WithoutThePenExtensionsRegisterPenAppIsNeverCalled) {
    Start("at 10 key A\n");
    EXPECT_EQ(RunWinMain("/s"), 0);
    // The function is looked up once, with a null module handle; the null result is what keeps it
    // from being called.
    EXPECT_EQ(Calls("GetProcAddress"), (std::vector<std::string>{"GetProcAddress 0x0000 \"RegisterPenApp\" -> null"}));
    EXPECT_TRUE(PenCalls().empty());
}

TEST_F(WinMainTest, ASecondSaverRefusesBeforeRegisteringAnythingAndTheDialogStillOpens) {
    StartSecondInstance();
    Start("at 10 key Escape\n");
    InstallPenWindows();
    // The rest means something only if this session really sees the other instance.
    ASSERT_TRUE(session->task.previous_instance());
    // A refusal returns 0 just as a normal run does, so the empty class and window lists are what
    // tell them apart.
    EXPECT_EQ(RunWinMain("/s"), 0);
    EXPECT_TRUE(Calls("RegisterClass").empty());
    EXPECT_TRUE(Calls("CreateWindowEx").empty());
    // The refusal still passes through both pen calls, so the registration is undone on this path
    // too.
    EXPECT_EQ(PenCalls(), kRegisteredAndUnregistered);

    EXPECT_EQ(RunWinMain("/c"), 1);
    EXPECT_EQ(Calls("DialogBox").size(), 1u);
}

TEST_F(WinMainTest, WithoutAHelpMessageNoFilterIsInstalledOrRemoved) {
    Start("at 10 key Escape\n");
    // A full atom table leaves nothing for the help message.
    for (int i = 0; RegisterWindowMessage(("filler" + std::to_string(i)).c_str()); ++i) {
    }
    InstallPenWindows();
    EXPECT_EQ(RunWinMain("x"), 1);
    // RegisterWindowMessage returns 0 on failure. With that value WinMain skips both installing
    // and removing the filter, while the dialog and the pen calls go on as usual.
    EXPECT_EQ(MyHelpMessage, 0u);
    EXPECT_TRUE(Calls("SetWindowsHook").empty());
    EXPECT_TRUE(Calls("UnhookWindowsHook").empty());
    EXPECT_TRUE(Calls("FreeProcInstance").size() == 1u);  // the dialog's procedure instance only
    EXPECT_EQ(PenCalls(), kRegisteredAndUnregistered);
}

TEST_F(WinMainTest, ADialogProcedureInstanceThatCannotBeMadeGivesZeroAndShowsNothing) {
    Start();
    // DoConfigureDialog is called directly here, without WinMain, so the test sets the module
    // global itself.
    hMainInstance = session->task.instance();
    // Set right before the call, so that the failure falls on the dialog's own procedure instance.
    session->task.fail_next_proc_instance();
    EXPECT_EQ(DoConfigureDialog(session->task.instance(), TRUE), 0);
    EXPECT_TRUE(Calls("DialogBox").empty());
    // No instance was made, so there is none to free.
    EXPECT_TRUE(Calls("FreeProcInstance").empty());
}

}  // namespace
