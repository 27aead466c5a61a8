# Included by the demo's test folders: the demo's headless tests need the whole platform, and the
# dialog manager (which runs the screen-mode dialog) is the last part of it to land in the tree.
set(CELSHADE_DEMO_PLATFORM_READY FALSE)
file(GLOB demo_win32_sources ${CMAKE_SOURCE_DIR}/platform/win32/*.cpp)
foreach(file IN LISTS demo_win32_sources)
  file(STRINGS ${file} hits REGEX "^INT_PTR DialogBoxParamA\\(")
  if(hits)
    set(CELSHADE_DEMO_PLATFORM_READY TRUE)
  endif()
endforeach()
# The whole-program tests also need WinMain.
set(CELSHADE_DEMO_MAIN_READY FALSE)
if(CELSHADE_DEMO_PLATFORM_READY AND EXISTS ${CMAKE_SOURCE_DIR}/app/win_main.cpp)
  set(CELSHADE_DEMO_MAIN_READY TRUE)
endif()
