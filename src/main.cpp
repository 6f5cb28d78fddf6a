#include "engine/app/app.h"
#include "game/services/game_options.h"

int main(int argc, char** argv) {
  sl::game::GameOptions options;
  return sl::runApp(argc, argv, sl::game::gameEntry(options));
}
