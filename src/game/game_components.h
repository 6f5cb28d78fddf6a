#pragma once

namespace sl {
class ComponentRegistry;
}

namespace sl::game {

// Adds every component type the game defines to the registry. Safe to call more than once.
void registerGameComponents(ComponentRegistry& registry);

}  // namespace sl::game
