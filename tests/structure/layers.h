// The include rules of source/: layers that only point down, no folders including each other,
// system headers only where source/layers.txt allows them.
#pragma once
#include <string>
#include <vector>

// Every breach of the rules in the tree under `sourceDir`, as readable lines; empty when none.
std::vector<std::string> CheckLayers(const std::string& sourceDir);
