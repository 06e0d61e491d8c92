# The WebAssembly build for the browser: the same core with the browser backend in place of
# the SDL window and the PNG files, linked into lsqlab.js + lsqlab.wasm and laid out with the
# page from web/ as one static folder, site/, in the build directory.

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

file(GLOB PAGE_FILES CONFIGURE_DEPENDS web/*)
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PAGE_FILES} ${SITE_DIR}
  DEPENDS ${PAGE_FILES}
  COMMENT "Laying out the page beside the module")
