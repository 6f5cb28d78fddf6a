#pragma once
#include <string>

namespace sl {

class Engine;

// Reads assets/project.json: the scene build list and the layer names.
void loadProject(Engine& engine, const std::string& relativePath = "project.json");

}  // namespace sl
