# The sources of korvid's libraries, one list for each, which the native build and the page's
# build (host/web) both take. KORVID_ROOT is the project's folder.

# The machine the show runs on.
file(GLOB KORVID_PC_SOURCES CONFIGURE_DEPENDS ${KORVID_ROOT}/pc/*.cpp)
# The show's own code.
file(GLOB KORVID_SHOW_SOURCES CONFIGURE_DEPENDS ${KORVID_ROOT}/driver/*.cpp
  ${KORVID_ROOT}/routines/*.cpp ${KORVID_ROOT}/vga/*.cpp ${KORVID_ROOT}/textfx/*.cpp
  ${KORVID_ROOT}/plasma/*.cpp ${KORVID_ROOT}/dots/*.cpp ${KORVID_ROOT}/data/*.cpp)
# What the hosts share, a folder each: the files and the command line, the frame and its clock,
# the looks, the virtual run, the player.
foreach(part files frame look run player)
  string(TOUPPER ${part} PART)
  file(GLOB KORVID_${PART}_SOURCES CONFIGURE_DEPENDS ${KORVID_ROOT}/host/${part}/*.cpp)
endforeach()
# The looks on the graphics card: OpenGL ES 3 calls, for a host that has a GL context.
set(KORVID_LOOK_GL_SOURCES ${KORVID_ROOT}/host/look/look_gl.cpp)
list(REMOVE_ITEM KORVID_LOOK_SOURCES ${KORVID_LOOK_GL_SOURCES})
