/*
 * Checks a source tree's #include lines against the rules in layers.txt and returns a list of
 * problem strings, empty when none are found. ReadRules fills Rules first, then every .h and .cpp
 * file below sourceDir is read in sorted path order and each include line that IncludedName finds
 * is tested. Angle includes of system headers are confined to the platform folder unless a header
 * rule allows the folder. Quoted includes into a layered folder are checked against forbid,
 * contract and layer order, and permitted cross-folder includes become edges that FindCycle walks
 * to report folders including each other.
 */
#include "layers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Folder names are paths relative to sourceDir with forward slashes, matching generic_string.
struct Rules {
    std::map<std::string, int> layerOf;                   // folder -> layer, 0 at the bottom
    std::map<std::string, std::set<std::string>> allowed;  // header -> folders outside platform
    std::map<std::string, std::string> contract;  // folder -> the only header of it others include
    std::map<std::string, std::set<std::string>> forbidden;  // folder -> headers it must not include
};

// Whether folder is the folder outer or one of its subfolders.
bool Within(const std::string& folder, const std::string& outer) {
    return folder == outer || folder.starts_with(outer + "/");
}

// The deepest folder with a layer that holds the path (a file or an include), or "".
std::string LayerFolderOf(const Rules& rules, const std::string& path) {
    // Tries each prefix ending before a slash, so the last component, the file name, never counts.
    // For "a/b/c.h" with layers a and a/b it tries a, then a/b, and returns a/b.
    std::string best;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (rules.layerOf.count(path.substr(0, slash))) best = path.substr(0, slash);
    return best;
}

bool ReadRules(const fs::path& file, Rules* rules, std::vector<std::string>* problems) {
    std::ifstream in(file);
    if (!in) {
        problems->push_back("cannot read " + file.string());
        return false;
    }
    std::string line;
    // Each layer line gets the next number, so earlier lines are lower layers.
    int layer = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name;
        // Blank lines and lines whose first word starts with `#` are skipped.
        if (!(words >> kind) || kind[0] == '#') continue;
        if (kind == "layer") {
            while (words >> name) rules->layerOf[name] = layer;
            layer++;
        } else if (kind == "header" && words >> name) {
            std::string folder;
            while (words >> folder) rules->allowed[name].insert(folder);
        } else if (kind == "contract" && words >> name && words >> rules->contract[name]) {
        } else if (kind == "forbid" && words >> name) {
            std::string header;
            while (words >> header) rules->forbidden[name].insert(header);
        } else {
            // Unknown or incomplete lines are reported but do not stop reading; only an unreadable
            // file returns false.
            problems->push_back(file.string() + ": cannot read the line \"" + line + "\"");
        }
    }
    return true;
}

// The text between the quotes or angle brackets of an include line; false for other lines.
bool IncludedName(const std::string& line, std::string* name, bool* angle) {
    // The directive may be indented, but "# include" with a space is not matched.
    size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) return false;
    size_t open = line.find_first_of("\"<", hash + 8);
    if (open == std::string::npos) return false;
    *angle = line[open] == '<';
    size_t close = line.find(*angle ? '>' : '"', open + 1);
    if (close == std::string::npos) return false;
    *name = line.substr(open + 1, close - open - 1);
    return true;
}

// True only for names that contain a dot and do not end in intrin.h.
bool IsSystemHeader(const std::string& name) {
    // Standard C++ headers have no extension; the compiler's intrinsics are no system service.
    if (name.find('.') == std::string::npos) return false;
    return !name.ends_with("intrin.h");
}

// Depth-first search for a folder that reaches itself; the cycle's folders in order.
bool FindCycle(const std::map<std::string, std::set<std::string>>& edges, const std::string& folder,
               std::map<std::string, int>* state, std::vector<std::string>* path) {
    (*state)[folder] = 1;
    path->push_back(folder);
    auto out = edges.find(folder);
    if (out != edges.end()) {
        for (const std::string& next : out->second) {
            // 0 means unseen, 1 on the current path and 2 finished; meeting a 1 closes a cycle,
            // and path then ends with that folder repeated.
            int s = (*state)[next];
            if (s == 1) {
                path->push_back(next);
                return true;
            }
            if (s == 0 && FindCycle(edges, next, state, path)) return true;
        }
    }
    // A folder with no cycle below it is popped and marked 2 so later searches skip it.
    path->pop_back();
    (*state)[folder] = 2;
    return false;
}

}  // namespace

std::vector<std::string> CheckLayers(const std::string& sourceDir) {
    std::vector<std::string> problems;
    Rules rules;
    // Without a readable layers.txt no file is checked.
    if (!ReadRules(fs::path(sourceDir) / "layers.txt", &rules, &problems)) return problems;

    std::map<std::string, std::set<std::string>> edges;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir))
        if (entry.is_regular_file() && (entry.path().extension() == ".h" || entry.path().extension() == ".cpp"))
            files.push_back(entry.path());
    // Sorting makes the order of problems independent of the directory listing order.
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        const fs::path relative = fs::relative(file, sourceDir);
        // Subfolders with a layer of their own are folders in their own right.
        const std::string folder = relative.parent_path().generic_string();
        const std::string where = relative.generic_string();
        if (folder.empty()) continue;  // no folder: not part of a layer
        auto own = rules.layerOf.find(folder);
        // A subfolder needs its own layer line; it does not inherit its parent's.
        if (own == rules.layerOf.end()) {
            problems.push_back(where + ": the folder " + folder + " has no layer in layers.txt");
            continue;
        }
        std::ifstream in(file);
        std::string line, name;
        bool angle = false;
        for (int number = 1; std::getline(in, line); number++) {
            if (!IncludedName(line, &name, &angle)) continue;
            const std::string at = where + ":" + std::to_string(number) + ": ";
            if (angle) {
                auto allowed = rules.allowed.find(name);
                // Outside platform, a system header is a problem unless a header line lists this
                // exact folder for it.
                if (IsSystemHeader(name) && folder != "platform" &&
                    (allowed == rules.allowed.end() || !allowed->second.count(folder)))
                    problems.push_back(at + "<" + name + "> belongs behind the platform folder");
                continue;
            }
            const std::string target = LayerFolderOf(rules, name);
            if (target.empty()) continue;  // not one of our folders
            // forbid rules cover the named folder and all its subfolders, and apply even to
            // includes within the same folder.
            for (const auto& [outer, headers] : rules.forbidden)
                if (Within(folder, outer) && headers.count(name))
                    problems.push_back(at + outer + " must not include \"" + name + "\"");
            if (target == folder) continue;
            // A folder with a contract may be entered from outside only through its contract
            // header; folders inside it include freely.
            for (const auto& [outer, header] : rules.contract)
                if (Within(target, outer) && !Within(folder, outer) && name != header)
                    problems.push_back(at + "\"" + name + "\" is inside " + outer + "; include " + header);
            // The find cannot fail, since LayerFolderOf returns only folders listed in layerOf. A
            // larger number is a higher layer, so edges only go to the same or a lower layer and
            // any cycle lies within one layer.
            auto layer = rules.layerOf.find(target);
            if (layer->second > own->second)
                problems.push_back(at + "\"" + name + "\" points up, from " + folder + " to " + target);
            else
                edges[folder].insert(target);
        }
    }

    std::map<std::string, int> state;
    // state is shared across starts, so each folder is searched once and each search reports at
    // most one cycle.
    for (const auto& [folder, targets] : edges) {
        std::vector<std::string> path;
        if (state[folder] == 0 && FindCycle(edges, folder, &state, &path)) {
            std::string cycle;
            bool in = false;
            for (const std::string& step : path) {
                // path ends with the repeated folder, and the cycle starts at its first
                // occurrence: [a, b, c, b] prints b -> c -> b.
                if (step == path.back()) in = true;
                if (in) cycle += (cycle.empty() ? "" : " -> ") + step;
            }
            problems.push_back("folders include each other: " + cycle);
        }
    }
    return problems;
}
