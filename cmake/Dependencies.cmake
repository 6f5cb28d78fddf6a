# Every third-party library, gathered into one interface target that only engine code links.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(OpenAL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(CURL REQUIRED)
find_package(X11 REQUIRED)
find_package(Threads REQUIRED)
find_path(TWEENY_INCLUDE_DIR tweeny/tweeny.h REQUIRED)

# Headers for engine sources only; the libraries for every final link.
add_library(stuntline_thirdparty_link INTERFACE)
target_link_libraries(stuntline_thirdparty_link INTERFACE
  PkgConfig::BULLET PkgConfig::STB PkgConfig::IMGUI SDL2::SDL2 SDL2_ttf::SDL2_ttf OpenAL::OpenAL
  SQLite::SQLite3 nlohmann_json::nlohmann_json OpenGL::OpenGL CURL::libcurl X11::X11 Threads::Threads)

add_library(stuntline_thirdparty_private INTERFACE)
target_include_directories(stuntline_thirdparty_private SYSTEM INTERFACE ${TWEENY_INCLUDE_DIR} ${OPENAL_INCLUDE_DIR})
target_link_libraries(stuntline_thirdparty_private INTERFACE stuntline_thirdparty_link)
