/*
 * Turns the text of a sound project into a ProjectDesc in one pass, line by line. SplitLine cuts a
 * line into words, the first word selects the statement, and the small validators check its
 * arguments before they are stored. Two pointers, group and event, hold the context: they decide
 * whether a statement is allowed and which entry it changes. The first fault ends the parse with
 * an empty result and a numbered error, so a caller never receives half a project.
 */
#include "platform/audio/sound_project.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vk2::plat::sound {
namespace {

// Splits one line into words: blanks separate, "#" ends the line, double
// quotes group a word. False for an unclosed quote.
bool SplitLine(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as a blank, so lines ending in CR LF give the same words as
        // lines ending in LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        std::string word;
        // Inside quotes blanks and "#" are plain text, and "" gives an empty word, which the
        // validators then refuse. There is no escape for a quote within a quoted word.
        if (c == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                return false;
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // A quote or "#" also ends a bare word, so ab"c d"#e gives the two words ab and c d.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#' && line[i] != '"')
                word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

bool ParseNumber(const std::string& text, float low, float high, float& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole word must be a number: "1.5x" stops at the x and fails, and "1e999" fails through
    // errno. The range is checked on the double, before narrowing, and out keeps its old value on
    // failure.
    if (errno != 0 || end == text.c_str() || *end != 0 || !std::isfinite(v) || v < low || v > high)
        return false;
    out = static_cast<float>(v);
    return true;
}

bool ParseFlag(const std::string& text, bool& out)
{
    if (text == "0" || text == "1") {
        out = text == "1";
        return true;
    }
    return false;
}

// A name may not be empty, too long, or hold control characters; a path of
// names (categories) may not have empty parts.
bool ValidName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxProjectName)
        return false;
    // The unsigned type matters: where char is signed, the bytes of UTF-8 text above 0x7F would be
    // negative and be refused as control characters.
    for (unsigned char c : name)
        if (c < 0x20)
            return false;
    return true;
}

bool ValidPath(const std::string& path)
{
    if (!ValidName(path) || path.front() == '/' || path.back() == '/' ||
        path.find("//") != std::string::npos)
        return false;
    return true;
}

bool HasCategory(const ProjectDesc& desc, const std::string& path)
{
    // "master" exists without being declared, so it serves as a parent or as an event's category
    // but is never in the list.
    if (path == "master")
        return true;
    for (const std::string& c : desc.categories)
        if (c == path)
            return true;
    return false;
}

}  // namespace

bool ParseProject(const char* text, size_t size, ProjectDesc& out, std::string& error)
{
    out = ProjectDesc{};
    error.clear();
    if (!text || size == 0) {
        error = "empty project file";
        return false;
    }
    if (size > kMaxProjectBytes) {
        error = "project file too large";
        return false;
    }
    // Without this check a zero byte would cut a word short in ParseNumber, which reads it through
    // c_str(): "1", a zero byte and "x" would pass as 1.
    if (std::memchr(text, 0, size)) {
        error = "project file holds a zero byte";
        return false;
    }
    bool sawMagic = false;
    size_t events = 0;
    ProjectGroupDesc* group = nullptr;
    ProjectEventDesc* event = nullptr;
    std::vector<std::string> w;
    size_t pos = 0;
    int lineNo = 0;
    // Clearing out leaves group and event dangling, so each use must return at once. The false it
    // yields is the parser's own result.
    auto fail = [&](const char* why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        out = ProjectDesc{};
        return false;
    };
    // An event can be checked for files only once it is complete: at the next event or group
    // statement, or at the end of the text. The error therefore names the line that ended the
    // event, not the one that began it.
    auto closeEvent = [&]() {
        if (event && event->files.empty())
            return false;
        return true;
    };
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n')
            ++end;
        const std::string line(text + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!SplitLine(line, w))
            return fail("unclosed quote");
        if (w.empty())
            continue;
        const std::string& key = w[0];
        if (!sawMagic) {
            if (key != kProjectMagic || w.size() != 2)
                return fail("not a sound project (no \"vk2-sound-project\" line)");
            if (w[1] != "1")
                return fail("unsupported project version");
            sawMagic = true;
            continue;
        }
        const size_t args = w.size() - 1;
        if (key == "project") {
            if (args != 1 || !ValidName(w[1]) || w[1].find('/') != std::string::npos)
                return fail("bad project name");
            if (!out.name.empty())
                return fail("second project statement");
            // Before an event the statement declares a category; once an event is open the same
            // word assigns one, in the branch further down. A group statement clears event, so
            // declarations are possible again after it.
            out.name = w[1];
        } else if (key == "category" && !event) {
            if (args != 1 || !ValidPath(w[1]) || w[1] == "master")
                return fail("bad category path");
            if (HasCategory(out, w[1]))
                return fail("category declared twice");
            // The parent is everything before the last slash: "a/b/c" needs "a/b" to be declared
            // already, which in turn needed "a". Parents thus come before their children in the
            // list.
            const size_t slash = w[1].rfind('/');
            if (slash != std::string::npos && !HasCategory(out, w[1].substr(0, slash)))
                return fail("parent category not declared");
            out.categories.push_back(w[1]);
        } else if (key == "group") {
            if (out.name.empty())
                return fail("group before the project statement");
            if (!closeEvent())
                return fail("event without a file");
            if (args != 1 || !ValidPath(w[1]))
                return fail("bad group name");
            for (const ProjectGroupDesc& g : out.groups)
                if (g.name == w[1])
                    return fail("group declared twice");
            out.groups.push_back({w[1], {}});
            // push_back may move the groups, so the pointer is taken anew each time. The event
            // pointer belongs to the former group and must be dropped too.
            group = &out.groups.back();
            event = nullptr;
        } else if (key == "event") {
            if (!group)
                return fail("event outside a group");
            if (!closeEvent())
                return fail("event without a file");
            if (args != 1 || !ValidName(w[1]) || w[1].find('/') != std::string::npos)
                return fail("bad event name");
            for (const ProjectEventDesc& e : group->events)
                if (e.name == w[1])
                    return fail("event declared twice");
            // The count runs over all groups together; event number 4096 is accepted and the next
            // one fails.
            if (++events > kMaxProjectEvents)
                return fail("too many events");
            group->events.push_back({});
            event = &group->events.back();
            event->name = w[1];
        } else if (!event) {
            return fail(("unknown statement '" + key.substr(0, 64) + "'").c_str());
        } else if (key == "file") {
            if (args != 1 || !ValidName(w[1]))
                return fail("bad file path");
            if (event->files.size() >= 64)
                return fail("too many files");
            event->files.push_back(w[1]);
        } else if (key == "category") {
            if (args != 1 || !HasCategory(out, w[1]))
                return fail("unknown category");
            event->category = w[1] == "master" ? std::string() : w[1];
        } else if (key == "volume") {
            if (args != 1 || !ParseNumber(w[1], 0.0f, 10.0f, event->volume))
                return fail("bad volume");
        } else if (key == "pitch") {
            if (args != 1 || !ParseNumber(w[1], 0.01f, 8.0f, event->pitch))
                return fail("bad pitch");
        } else if (key == "loop") {
            if (args != 1 || !ParseFlag(w[1], event->loop))
                return fail("bad loop flag");
        } else if (key == "stream") {
            if (args != 1 || !ParseFlag(w[1], event->stream))
                return fail("bad stream flag");
        } else if (key == "mode") {
            if (args != 1 || (w[1] != "2d" && w[1] != "3d"))
                return fail("bad mode");
            event->is3d = w[1] == "3d";
        } else if (key == "distance") {
            // Equal distances are accepted. The minimum may already be stored when the maximum
            // turns out bad, which does no harm because fail discards everything.
            if (args != 2 || !ParseNumber(w[1], 0.001f, 1e9f, event->minDistance) ||
                !ParseNumber(w[2], 0.001f, 1e9f, event->maxDistance) ||
                event->maxDistance < event->minDistance)
                return fail("bad distances");
        } else {
            return fail(("unknown statement '" + key.substr(0, 64) + "'").c_str());
        }
    }
    ++lineNo;
    if (!sawMagic)
        return fail("not a sound project (no \"vk2-sound-project\" line)");
    if (out.name.empty())
        return fail("no project statement");
    if (!closeEvent())
        return fail("event without a file");
    return true;
}

}  // namespace vk2::plat::sound
