#pragma once

namespace sl {

class Engine;

// Installs the engine's subsystems in their frame order (docs/frame-loop.md). The engine
// calls it from its constructor; the game's own come after, at start-up.
void installEngineSubsystems(Engine& engine);

}  // namespace sl
