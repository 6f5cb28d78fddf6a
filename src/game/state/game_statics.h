#pragma once
// Every piece of process-wide mutable state the game keeps (the running managers, the riding
// flags, the hand-over between scenes, the key capture), back to its value at program start.
// A new game engine calls it, so a second game in one process starts like the first.
namespace sl::game {

void resetGameStatics();

}  // namespace sl::game
