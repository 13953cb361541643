# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX threads flavour,
# which std::thread and std::mutex need). TUTOR_WIN_PREFIX names the folder where the
# libraries cross-built for the tutor are installed (scripts/build-windows.sh sets it);
# it is searched before the toolchain's own folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TUTOR_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TUTOR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUTOR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TUTOR_MINGW}-windres)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TUTOR_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${TUTOR_WIN_PREFIX} /usr/${TUTOR_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the program is one file that needs no DLL of ours.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
