// The headless input script: what each line does, and the lines it refuses.
#include "backends/headless/script.h"

#include <gtest/gtest.h>

using platform::InputEvent;
using platform::headless::parse_script;
using platform::headless::ScriptError;
using platform::headless::ScriptEvent;
using Type = InputEvent::Type;

namespace {

// Script text goes through parse_script against a 640x480 screen and comes out as timed events,
// each holding the input it makes or a snapshot's path. The tests of good scripts go through this
// helper, which reports a refused line with its number and message but does not stop the test. The
// test of bad lines calls parse_script itself, since there a refusal is what is wanted.
std::deque<ScriptEvent> parse(const std::string& text) {
    std::deque<ScriptEvent> out;
    ScriptError error;
    EXPECT_TRUE(parse_script(text, {640, 480}, out, error)) << error.line << ": " << error.message;
    return out;
}

TEST(Script, EachVerbMakesItsEvents) {
    auto events = parse(
        "# a comment\n"
        "at 10 move 1 2   # after a blank, a comment\n"
        "at 20 click 3 4 right\n"
        "at 30 key Alt+F4\n"
        "at 40 type aB #1\n"
        "at 50 snapshot out dir/x.png\n");
    // The comment line makes no event, so six lines give five; the check is fatal because the
    // indexing below relies on it.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].time, 10u);
    EXPECT_EQ(events[0].input.size(), 1u);
    EXPECT_EQ(events[0].input[0].pos, (platform::Point{1, 2}));
    ASSERT_EQ(events[1].input.size(), 2u);
    EXPECT_EQ(events[1].input[0].type, Type::ButtonDown);
    EXPECT_EQ(events[1].input[1].button, platform::MouseButton::Right);
    std::vector<std::pair<Type, WORD>> keys;
    // A modifier encloses its key: Alt goes down first and comes up last, so F4 is both pressed
    // and released while Alt is held.
    for (const InputEvent& e : events[2].input) keys.push_back({e.type, e.vk});
    EXPECT_EQ(keys, (std::vector<std::pair<Type, WORD>>{
                        {Type::KeyDown, VK_MENU}, {Type::KeyDown, VK_F4}, {Type::KeyUp, VK_F4}, {Type::KeyUp, VK_MENU}}));
    // "a", Shift+"b", " ", Shift+"3" for '#', "1": a type line has no comment.
    int downs = 0;
    for (const InputEvent& e : events[3].input) downs += e.type == Type::KeyDown;
    // Counted by character: 1 + 2 + 1 + 2 + 1, the twos being those that need Shift.
    EXPECT_EQ(downs, 7);
    EXPECT_TRUE(events[4].snapshot);
    // The path runs to the end of the line, so a blank within it is kept.
    EXPECT_EQ(events[4].path, "out dir/x.png");
}

TEST(Script, DragAndWheel) {
    auto events = parse("at 10 drag 1 2 3 4\nat 20 wheel down 3\nat 30 wheel up\n");
    ASSERT_EQ(events.size(), 3u);
    std::vector<Type> drag;
    for (const InputEvent& e : events[0].input) drag.push_back(e.type);
    // However far the drag goes it makes a single move, between the press at the first point and
    // the release at the second.
    EXPECT_EQ(drag, (std::vector<Type>{Type::ButtonDown, Type::MouseMove, Type::ButtonUp}));
    EXPECT_EQ(events[0].input[0].pos, (platform::Point{1, 2}));
    EXPECT_EQ(events[0].input[2].pos, (platform::Point{3, 4}));
    ASSERT_EQ(events[1].input.size(), 1u);
    EXPECT_EQ(events[1].input[0].type, Type::Wheel);
    // Down is negative and up positive, the notches being summed in one event; with no number
    // given it is one notch, as in the third line.
    EXPECT_EQ(events[1].input[0].wheel, -3);
    EXPECT_EQ(events[2].input[0].wheel, 1);
}

TEST(Script, TypedCharactersWithoutAKeyComeOnTheirOwn) {
    // Two bytes make U+00E9 and three make U+20AC; each becomes one ANSI character, the euro sign
    // being 0x80 in that set.
    auto events = parse("at 0 type \xC3\xA9\xE2\x82\xAC\n");  // UTF-8 e-acute, euro sign
    ASSERT_EQ(events[0].input.size(), 2u);
    EXPECT_EQ(events[0].input[0].ch, 0xE9);
    EXPECT_EQ(events[0].input[1].ch, 0x80);
}

TEST(Script, BadLinesAreRefusedWithTheirNumber) {
    struct Row {
        const char* line;
        const char* message;
    };
    // One character past the limit of 4096. It is a named string because the table below keeps
    // only a pointer into it.
    const std::string long_type = "at 5 type " + std::string(4097, 'a');
    // Several rows sit just past a limit: x 640 on a screen whose columns are 0 to 639, 0 notches
    // where 1 is the least, 1001 where 1000 is the most.
    const Row rows[] = {
        {"move 1 2", "expected \"at <milliseconds> <event>\""},
        {"at x move 1 2", "expected \"at <milliseconds> <event>\""},
        {"at -1 move 1 2", "expected \"at <milliseconds> <event>\""},
        {"at 5 jump", "unknown event \"jump\""},
        {"at 5 move 1", "expected a position: x y"},
        {"at 5 move 640 10", "position 640 10 is outside the 640x480 screen"},
        {"at 5 click 1 1 thumb", "unknown button \"thumb\" (left, right or middle)"},
        {"at 5 key Hyper+A", "unknown modifier \"Hyper\" (Shift, Ctrl or Alt)"},
        {"at 5 key F13", "unknown key \"F13\""},
        {"at 5 key", "key takes one key, such as Enter or Alt+F4"},
        {"at 5 type", "nothing to type"},
        {long_type.c_str(), "a type line types at most 4096 characters"},
        {"at 5 type \xE4\xB8\xAD", "cannot type U+4E2D"},
        {"at 5 snapshot", "snapshot needs a file name"},
        {"at 5 wheel sideways", "wheel takes up or down, and how many notches (1 to 100)"},
        {"at 5 wheel down 0", "wheel takes up or down, and how many notches (1 to 100)"},
        {"at 5 drag 1 1", "expected a position: x y"},
        {"at 5 busy 1001", "busy takes the milliseconds each look for input takes (0 to 1000)"},
        {"at 1 move 1 1", "time 1 comes before the line above (5)"},
    };
    for (const Row& r : rows) {
        std::deque<ScriptEvent> out;
        ScriptError error;
        std::string script = "at 5 move 0 0\n\n" + std::string(r.line) + "\n";
        EXPECT_FALSE(parse_script(script, {640, 480}, out, error)) << r.line;
        EXPECT_EQ(error.line, 3) << r.line;
        EXPECT_EQ(error.message, r.message) << r.line;
    }
}

}  // namespace
