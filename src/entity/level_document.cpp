/*
 * Parses a level's entity file and checks it from the outside in, stopping at the first fault.
 * LoadLevelDocument leads: it bounds the nesting, finds the scene and its container, then tests
 * the entities one by one, with Reason wording each refusal. The document keeps what was parsed
 * even when it is refused, so callers must go by the returned status.
 */
#include "entity/level_document.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/file_server.h"

namespace vk2::ai {

namespace {

// A text of exactly count numbers, each finite, blanks between them.
bool ReadFiniteNumbers(const char* text, int count) {
    // For a count of 3, "1 2 3" passes, while "1 2" runs out of text and "1 2 3 4" leaves some
    // over; both fail.
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (!*p) return false;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(p, &end);
        // strtod accepts "nan" and "inf" and turns "1e999" into infinity, so a successful parse is
        // not enough. The bound also keeps the value within the range of a float.
        if (end == p || !std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
        // A number must end at a blank or at the end of the text, so "1,2,3" fails at the first
        // comma.
        if (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') return false;
        p = end;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return *p == 0;
}

// The depth of the deepest element, walked without recursion; stops counting
// once past the bound.
int ElementDepth(xml::Node top) {
    // top itself is not counted: called on the document, Scene/EntityContainer/Entity gives 3.
    int deepest = 0, depth = 0;
    xml::Node node = top.first_child();
    if (!node) return 0;
    depth = 1;
    while (node) {
        // Texts and comments are walked too but do not count as depth.
        if (node.type() == pugi::node_element && depth > deepest) {
            deepest = depth;
            if (deepest > kMaxLevelDocumentDepth) return deepest;
        }
        if (xml::Node child = node.first_child()) {
            node = child;
            ++depth;
            continue;
        }
        // Climbs until some ancestor has a next sibling. Coming back to top means that the whole
        // tree has been seen.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == top) return deepest;
        }
        if (node) node = node.next_sibling();
    }
    return deepest;
}

template <typename... Args>
void Reason(std::string& out, const char* file, const char* format, Args... args) {
    // A longer message is cut to fit. The file name is added outside the buffer, so it is never
    // cut.
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    out = std::string("Level document '") + file + "' is damaged: " + text;
}

}  // namespace

std::string LevelDocumentPath(const char* levelFolder) { return std::string(levelFolder ? levelFolder : "") + "Scene.xml"; }

xml::Node LevelDocumentScene(const xml::Document& doc) {
    xml::Node root = doc.Root();
    // Root may be the Scene element itself or a node that holds it.
    return std::strcmp(root.name(), "Scene") == 0 ? root : root.child("Scene");
}

LevelDocumentStatus LoadLevelDocument(const char* file, xml::Document& doc, std::string& reason) {
    // Cleared first, so a missing or a loaded file leaves no reason from an earlier call.
    reason.clear();
    if (!file || !FileServer::FileExists(file)) return LevelDocumentStatus::kMissing;
    if (!doc.Load(file)) {
        const pugi::xml_parse_result& r = doc.Result();
        if (r.status == pugi::status_internal_error || r.status == pugi::status_file_not_found)
            Reason(reason, file, "it cannot be read");
        else
            Reason(reason, file, "%s at byte %lld", r.description(), static_cast<long long>(r.offset));
        return LevelDocumentStatus::kDamaged;
    }
    const int depth = ElementDepth(doc.Pugi());
    if (depth > kMaxLevelDocumentDepth) {
        Reason(reason, file, "elements nested deeper than %d", kMaxLevelDocumentDepth);
        return LevelDocumentStatus::kDamaged;
    }
    xml::Node scene = LevelDocumentScene(doc);
    if (!scene) {
        Reason(reason, file, "no 'Scene' element");
        return LevelDocumentStatus::kIncomplete;
    }
    xml::Node entities = scene.child("EntityContainer");
    if (!entities) {
        Reason(reason, file, "no 'EntityContainer' element");
        return LevelDocumentStatus::kIncomplete;
    }
    // Counts Entity elements from 0 and passes over other tags; it identifies an entity that has
    // no name to report.
    int index = 0;
    for (xml::Node e = entities.child("Entity"); e; e = e.next_sibling("Entity"), ++index) {
        const char* name = e.attribute("Name").value();
        if (!*name) {
            Reason(reason, file, "entity %d has no 'Name'", index);
            return LevelDocumentStatus::kDamaged;
        }
        if (!*e.attribute("Def").value()) {
            Reason(reason, file, "entity '%.64s' has no 'Def'", name);
            return LevelDocumentStatus::kDamaged;
        }
        // A missing attribute reads as an empty text, so an entity without Pos is refused here
        // too.
        if (!ReadFiniteNumbers(e.attribute("Pos").value(), 3)) {
            Reason(reason, file, "entity '%.64s' needs 'Pos' of three finite numbers", name);
            return LevelDocumentStatus::kDamaged;
        }
        pugi::xml_attribute rot = e.attribute("Rot");
        // Rot may be left out, but one that is present and empty fails.
        if (rot && !ReadFiniteNumbers(rot.value(), 4)) {
            Reason(reason, file, "entity '%.64s' needs 'Rot' of four finite numbers", name);
            return LevelDocumentStatus::kDamaged;
        }
    }
    return LevelDocumentStatus::kLoaded;
}

}  // namespace vk2::ai
