# Delay-load import libraries: a DLL linked through one is mapped on the first
# call of one of its functions instead of at start-up. Most of the system DLLs
# Veyra links serve a single feature (the save dialog, memory dumps, network
# statistics, ...); loaded at start each costs resident memory whether the
# feature is used or not, and some pull in large chains of their own (comdlg32
# brings the print spooler and with it the Unix printing and TLS libraries).
#
# The toolchain ships ordinary import libraries only. This makes a delay-load
# one from each: the exported functions are read from the ordinary library's
# symbols, dlltool writes the library. The helper that loads the DLL on the
# first call (__delayLoadHelper2) is part of mingw-w64's runtime.
#
#   veyra_delay_import_libs(<out_var> <lib>...)
# sets <out_var> to the full paths of the delay-load libraries of <lib>...

function(veyra_delay_import_libs out_var)
    # lld (14) links dlltool's delay-load libraries, but the program then faults
    # writing the first delayed function's address: a clang build keeps the
    # ordinary import libraries.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(${out_var} ${ARGN} PARENT_SCOPE)
        return()
    endif()
    find_program(VEYRA_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
    set(paths)
    set(dir ${CMAKE_BINARY_DIR}/delay_import)
    file(MAKE_DIRECTORY ${dir})
    foreach(lib ${ARGN})
        find_library(VEYRA_IMPORT_${lib} NAMES ${lib} REQUIRED NO_CACHE)
        set(import ${VEYRA_IMPORT_${lib}})
        set(def ${dir}/${lib}.def)
        set(out ${dir}/lib${lib}_delay.a)
        if(NOT EXISTS ${out} OR ${import} IS_NEWER_THAN ${out})
            execute_process(COMMAND ${VEYRA_DLLTOOL} --identify ${import}
                OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            execute_process(COMMAND ${CMAKE_NM} ${import}
                OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
            # A function has both its import pointer (__imp_X) and a jump stub
            # (X); data has the pointer only and cannot be delay-loaded.
            string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@?$]+" pointers "${symbols}")
            string(REGEX MATCHALL " T [A-Za-z0-9_@?$]+" stubs "${symbols}")
            list(TRANSFORM pointers REPLACE "^ I __imp_" "")
            list(TRANSFORM stubs REPLACE "^ T " "")
            set(functions)
            foreach(name ${pointers})
                if(name IN_LIST stubs)
                    list(APPEND functions ${name})
                endif()
            endforeach()
            list(REMOVE_DUPLICATES functions)
            list(JOIN functions "\n" exports)
            file(WRITE ${def} "LIBRARY \"${dll}\"\nEXPORTS\n${exports}\n")
            execute_process(COMMAND ${VEYRA_DLLTOOL} --input-def ${def} --output-delaylib ${out}
                WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
        endif()
        list(APPEND paths ${out})
    endforeach()
    set(${out_var} ${paths} PARENT_SCOPE)
endfunction()
