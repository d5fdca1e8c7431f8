# Build speed only; nothing here changes what is built.

# ccache keys on paths relative to the source tree and leaves the build folder out of the key, so every clone of the
# project (a developer's, CI's) shares one cache: the user's own cache folder, where ccache keeps it by default. The
# price: debug information may name another clone's build folder as its compilation directory.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "CCACHE_NOHASHDIR=true"
                                    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
                                    "${CCACHE_PROGRAM}")
endif()

# The test executables are large; mold, else lld, links them many times faster than the default linker.
include(CheckLinkerFlag)
foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" BRIVANT_HAVE_LD_${linker})
    if(BRIVANT_HAVE_LD_${linker})
        add_link_options("-fuse-ld=${linker}")
        break()
    endif()
endforeach()
