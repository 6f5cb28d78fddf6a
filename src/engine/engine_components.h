#pragma once

namespace sl {

class ComponentRegistry;

// Adds every component type the engine defines (transforms of the UI, physics, rendering,
// audio, particles, animation) to the registry. Safe to call more than once.
void registerEngineComponents(ComponentRegistry& registry);

}  // namespace sl
