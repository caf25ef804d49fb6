// Scene files written as text: a length in frames, materials and a tree of objects (dummies,
// time mappers, procedural objects, particle systems and whole scenes merged in from other
// animations), every object with optional keyframe tracks. Read with the script scanner.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine3d/model/file3d.h"
#include "engine3d/model/shapetable.h"

class cScanner;

class cText3Dfile : public c3Dscenereader {
public:
    // 1 when the whole file parsed (the object tree is then logged); 0 after a scanner error,
    // which the scanner has logged with its place.
    int load(const char* fileName) override;
    std::unique_ptr<c3Dfile> clone() const override;
    // While a definition is being read, the objects it already holds count as well: a node
    // may name an earlier sibling inside the same enclosing object.
    c3Dobject* findObject(const char* objectName) const override;

    // Appends node at the end of first's sibling chain, with first's parent.
    void appendSibling(c3Dobject& first, std::unique_ptr<c3Dobject> node);
    // The `parameter` block: keyframe tracks of node.
    void parseTracks(c3Dobject& node);
    // Each reads one object of its type (the type word already passed) and returns the node;
    // parseShape those of the shape table.
    std::unique_ptr<c3Dobject> parseTemporary();
    std::unique_ptr<c3Dobject> parseTimeMapper();
    std::unique_ptr<c3Dobject> parseMerge();
    std::unique_ptr<c3Dobject> parseShape(const char* typeWord) override;
    // The type word and the object of that type.
    std::unique_ptr<c3Dobject> parseObject();
    // The statements of the scene up to its closing brace.
    void parseSceneBody();
    // The whole file: `scene` frames `{` statements `}`, then the object tree to the logbook.
    void parseFile();

    cScanner* scanner = nullptr;  // only during a load

private:
    // `"name" { statements }` for node: `object` and `parameter`, then whatever typeStatement
    // takes (it returns false for a word that is not its own); anything else is a syntax error.
    void parseObjectBody(c3Dobject& node, const std::function<bool(cScanner&)>& typeStatement);
    // Stops a subtree that would nest deeper than the tree walks go when it hangs below parent
    // (null: at the top level).
    void checkDepth(const c3Dobject* parent, const c3Dobject& subtree);
    // The scene a merge names, from the opener, copied with new serials.
    std::unique_ptr<c3Dfile> copyMergedScene(const std::string& sceneName);

    int nesting = 0;  // object definitions inside object definitions
    std::vector<c3Dobject*> openNodes;  // the definitions being read, outermost first
};
