# The WebAssembly build for the browser: the same core with the browser backend in place of
# the SDL window and the PNG files, linked into lsqlab.js + lsqlab.wasm and laid out with the
# page from web/, its icons and its service worker as one static folder, site/, in the build
# directory.

# The browser canvas takes the place of the window and the picture files behind the same
# screen interface (cmake/sources.cmake).
add_library(lsqlab_core STATIC ${LSQLAB_CORE_SOURCES} ${LSQLAB_BROWSER_SCREEN_SOURCES} ${GLYPH_TABLES})
target_include_directories(lsqlab_core PUBLIC src)

set(SITE_DIR ${CMAKE_CURRENT_BINARY_DIR}/site)
add_executable(lsqlab src/main.cpp)
target_link_libraries(lsqlab PRIVATE lsqlab_core)
set_target_properties(lsqlab PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
                      LINK_DEPENDS "${LSQLAB_WEB_LIBRARY};${LSQLAB_WEB_PRE}")
# Asyncify only along the calls from main down to the key wait (no call through a pointer
# leads there), so the rest of the module stays as the compiler made it: small and fast.
target_link_options(lsqlab PRIVATE
  -sENVIRONMENT=web -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=[lsqlab_web_key]"
  -sASYNCIFY_IGNORE_INDIRECT=1
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=1
  --js-library ${LSQLAB_WEB_LIBRARY} --pre-js ${LSQLAB_WEB_PRE})

# The icons, drawn at build time by the program's own icon picture and PNG encoder as the
# desktop icons are: the icon maker built for node, writing into the site's folder.
set(WEB_ICONS_LIBRARY ${PROJECT_SOURCE_DIR}/tools/web_icons.js)
set(WEB_ICONS ${SITE_DIR}/icon-192.png ${SITE_DIR}/icon-512.png ${SITE_DIR}/icon-maskable-512.png
    ${SITE_DIR}/favicon.png)
add_executable(web_icons tools/make_icon.cpp)
target_link_libraries(web_icons PRIVATE lsqlab_core)
set_target_properties(web_icons PROPERTIES SUFFIX .js LINK_DEPENDS ${WEB_ICONS_LIBRARY})
target_link_options(web_icons PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
                    -sWASM_ASYNC_COMPILATION=0 --js-library ${WEB_ICONS_LIBRARY})
add_custom_command(
  OUTPUT ${WEB_ICONS}
  COMMAND node $<TARGET_FILE:web_icons> --web ${SITE_DIR}
  DEPENDS web_icons
  COMMENT "Drawing the site's icons")

# The program's message catalogues as a script, so that the page shows the module's words
# (the screens' and the waits', the usage's exit codes) in the same translations as the
# program: the messages of the sources those words come from.
set(WEB_CATALOGUE_SOURCES src/platform/screen/screen_words.cpp,src/platform/host/command_line.cpp)
file(GLOB TRANSLATIONS CONFIGURE_DEPENDS po/*.po)
set(WEB_CATALOGUE_MAKER ${PROJECT_SOURCE_DIR}/tools/web_catalogue.js)
add_custom_command(
  OUTPUT ${SITE_DIR}/catalogue.js
  COMMAND node ${WEB_CATALOGUE_MAKER} ${SITE_DIR}/catalogue.js ${WEB_CATALOGUE_SOURCES} ${TRANSLATIONS}
  DEPENDS ${WEB_CATALOGUE_MAKER} ${TRANSLATIONS}
  COMMENT "Writing the page's catalogue of the program's words")

# The page's files beside the module, then the service worker with the list of them all and
# a cache named by their content.
file(GLOB PAGE_FILES CONFIGURE_DEPENDS web/*)
list(FILTER PAGE_FILES EXCLUDE REGEX "/service-worker\\.js$")
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PAGE_FILES} ${SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${SITE_DIR} -DWORKER=${PROJECT_SOURCE_DIR}/web/service-worker.js
          -P ${PROJECT_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS ${PAGE_FILES} ${WEB_ICONS} ${SITE_DIR}/catalogue.js web/service-worker.js cmake/web_site.cmake lsqlab
  COMMENT "Laying out the page beside the module")
