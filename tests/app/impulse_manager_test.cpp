/*
 * Checks key bindings from their text form to the commands they produce. Tests bind through
 * BindKeys or the console's bind command, press keys through the fixture's Key, and read the
 * resulting command text with TakeCommandText. That call also empties the text, so a comparison
 * covers just what happened since the previous one. Commands starting with + have a matching -
 * command on release, while others leave an empty line. Key and mode state carries over between
 * the steps of a test, so their order matters.
 */
#include "app/input/impulse_manager.h"

#include "app/input/key_names.h"
#include "support/log_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace vk2;

namespace {

class Bindings : public test::InputFixture {
protected:
    ImpulseManager& M() { return *GetImpulseManager(); }
    // Goes through the console parser, so quoting and argument errors are covered too, which
    // direct BindKeys calls pass by.
    static void Run(const char* line) { ExecuteCommandLine(line); }
};

// The letters have their ASCII codes; 17 and 16 are the Windows virtual-key codes of Ctrl and
// Shift.
constexpr int A = 65, B = 66, CTRL = 17, SHIFT = 16;

}  // namespace

// Names are matched without regard to case, and spaces and quotes around them are dropped. Slots
// without a key hold 331, one past the highest key code, so a short combination still fills all
// three.
TEST(KeyText, Parsing)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t keys[3];
    };
    const Case cases[] = {
        {"a", true, {A, 331, 331}},
        {"ctrl+a", true, {CTRL, A, 331}},
        {"CTRL + A", true, {CTRL, A, 331}},
        {"'ctrl'+\"a\"", true, {CTRL, A, 331}},
        {"shift+ctrl+a+b", true, {SHIFT, CTRL, A}},  // a fourth name is not taken
        {"ctrl+;", true, {CTRL, 186, 331}},
        {"ctrl+nokey", false, {}},
        {"", false, {}},
        {" + ", false, {}},
        // Only the first 29 characters count: the third name is cut to "x".
        {"xinput_lshift+xinput_rthumb+xinput_a", true, {239, 238, 88}},
        {"ctrl+xinput_lshift+xinput_rthumb", false, {}},  // "xinput_rth"
    };
    for (const Case& c : cases) {
        int32_t keys[3];
        EXPECT_EQ(ParseKeyText(c.text, keys), c.ok) << c.text;
        // After a failed parse the array's contents are not part of the contract, so they are not
        // compared.
        if (c.ok) {
            EXPECT_EQ(keys[0], c.keys[0]) << c.text;
            EXPECT_EQ(keys[1], c.keys[1]) << c.text;
            EXPECT_EQ(keys[2], c.keys[2]) << c.text;
        }
    }
}

// The second round binds the same keys in the same mode again, which replaces the binding. Both
// keys are let go at the end of a round, and the key that was already up must add no second stop
// command.
TEST_F(Bindings, HeldCombinationStartsOnceAndStopsWithEitherKey)
{
    for (int released : {CTRL, A}) {
        ASSERT_TRUE(BindKeys("ctrl+a", "+camRotateLeft", 1));
        Key(CTRL, true);
        EXPECT_EQ(TakeCommandText(), "");
        Key(A, true);
        EXPECT_EQ(TakeCommandText(), "+camRotateLeft\n");
        Key(released, false);
        EXPECT_EQ(TakeCommandText(), "-camRotateLeft\n") << released;
        Key(CTRL, false);
        Key(A, false);
        EXPECT_EQ(TakeCommandText(), "");
    }
}

// A binding is held back while a longer one containing its keys is complete. Pressing ctrl
// therefore stops +left before +rotate starts, and letting go of ctrl hands control back to the a
// key that is still down.
TEST_F(Bindings, LongerCombinationShadowsItsPart)
{
    ASSERT_TRUE(BindKeys("a", "+left", 1));
    ASSERT_TRUE(BindKeys("ctrl+a", "+rotate", 1));
    Key(A, true);
    EXPECT_EQ(TakeCommandText(), "+left\n");
    Key(CTRL, true);
    EXPECT_EQ(TakeCommandText(), "-left\n+rotate\n");
    Key(CTRL, false);
    EXPECT_EQ(TakeCommandText(), "-rotate\n+left\n");
    Key(A, false);
    EXPECT_EQ(TakeCommandText(), "-left\n");

    // Pressed the other way round, a alone never starts.
    Key(CTRL, true);
    Key(A, true);
    EXPECT_EQ(TakeCommandText(), "+rotate\n");
}

// Key order is part of a binding's identity, so this makes two bindings. For shadowing only the
// set of keys counts, so with both keys down each holds the other back and neither command runs.
TEST_F(Bindings, SameKeysInAnotherOrderShadowEachOther)
{
    ASSERT_TRUE(BindKeys("ctrl+a", "one", 1));
    ASSERT_TRUE(BindKeys("a+ctrl", "two", 1));
    EXPECT_EQ(M().BindingCount(), 2);
    Key(CTRL, true);
    Key(A, true);
    EXPECT_EQ(TakeCommandText(), "");
}

// The third argument is a bit mask of control modes. For the same keys, an equal mask replaces the
// binding, a disjoint one adds another, and one that overlaps without being equal is refused: 3
// shares bit 1 with the old mask 1, while 2 shares nothing with it.
TEST_F(Bindings, MakingReplacingAndRemoving)
{
    test::LogCapture log;
    ASSERT_TRUE(BindKeys("a", "first", 1));
    EXPECT_FALSE(BindKeys("a", "other", 3));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to bind: new control mode (3) collides with the old one (1)"));
    EXPECT_TRUE(BindKeys("a", "mode two", 2));  // no overlap: a second binding
    EXPECT_EQ(M().BindingCount(), 2);

    ASSERT_TRUE(BindKeys("a", "second", 1));
    ASSERT_EQ(M().BindingCount(), 2);
    // Replacing keeps the binding's place in the table, so index 0 now has the new command.
    EXPECT_STREQ(M().BindingAt(0).command.CStr(), "second");
    EXPECT_EQ(M().BindingAt(0).impulseId, 1000);
    EXPECT_TRUE(M().BindingAt(0).userBinding);

    ASSERT_TRUE(BindKeys("a", "", 1));
    ASSERT_EQ(M().BindingCount(), 1);
    // Removal closes the gap, which moves the mode two binding from index 1 to index 0.
    EXPECT_STREQ(M().BindingAt(0).command.CStr(), "mode two");
    EXPECT_TRUE(BindKeys("b", "", 1));  // nothing to remove: succeeds
    EXPECT_EQ(M().BindingCount(), 1);

    EXPECT_FALSE(BindKeys("nokey", "x", 1));
    // A mask of 0 names no mode at all and is refused.
    EXPECT_FALSE(BindKeys("a", "x", 0));

    // Long commands are cut to 128 characters.
    const std::string longCommand(200, 'c');
    ASSERT_TRUE(BindKeys("b", longCommand.c_str(), 1));
    EXPECT_EQ(M().BindingAt(1).command.Length(), 128u);
}

TEST_F(Bindings, TableHoldsTwoHundredFiftySixBindings)
{
    // Every key alone, then shift with the first keys, makes 256 combinations.
    int made = 0;
    for (const KeyName* k = KeyNameTable(); k->name; ++k, ++made)
        ASSERT_TRUE(BindKeys(k->name, "x", 1)) << k->name;
    // The count goes on from the first loop while the key names start again. The null end of the
    // table is not tested here, so the table needs at least 128 names to reach 256 in one more
    // pass.
    for (const KeyName* k = KeyNameTable(); made < 256; ++k, ++made)
        ASSERT_TRUE(BindKeys((std::string("shift+") + k->name).c_str(), "x", 1)) << k->name;
    ASSERT_EQ(M().BindingCount(), 256);
    test::LogCapture log;
    // These keys in this order are not bound yet, so they would need a 257th entry.
    EXPECT_FALSE(BindKeys("ctrl+shift", "x", 1));
    EXPECT_EQ(M().BindingCount(), 256);
    Run("bind ctrl+alt x");
    EXPECT_EQ(log.Console().back(), "^1failed to bind 'ctrl+alt' to command 'x'");
    EXPECT_TRUE(BindKeys("a", "replaced", 1));  // replacing still works
}

TEST_F(Bindings, BindCommandArgumentsAndErrors)
{
    test::LogCapture log;
    Run("bind a");
    Run("bind a b c d");
    Run("bind a x 0");
    Run("bind a x abc");
    Run("bind nokey \"say hi\"");
    // The first two lines have too few and too many arguments. A mode of 0 and a mode that is no
    // number give the same message, and the quoted words count as one command.
    const std::vector<std::string> expected = {
        "usage: /bind <key> <command> [<mode>]",
        "usage: /bind <key> <command> [<mode>]",
        "^1failed to bind: bad control mode '0'",
        "^1failed to bind: bad control mode 'abc'",
        "^1failed to bind 'nokey' to command 'say hi'",
    };
    EXPECT_EQ(log.Console(), expected);
    EXPECT_EQ(M().BindingCount(), 0);

    Run("bind ctrl+a \"+camRotateLeft\" 3");
    // Single quotes around the argument let the double quotes inside reach the stored command.
    Run("bind b 'echo \"b\"'");
    ASSERT_EQ(M().BindingCount(), 2);
    EXPECT_EQ(M().BindingAt(0).modeMask, 3u);
    EXPECT_STREQ(M().BindingAt(1).command.CStr(), "echo \"b\"");
    Run("bind ctrl+a \"\" 3");  // an empty command removes
    EXPECT_EQ(M().BindingCount(), 1);
}

// Changing the mode stops bindings that the new mode does not include and starts held + commands
// that it does. In the expected text after the change to the console, -forward belongs to w, and
// the empty line is the release of e, whose command has no - form.
TEST_F(Bindings, ModeChangeReleasesAndRestartsHeldCommands)
{
    ASSERT_TRUE(BindKeys("w", "+forward", 1));
    ASSERT_TRUE(BindKeys("e", "use", 1));
    ASSERT_TRUE(BindKeys("q", "+menuOnly", 2));
    Key('W', true);
    Key('E', true);
    EXPECT_EQ(TakeCommandText(), "+forward\nuse\n");
    // The return value is the mode that was active before the call.
    EXPECT_EQ(SetControlMode(kControlConsole), 1u);
    EXPECT_EQ(TakeCommandText(), "-forward\n\n");
    Key('Q', true);  // a binding of another mode does not react
    EXPECT_EQ(TakeCommandText(), "");
    SetControlMode(kControlGame);
    // The held command restarts; the one-shot command is not repeated.
    EXPECT_EQ(TakeCommandText(), "+forward\n");
    SetControlMode(kControlGame);  // no change, nothing happens
    EXPECT_EQ(TakeCommandText(), "");
    // The q key has been down since console mode, so entering a mode that its mask covers starts
    // its command without a new press.
    SetControlMode(kControlUi);
    EXPECT_EQ(TakeCommandText(), "-forward\n+menuOnly\n");
}

// Removing all bindings drops the running +rotate silently. Its active count must still return to
// zero, or a binding made later for the same impulse would not start.
TEST_F(Bindings, UnbindAllKeepsOtherBindingsAndResetsHeldOnes)
{
    ASSERT_TRUE(BindKeys("a", "+left", 1));
    ASSERT_TRUE(BindKeys("ctrl+a", "+rotate", 1));
    Key(CTRL, true);
    Key(A, true);
    EXPECT_EQ(TakeCommandText(), "+rotate\n");
    Run("unbindall");
    EXPECT_EQ(M().BindingCount(), 0);
    EXPECT_EQ(TakeCommandText(), "");  // no release commands
    EXPECT_EQ(M().ActiveCount(kUserImpulseId), 0);

    // A reloaded configuration binds again while the keys are held: letting
    // go of ctrl restarts a, which needs the active count back at zero.
    ASSERT_TRUE(BindKeys("a", "+left", 1));
    ASSERT_TRUE(BindKeys("ctrl+a", "+rotate", 1));
    Key(CTRL, false);
    EXPECT_EQ(TakeCommandText(), "+left\n");
}

TEST_F(Bindings, QueriesByKeysAndByCommand)
{
    ASSERT_TRUE(BindKeys("ctrl+a", "+rotate", 3));
    ASSERT_TRUE(BindKeys("b", "+rotate", 3));
    ASSERT_TRUE(BindKeys("c", "+rotate", 1));
    std::vector<BoundCommand> found;
    // Asking for mode 2 finds the binding because its mask 3 contains that bit.
    ASSERT_TRUE(M().GetCommandByKeys("ctrl+a", 2, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0].command.CStr(), "+rotate");
    EXPECT_EQ(found[0].modeMask, 3u);
    // The result tells whether the key text could be parsed, not whether something was found. This
    // order of keys is valid but unbound, so the call succeeds and empties the list.
    EXPECT_TRUE(M().GetCommandByKeys("a+ctrl", 3, found));
    EXPECT_TRUE(found.empty());
    test::LogCapture log;
    EXPECT_FALSE(M().GetCommandByKeys("nokey", 1, found));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "GetCommandByKeys(): cannot parse key string"));

    KeysOfCommand keys;
    M().FindKeysOfCommand("+rotate", 3, keys);
    // The binding of c has mask 1, which does not cover the requested 3, so two remain.
    ASSERT_EQ(keys.count, 2);
    ASSERT_EQ(keys.bindings[0].count, 2);
    EXPECT_STREQ(keys.bindings[0].names[0].CStr(), "ctrl");
    EXPECT_STREQ(keys.bindings[0].names[1].CStr(), "a");
    EXPECT_STREQ(keys.bindings[1].names[0].CStr(), "b");
    // Commands are compared with case, and the count left by the previous query is cleared.
    M().FindKeysOfCommand("+Rotate", 3, keys);
    EXPECT_EQ(keys.count, 0);
}

// Lines come out in character order of the key text, where ; sorts before the letters, and not in
// the order of binding. Mode 1 is left unwritten while 3 is appended. A command containing double
// quotes is wrapped in single quotes so that it can be read back.
TEST_F(Bindings, WrittenSortedByKeyTextWithModesAndQuotes)
{
    ASSERT_TRUE(BindKeys("w", "+forward", 1));
    ASSERT_TRUE(BindKeys("ctrl+a", "+camRotateLeft", 3));
    ASSERT_TRUE(BindKeys(";", "echo semicolon", 1));
    ASSERT_TRUE(BindKeys("a", "say \"hi\"", 1));
    ASSERT_TRUE(BindKeys("b", "say #1", 1));  // no configuration line can carry it
    test::LogCapture log;
    std::string text;
    WriteBindings(text);
    EXPECT_EQ(text,
              "bind \";\" \"echo semicolon\"\r\n"
              "bind a 'say \"hi\"'\r\n"
              "bind ctrl+a \"+camRotateLeft\" 3\r\n"
              "bind w \"+forward\"\r\n");
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "say #1"));
}

// Unlike the written configuration, this list keeps the order of binding and prints the mode even
// when it is 1. A lone word filters by part of the command; after the word key, the filter matches
// a key at any position of the combination, so ctrl also finds shift+ctrl.
TEST_F(Bindings, BindListFormatsAndFilters)
{
    ASSERT_TRUE(BindKeys("ctrl+a", "+camRotateLeft", 3));
    ASSERT_TRUE(BindKeys("b", "+forward", 1));
    ASSERT_TRUE(BindKeys("shift+ctrl", "crouch", 1));
    {
        test::LogCapture log;
        Run("bindList");
        const std::vector<std::string> expected = {
            "bind ctrl+a ^5\"+camRotateLeft\" 3",
            "bind b ^5\"+forward\" 1",
            "bind shift+ctrl ^5\"crouch\" 1",
            "\n3 bindings\n",
        };
        EXPECT_EQ(log.Console(), expected);
    }
    {
        test::LogCapture log;
        Run("bindList forward");
        const std::vector<std::string> expected = {"bind b ^5\"+forward\" 1", "\n1 bindings\n"};
        EXPECT_EQ(log.Console(), expected);
    }
    {
        test::LogCapture log;
        Run("bindList key ctrl");
        const std::vector<std::string> expected = {
            "bind ctrl+a ^5\"+camRotateLeft\" 3",
            "bind shift+ctrl ^5\"crouch\" 1",
            "\n2 bindings\n",
        };
        EXPECT_EQ(log.Console(), expected);
    }
    {
        test::LogCapture log;
        Run("bindList Key nokey");
        EXPECT_EQ(log.Console(), std::vector<std::string>{"\n0 bindings\n"});
    }
}

// The word after bind is completed with key names and the one after that with commands and quoted
// variable names.
TEST_F(Bindings, CompletionOffersKeysThenCommands)
{
    class List : public CompletionList {
    public:
        std::vector<std::string> lines;

    protected:
        void AddLine(const char* line) override { lines.push_back(line); }
    };
    ConsoleCommand* bind = FindCommand("bind");
    ASSERT_NE(bind, nullptr);
    ASSERT_NE(bind->complete, nullptr);
    CommandArgs typed;
    typed.TokenizeLine("bind ct");
    List keys;
    bind->complete(typed, keys);
    // All key names are offered although ct was typed, so the partial word does not narrow the
    // list here.
    ASSERT_EQ(keys.lines.size(), static_cast<size_t>(kKeyNameCount));
    EXPECT_EQ(keys.lines[0], "bind backspace");

    typed.TokenizeLine("bind ctrl bin");
    List commands;
    bind->complete(typed, commands);
    EXPECT_NE(std::find(commands.lines.begin(), commands.lines.end(), "bind ctrl bindList"),
              commands.lines.end());
    if (CVarCount() > 0) {
        const std::string first = std::string("bind ctrl \"") + CVarAt(0)->Name() + "\"";
        EXPECT_NE(std::find(commands.lines.begin(), commands.lines.end(), first), commands.lines.end());
    }
}
