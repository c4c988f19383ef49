# Every third-party library the engine stands on, gathered in one interface target.
add_library(th_deps INTERFACE)

find_path(GLM_INCLUDE glm/glm.hpp REQUIRED)
find_path(NLOHMANN_INCLUDE nlohmann/json.hpp REQUIRED)
find_path(STB_INCLUDE stb/stb_image.h REQUIRED)
target_compile_definitions(th_deps INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(th_deps INTERFACE PkgConfig::SQLITE3 PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::CURL)
# cpp-httplib serves the local publisher back end (tools/backend) and the
# tests' misbehaving servers; the game itself never links it.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# Bullet for collision and rigid bodies (engine/physics); its headers stay
# out of the engine's public headers.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(th_deps INTERFACE PkgConfig::BULLET)

# OpenAL Soft for sound output (engine/audio); OGG clips decode with stb_vorbis.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
target_link_libraries(th_deps INTERFACE PkgConfig::OPENAL)
