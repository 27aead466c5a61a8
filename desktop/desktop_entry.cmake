# Run by `cmake --install`: writes the desktop entry with the launcher's absolute path under the
# prefix being installed to, which `--prefix` may set then, long after configuring.
# In: CELSHADE_BINDIR (relative to the prefix, or absolute), CELSHADE_DESKTOP_TEMPLATE, CELSHADE_DESKTOP_ENTRY.
cmake_path(ABSOLUTE_PATH CELSHADE_BINDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE bindir)
set(launcher "${bindir}/celshade")

# The path as one quoted Exec argument: inside the quotes ", `, $ and \ take a backslash; then the
# string value's own escaping doubles every backslash; a literal % is written %%.
string(REPLACE "\\" "\\\\" quoted "${launcher}")
foreach(character "\"" "`" "$")
  string(REPLACE "${character}" "\\${character}" quoted "${quoted}")
endforeach()
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(DESKTOP_EXEC "\"${quoted}\"")

configure_file("${CELSHADE_DESKTOP_TEMPLATE}" "${CELSHADE_DESKTOP_ENTRY}" @ONLY)
