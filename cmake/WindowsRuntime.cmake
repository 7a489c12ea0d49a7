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

if(CMAKE_CROSSCOMPILING)
    find_program(BYTEREPLACE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    if(NOT BYTEREPLACE_WINE)
        message(FATAL_ERROR "wine is needed to run the Windows tests: apt-get install wine64")
    endif()
    # Wine finds the DLLs through WINEPATH (Z: is the host's root) and keeps its own
    # diagnostics off the programs' standard error, which the tests read.
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPATH=Z:${BYTEREPLACE_RUNTIME_DIR} WINEDEBUG=-all
                                      ${BYTEREPLACE_WINE})
endif()
