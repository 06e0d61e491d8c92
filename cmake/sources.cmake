# The sources of lsqlab_core in one place, for the native and the browser build alike: every
# file of the program's folders, less the screen backends, which each build adds as it has them.
file(GLOB LSQLAB_CORE_SOURCES CONFIGURE_DEPENDS
     src/app/*.cpp src/numeric/*.cpp src/runtime/*.cpp src/graphics/*.cpp src/text/*.cpp src/chart/*.cpp
     src/platform/hardware/*.cpp src/platform/host/*.cpp src/platform/picture/*.cpp
     src/platform/screen/*.cpp src/platform/pc/*.cpp)

# The SDL window (loaded at run time), the terminal's pictures and the picture files: the native
# build's backends, with the table that lists them.
set(LSQLAB_NATIVE_SCREEN_SOURCES
    src/platform/screen/screen_window.cpp src/platform/screen/sdl_api.cpp
    src/platform/screen/screen_png.cpp src/platform/screen/screen_terminal.cpp
    src/platform/screen/screen_table_native.cpp)
# The browser canvas with the page's console and keys, its table, the process as the browser
# gives it, and the module's JavaScript glue. The
# page pictures are in both builds: the browser's take their checksums from
# picture/portable_checksums, which stands in for libdeflate and zlib there.
set(LSQLAB_BROWSER_SCREEN_SOURCES src/platform/screen/screen_web.cpp src/platform/screen/web_io.cpp
                                  src/platform/screen/screen_table_browser.cpp src/platform/host/browser_process.cpp)
set(LSQLAB_WEB_LIBRARY ${PROJECT_SOURCE_DIR}/src/platform/screen/web_library.js)
set(LSQLAB_WEB_PRE ${PROJECT_SOURCE_DIR}/src/platform/screen/web_pre.js)

list(TRANSFORM LSQLAB_NATIVE_SCREEN_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
list(TRANSFORM LSQLAB_BROWSER_SCREEN_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
list(REMOVE_ITEM LSQLAB_CORE_SOURCES ${LSQLAB_NATIVE_SCREEN_SOURCES} ${LSQLAB_BROWSER_SCREEN_SOURCES})
