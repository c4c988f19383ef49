# The browser build (emscripten; `./dev web`): the same engine, game and app
# sources as the desktop, with the web platform folder in place of the parts
# that talk to a desktop OS (libcurl, netlink), the libraries ./dev web built
# from Debian's sources in build/web-deps/prefix, and the assets and fonts
# preloaded as one .data package.
set(TH_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "SDL2, Bullet and SQLite built for wasm")
if(NOT EXISTS "${TH_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "no wasm SDL2 in ${TH_WEB_PREFIX}: build it with ./dev web")
endif()

# Exceptions are part of the engine's contract (bad data is reported, not fatal).
set(TH_WEB_FLAGS -fexceptions)
# The headers-only libraries come from the host's /usr/include, each through
# its own link so that the host's C library headers stay out of the way.
set(TH_WEB_HOST_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${TH_WEB_HOST_INCLUDE}")
foreach(dir glm nlohmann stb)
  find_path(TH_WEB_${dir}_ROOT ${dir} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(CREATE_LINK "${TH_WEB_${dir}_ROOT}/${dir}" "${TH_WEB_HOST_INCLUDE}/${dir}" SYMBOLIC)
endforeach()

add_library(th_deps INTERFACE)
target_compile_definitions(th_deps INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
# cmake/web/compat fills what emscripten's libc++ 13 and GLES lack (see its files).
target_include_directories(th_deps SYSTEM INTERFACE "${CMAKE_SOURCE_DIR}/cmake/web/compat" "${TH_WEB_HOST_INCLUDE}"
                                                    "${TH_WEB_PREFIX}/include" "${TH_WEB_PREFIX}/include/SDL2"
                                                    "${TH_WEB_PREFIX}/include/bullet")
target_compile_options(th_deps INTERFACE ${TH_WEB_FLAGS})
target_link_libraries(
  th_deps
  INTERFACE "${TH_WEB_PREFIX}/lib/libSDL2.a"
            "${TH_WEB_PREFIX}/lib/libBulletDynamics.a"
            "${TH_WEB_PREFIX}/lib/libBulletCollision.a"
            "${TH_WEB_PREFIX}/lib/libLinearMath.a"
            "${TH_WEB_PREFIX}/lib/libsqlite3.a")

# The desktop's warnings, less gcc's own -Wno-restrict, which clang lacks,
# and less clang's notes on what is by design here: the coroutine names
# that libc++ 13 only has as std::experimental (cmake/web/compat/coroutine),
# the '$' of EM_ASM's arguments, typeid of a component through its pointer.
set(TH_WEB_WARNINGS ${TH_WARNINGS} -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension
                    -Wno-potentially-evaluated-expression)
list(REMOVE_ITEM TH_WEB_WARNINGS -Wno-restrict)

file(GLOB_RECURSE TH_ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp engine/*.c)
# The desktop's own platform parts give way to engine/platform/web.
list(FILTER TH_ENGINE_SOURCES EXCLUDE REGEX "/engine/platform/")
list(REMOVE_ITEM TH_ENGINE_SOURCES "${CMAKE_SOURCE_DIR}/engine/net/Http.cpp"
     "${CMAKE_SOURCE_DIR}/engine/device/InterfaceSource.cpp")
file(GLOB TH_WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS engine/platform/web/*.cpp)
add_library(th_engine OBJECT ${TH_ENGINE_SOURCES} ${TH_WEB_PLATFORM_SOURCES})
target_include_directories(th_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(th_engine PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TH_WEB_WARNINGS}>)
target_link_libraries(th_engine PUBLIC th_deps)
target_compile_definitions(th_engine PUBLIC TH_ASSETS_DIR="/assets")

file(GLOB_RECURSE TH_GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
add_library(th_game OBJECT ${TH_GAME_SOURCES})
target_compile_options(th_game PRIVATE ${TH_WEB_WARNINGS})
target_link_libraries(th_game PUBLIC th_engine)

# The app's sources less the desktop entry (main.cpp) and its heap tuning
# (glibc's mallopt), plus app/web.
file(GLOB TH_APP_SOURCES CONFIGURE_DEPENDS app/*.cpp app/web/*.cpp)
list(REMOVE_ITEM TH_APP_SOURCES "${CMAKE_SOURCE_DIR}/app/main.cpp" "${CMAKE_SOURCE_DIR}/app/StartupHeap.cpp")
add_executable(timberholm ${TH_APP_SOURCES})
target_compile_options(timberholm PRIVATE ${TH_WEB_WARNINGS})
target_link_libraries(timberholm PRIVATE th_game th_engine)
set_target_properties(timberholm PROPERTIES SUFFIX ".html")

# What the page loads besides the code: the assets at /assets and the two
# default font faces where the font loader looks for them.
set(TH_WEB_PRELOAD "${CMAKE_SOURCE_DIR}/assets@/assets")
foreach(font /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  if(EXISTS "${font}")
    list(APPEND TH_WEB_PRELOAD "${font}@${font}")
  endif()
endforeach()
set(TH_WEB_SHELL "${CMAKE_SOURCE_DIR}/app/web/shell.html")
set(TH_WEB_LINK
    ${TH_WEB_FLAGS}
    -sFETCH=1
    # The window's OpenGL 3.3 core request becomes WebGL 2's ES 3.0 (engine/platform/web/WebGlContext.cpp).
    -Wl,--wrap=SDL_GL_SetAttribute
    -lopenal
    -lidbfs.js
    -sMIN_WEBGL_VERSION=2
    -sMAX_WEBGL_VERSION=2
    -sFULL_ES3=1
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=128MB
    -sTOTAL_STACK=5MB
    -sEXIT_RUNTIME=0
    -sMINIFY_HTML=0
    "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']"
    "-sEXPORTED_FUNCTIONS=['_main']"
    "SHELL:--shell-file ${TH_WEB_SHELL}")
foreach(p ${TH_WEB_PRELOAD})
  list(APPEND TH_WEB_LINK "SHELL:--preload-file ${p}")
endforeach()
target_link_options(timberholm PRIVATE ${TH_WEB_LINK})
# Relink when the page or an asset changes.
file(GLOB_RECURSE TH_WEB_ASSET_FILES CONFIGURE_DEPENDS assets/*)
set_property(TARGET timberholm APPEND PROPERTY LINK_DEPENDS "${TH_WEB_SHELL}" ${TH_WEB_ASSET_FILES})

# The float text check under node (tools/floatcheck; the browser tests compare
# it with the desktop build's).
add_executable(th_float_check tools/floatcheck/main.cpp engine/core/FloatText.cpp)
target_include_directories(th_float_check PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(th_float_check PRIVATE ${TH_WEB_WARNINGS} ${TH_WEB_FLAGS})
target_link_options(th_float_check PRIVATE ${TH_WEB_FLAGS} -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
set_target_properties(th_float_check PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
