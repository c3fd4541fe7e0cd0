// A running script server for each test and helpers that run script text
// and read back results and error messages.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "script/script_server.h"

namespace vk2::test {

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g_scriptServer.Init()) << g_scriptServer.GetLastError(); }
    void TearDown() override { g_scriptServer.Shutdown(); }

    lua_State* L() const { return g_scriptServer.GetState(); }

    // Runs the text; false and the last error on failure.
    bool Run(const std::string& text) { return g_scriptServer.ExecString(text.c_str(), "test"); }

    // The message a script snippet raises, or "" when it raises none.
    std::string ErrorOf(const std::string& body) {
        const std::string text = "local ok, e = pcall(function() " + body +
                                 " end)\n__err = (not ok) and tostring(e) or ''";
        EXPECT_TRUE(Run(text)) << g_scriptServer.GetLastError();
        const char* err = "";
        g_scriptServer.Globals().GetString("__err", err);
        return err;
    }

    // The value of a Lua expression as text: numbers rounded to 4 decimals,
    // Vec2/Vec3/Quat as their components, errors as "error: <message>".
    std::string Show(const std::string& expression) {
        static const char kShow[] =
            "local function r(x) x = math.floor(x * 10000 + 0.5) / 10000 "
            "  if x == 0 then x = 0 end return tostring(x) end\n"
            "local function show(v)\n"
            "  if type(v) == 'number' then return r(v) end\n"
            "  if type(v) ~= 'userdata' then return tostring(v) end\n"
            "  local okw, w = pcall(function() return v.w end)\n"
            "  if okw then return '(' .. r(v.x) .. ',' .. r(v.y) .. ',' .. r(v.z) .. ',' .. r(w) .. ')' end\n"
            "  local okz, z = pcall(function() return v.z end)\n"
            "  if okz then return '(' .. r(v.x) .. ',' .. r(v.y) .. ',' .. r(z) .. ')' end\n"
            "  return '(' .. r(v.x) .. ',' .. r(v.y) .. ')'\n"
            "end\n";
        // A body of statements is taken as it is.
        const bool isBody = expression.find("return ") != std::string::npos ||
                            expression.rfind("local ", 0) == 0;
        const std::string body = isBody ? expression
                                     : "return " + expression;
        const std::string text = std::string(kShow) + "local ok, v = pcall(function() " + body +
                                 " end)\n" +
                                 "__shown = ok and show(v) or ('error: ' .. tostring(v))";
        if (!Run(text)) return "run failed: " + std::string(g_scriptServer.GetLastError());
        const char* shown = "";
        g_scriptServer.Globals().GetString("__shown", shown);
        return shown;
    }
};

}  // namespace vk2::test
