# Cross build for 64-bit Windows with clang, against the same mingw-w64
# headers, C++ library and import libraries as the GCC build. Used by the
# test command to keep the code free of anything only GCC accepts.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Debian's clang does not find the C++ library of the posix-thread mingw GCC by
# itself: name its folders.
file(GLOB veyra_gcc_dirs /usr/lib/gcc/${triple}/*-posix)
list(SORT veyra_gcc_dirs)
list(GET veyra_gcc_dirs -1 veyra_gcc_dir)
set(veyra_cxx_include ${veyra_gcc_dir}/include/c++)
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${veyra_cxx_include} -isystem ${veyra_cxx_include}/${triple} -isystem ${veyra_cxx_include}/backward")
# lld reads the mingw import libraries; libstdc++ needs winpthread, linked statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${veyra_gcc_dir} -Wl,-Bstatic -lwinpthread")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/winrun)
