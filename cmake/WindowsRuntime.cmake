# The Windows build's runtime: the mingw DLLs the programs load (copied into one folder of
# the build, shipped in the zip), and wine to run the programs and their tests.
set(BYTEREPLACE_RUNTIME_DIR ${CMAKE_BINARY_DIR}/runtime)
set(BYTEREPLACE_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    file(COPY ${dll_path} DESTINATION ${BYTEREPLACE_RUNTIME_DIR})
    # Debian's DLLs carry their symbols (libstdc++ is 23 MB with them, 2 MB without).
    if(CMAKE_STRIP)
        execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded ${BYTEREPLACE_RUNTIME_DIR}/${dll})
    endif()
    list(APPEND BYTEREPLACE_RUNTIME_DLLS ${BYTEREPLACE_RUNTIME_DIR}/${dll})
endforeach()

# The window's Qt: its DLLs beside the mingw ones, stripped already (scripts/qt-mingw installs
# them so). Its plugins stay in Qt's folder, where the tests find them; the zip takes those the
# program needs.
if(BYTEREPLACE_WINDOW)
    set(BYTEREPLACE_QT_DLLS)
    foreach(module Core Gui Widgets)
        list(APPEND BYTEREPLACE_QT_DLLS ${BYTEREPLACE_QT_PREFIX}/bin/Qt6${module}.dll)
    endforeach()
    file(COPY ${BYTEREPLACE_QT_DLLS} ${BYTEREPLACE_QT_PREFIX}/bin/Qt6Test.dll
         DESTINATION ${BYTEREPLACE_RUNTIME_DIR})
    list(TRANSFORM BYTEREPLACE_QT_DLLS REPLACE "^.*/" "${BYTEREPLACE_RUNTIME_DIR}/")
    # Qt's offscreen platform on Windows reads its fonts from one folder (QT_QPA_FONTDIR).
    find_path(BYTEREPLACE_TEST_FONTS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu
              NO_CMAKE_FIND_ROOT_PATH REQUIRED)
endif()

if(CMAKE_CROSSCOMPILING)
    find_program(BYTEREPLACE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    if(NOT BYTEREPLACE_WINE)
        message(FATAL_ERROR "wine is needed to run the Windows tests: apt-get install wine64")
    endif()
    # Wine finds the DLLs through WINEPATH (Z: is the host's root) and keeps its own
    # diagnostics off the programs' standard error, which the tests read.
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPATH=Z:${BYTEREPLACE_RUNTIME_DIR} WINEDEBUG=-all)
    if(BYTEREPLACE_WINDOW)
        # Wine hands the host's QT_ variables to a program only as WINEQT_ ones. Every Qt
        # program run here is on the offscreen platform; QtTest's output goes to standard
        # error, where ctest sees it, rather than to the debugger's channel.
        list(APPEND CMAKE_CROSSCOMPILING_EMULATOR WINEQT_QPA_PLATFORM=offscreen
             WINEQT_PLUGIN_PATH=Z:${BYTEREPLACE_QT_PREFIX}/plugins
             WINEQT_QPA_FONTDIR=Z:${BYTEREPLACE_TEST_FONTS} WINEQT_FORCE_STDERR_LOGGING=1)
    endif()
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR ${BYTEREPLACE_WINE})
endif()
