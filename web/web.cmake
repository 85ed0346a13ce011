# The web build (emcmake cmake -S . -B build-web): the platform and the
# module compiled to WebAssembly by emscripten, shown by the web backend on
# a page of its own (web/), or run headless under node for the tests.
set(ZEMBRAST_WEB_PLATFORM_SOURCES
  platform/base/ending_signals_none.cpp
  platform/gdi/font_web.cpp
  platform/backends/headless/png_stored.cpp
  platform/backends/core/display_backend.cpp
  platform/backends/web/web.cpp
  platform/backends/web/keys.cpp
)
# The run's errors are the platform's exceptions (RunStopped among them).
add_compile_options(-fexceptions)
# Optimized for speed: the module's work in a tick of the saver (its step,
# the message loop, the conversion of the pixels) takes a quarter to two
# fifths less time than at -Oz (bench/web_tick.js), for 7 KB more of the
# page gzipped, 21 KB less unzipped.
set(ZEMBRAST_WEB_OPT -O2 CACHE STRING "The web build's optimization (its code's size and speed)")
add_compile_options($<$<CONFIG:Release>:${ZEMBRAST_WEB_OPT}>)
add_link_options($<$<CONFIG:Release>:${ZEMBRAST_WEB_OPT}>)
add_link_options(-fexceptions
  # Resource numbers are the pointers below 64 KiB: no datum of the
  # program's lies there.
  -sGLOBAL_BASE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1)
# The module's loops block (GetMessage, the modal dialogs): Asyncify
# unwinds them to the browser at each wait and rewinds them after.
# The pure data of the drawing (regions, rectangles, surfaces) and the
# allocator never wait, though Asyncify would take them for code that may
# (each may throw, or call a new handler): left as they are, uninstrumented.
set(ZEMBRAST_WEB_ASYNC -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=['zembrast_page_wait']"
  "-sASYNCIFY_REMOVE=['operator new(unsigned long)','platform::Region::*','platform::RectList::*','platform::Surface::*']")
# Programs of the build that run under node (zrc at build time, the tests):
# the host's files as they are, the program compiled before it starts.
set(ZEMBRAST_NODE_LINK -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
# emcmake names node with an option that node 20 no longer takes: the
# build's node programs are run by node as it is.
find_program(ZEMBRAST_NODE NAMES node nodejs REQUIRED)

# A program of the platform's that runs under node (the program headless,
# the tests): the page's library for its backend, the environment node
# was started with, and node to run it.
function(zembrast_node_program target)
  set(page_js ${CMAKE_SOURCE_DIR}/platform/backends/web/page.js)
  set(node_env ${CMAKE_SOURCE_DIR}/web/node_env.js)
  target_link_options(${target} PRIVATE ${ZEMBRAST_WEB_ASYNC} ${ZEMBRAST_NODE_LINK} --js-library ${page_js}
    --pre-js ${node_env})
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${ZEMBRAST_NODE}
    LINK_DEPENDS "${page_js};${node_env}")
endfunction()
