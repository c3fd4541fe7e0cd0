#pragma once
// A level's entity document ("Scene.xml"): read and checked before anything
// of it is used, so that a damaged file is refused as a whole with the
// reason, rather than giving a level with whatever part of it parsed.
#include <string>

#include "core/xml/xml_document.h"

namespace vk2::ai {

// The deepest nesting of elements a level document may have; the document's
// own form is five deep (Scene, EntityContainer, Entity, ActionList,
// FireAction).
constexpr int kMaxLevelDocumentDepth = 64;

enum class LevelDocumentStatus {
    kLoaded,      // read, and every check passed
    kMissing,     // no such file: a level without entities
    kIncomplete,  // read, but without its "Scene" or "EntityContainer" element
    kDamaged,     // not parsed, nested too deep, or an entity's values are bad
};

// Reads the file into doc and checks it: the parser's status, the nesting
// depth, the "Scene" and "EntityContainer" elements, and for every "Entity"
// a name, a definition and a finite "Pos" (and "Rot" when given). reason
// receives, for an incomplete or damaged file, one line naming the file and
// the fault.
LevelDocumentStatus LoadLevelDocument(const char* file, xml::Document& doc, std::string& reason);

// The "Scene" element of a checked document.
xml::Node LevelDocumentScene(const xml::Document& doc);

// The document path of a level folder (a path ending in a separator).
std::string LevelDocumentPath(const char* levelFolder);

}  // namespace vk2::ai
