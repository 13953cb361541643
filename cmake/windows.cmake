# The Windows program (scripts/build-windows.sh builds it with cmake/mingw-w64-x86_64.cmake):
# one tutor.exe of the GUI subsystem, linked statically (the C++ run time, the threads,
# SDL2, libpng, zlib), with its icon, version information and manifest. Its data files
# lie beside it; the zip and the installer are put together by the script.
set_target_properties(tutor PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(tutor PRIVATE -static -static-libgcc -static-libstdc++ -s)

# The icon, from the same pictures as the Linux one.
find_program(TUTOR_ICOTOOL icotool REQUIRED)
set(TUTOR_ICON_SIZES 16 24 32 48 64 128)
set(TUTOR_ICON_PNGS)
foreach(size ${TUTOR_ICON_SIZES})
  list(APPEND TUTOR_ICON_PNGS ${CMAKE_SOURCE_DIR}/assets/icons/${size}x${size}.png)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tutor.ico
  COMMAND ${TUTOR_ICOTOOL} -c -o ${CMAKE_BINARY_DIR}/tutor.ico ${TUTOR_ICON_PNGS}
          -r ${CMAKE_SOURCE_DIR}/assets/icons/256x256.png
  DEPENDS ${TUTOR_ICON_PNGS} ${CMAKE_SOURCE_DIR}/assets/icons/256x256.png
  COMMENT "The program's icon")

string(REPLACE "." "," TUTOR_VERSION_COMMAS "${PROJECT_VERSION}.0")
# The year of the copyright in the version information (the program's and the installer's).
set(TUTOR_COPYRIGHT_YEAR 2026)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/tutor.rc.in ${CMAKE_BINARY_DIR}/tutor.rc
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/tutor.manifest
               ${CMAKE_BINARY_DIR}/tutor.manifest COPYONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/tutor.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/tutor.ico;${CMAKE_BINARY_DIR}/tutor.manifest")
enable_language(RC)
target_sources(tutor PRIVATE ${CMAKE_BINARY_DIR}/tutor.rc)
file(WRITE ${CMAKE_BINARY_DIR}/version.txt "${PROJECT_VERSION}")
file(WRITE ${CMAKE_BINARY_DIR}/year.txt "${TUTOR_COPYRIGHT_YEAR}")
