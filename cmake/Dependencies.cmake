# Every third-party library the engine wraps, found once and exposed as a dep:: target
# whose include directories are SYSTEM. Each engine area links only what it uses.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(citydrive_system_target name)
  # name, then INCLUDES ... LIBS ...
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;DEFINES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
    target_include_directories(${name} SYSTEM INTERFACE ${ARG_INCLUDES})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
  if(ARG_DEFINES)
    target_compile_definitions(${name} INTERFACE ${ARG_DEFINES})
  endif()
  if(ARG_OPTIONS)
    target_compile_options(${name} INTERFACE ${ARG_OPTIONS})
  endif()
endfunction()

# Maths and JSON: header-only.
find_package(glm REQUIRED)
citydrive_system_target(dep::glm LIBS glm::glm
  DEFINES GLM_ENABLE_EXPERIMENTAL GLM_FORCE_SILENT_WARNINGS)
find_package(nlohmann_json REQUIRED)
citydrive_system_target(dep::json LIBS nlohmann_json::nlohmann_json)

# Physics: the FindBullet module, not the CONFIG package (its include dir is relative).
find_package(Bullet MODULE REQUIRED)
citydrive_system_target(dep::bullet INCLUDES ${BULLET_INCLUDE_DIRS} LIBS ${BULLET_LIBRARIES})

# Navigation: Debian ships neither a config nor a .pc file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)
find_library(DETOUR_TILECACHE_LIB DetourTileCache REQUIRED)
citydrive_system_target(dep::recast INCLUDES ${RECAST_INCLUDE_DIR}
  LIBS ${DETOUR_TILECACHE_LIB} ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB})

# Window, input and audio device.
find_package(SDL2 CONFIG REQUIRED)
citydrive_system_target(dep::sdl2 LIBS SDL2::SDL2)

# GL through libepoxy (works on GLX and EGL), EGL for windowless rendering.
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
citydrive_system_target(dep::epoxy LIBS PkgConfig::EPOXY)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
citydrive_system_target(dep::egl LIBS OpenGL::EGL)

# Immediate-mode GUI; the static library carries the SDL2 and OpenGL3 backends.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
citydrive_system_target(dep::imgui LIBS PkgConfig::IMGUI)

# Text: shaping, bidirectional ordering, glyph rasterising, font lookup.
find_package(harfbuzz CONFIG QUIET)
if(TARGET harfbuzz::harfbuzz)
  citydrive_system_target(dep::harfbuzz LIBS harfbuzz::harfbuzz)
else()
  pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
  citydrive_system_target(dep::harfbuzz LIBS PkgConfig::HARFBUZZ)
endif()
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
citydrive_system_target(dep::fribidi LIBS PkgConfig::FRIBIDI)
find_package(Freetype REQUIRED)
citydrive_system_target(dep::freetype LIBS Freetype::Freetype)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
citydrive_system_target(dep::fontconfig LIBS PkgConfig::FONTCONFIG)

# Web requests and the loopback test server.
find_package(CURL REQUIRED)
citydrive_system_target(dep::curl LIBS CURL::libcurl)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
citydrive_system_target(dep::httplib LIBS PkgConfig::HTTPLIB Threads::Threads)

# Images.
pkg_check_modules(STB REQUIRED stb)
citydrive_system_target(dep::stb INCLUDES ${STB_INCLUDE_DIRS})

# Tests and benchmarks.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)
