# Shared build rules: warnings, and one static library with an include root of its own, plus its test
# executables, per area.

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/TestSuites.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HeaderCheck.cmake)

# Unity builds: each batch of sources is compiled as one file that includes them, so the headers and templates they
# share are compiled once per batch. The batch files include their sources by paths relative to the build folder, so
# that ccache finds the same text, and reuses its objects, in every clone of the project.
option(BRIVANT_UNITY_BUILD "Compile sources in batches" OFF)
set(BRIVANT_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
# Tests apart: a test batch's time goes mostly to the headers and templates its files share (a batch of eight
# compiles in little more than one of four), and a cold build spends half its time on test batches.
set(BRIVANT_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Test sources per unity batch")

add_library(brivant_warnings INTERFACE)
target_compile_options(brivant_warnings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports false -Wrestrict overlaps inside std::string concatenation (GCC bug 105329) and false
# -Warray-bounds hits past a bounds check once the standard containers are inlined at -O3.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(brivant_warnings INTERFACE -Wno-restrict $<$<CONFIG:Release>:-Wno-array-bounds>)
endif()
# libstdc++ 12's stable sort and partition take their buffer from get_temporary_buffer, which it marks deprecated
# itself; clang reports that use inside the library's header wherever our code sorts stably.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(brivant_warnings INTERFACE -Wno-deprecated-declarations)
endif()
# A unity build compiles each source as an included file, where GCC takes anonymous-namespace types for ones a header
# would share between translation units.
if(BRIVANT_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(brivant_warnings INTERFACE -Wno-subobject-linkage)
endif()
if(BRIVANT_WERROR)
    target_compile_options(brivant_warnings INTERFACE -Werror)
endif()

set(BRIVANT_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources" CACHE PATH "The framework bundle")
# Installed, every public header lies under one folder, included as in the tree ("Shell/BVSceneDelegate.h"), and the
# framework bundle under the data folder.
set(BRIVANT_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/brivant")
set(BRIVANT_INSTALL_BUNDLEDIR "${CMAKE_INSTALL_DATADIR}/brivant/resources")
set(BRIVANT_INSTALL_WORKERDIR "${CMAKE_INSTALL_LIBEXECDIR}/brivant")

# brivant_batched_sources(<out-var> <name> <batch-size> <sources>...): the sources, or the batch files that stand
# for them.
function(brivant_batched_sources out name size)
    if(NOT BRIVANT_UNITY_BUILD)
        set(${out} ${ARGN} PARENT_SCOPE)
        return()
    endif()
    set(directory "${CMAKE_CURRENT_BINARY_DIR}/${name}_unity")
    set(batches "")
    set(text "")
    set(count 0)
    list(LENGTH ARGN total)
    set(seen 0)
    foreach(source IN LISTS ARGN)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
        file(RELATIVE_PATH relative "${directory}" "${source}")
        string(APPEND text "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        math(EXPR seen "${seen} + 1")
        if(count EQUAL size OR seen EQUAL total)
            list(LENGTH batches index)
            set(batch "${directory}/unity_${index}.cpp")
            # Rewritten only when its list changes, so that reconfiguring rebuilds nothing.
            file(WRITE "${batch}.new" "${text}")
            configure_file("${batch}.new" "${batch}" COPYONLY)
            list(APPEND batches "${batch}")
            set(text "")
            set(count 0)
        endif()
    endforeach()
    set(${out} ${batches} PARENT_SCOPE)
endfunction()

# brivant_include_root(<out-var> <name> <base> <entries>...): a folder of the build tree holding links to the entries
# (folders or headers, relative to <base>) at their own relative paths, so that an include such as "Workflow/Step.h"
# reaches through it exactly those entries. Remade at each configure, so that a removed entry goes with it.
function(brivant_include_root out name base)
    set(root "${PROJECT_BINARY_DIR}/include/${name}")
    file(REMOVE_RECURSE "${root}")
    foreach(entry IN LISTS ARGN)
        cmake_path(GET entry PARENT_PATH parent)
        file(MAKE_DIRECTORY "${root}/${parent}")
        file(CREATE_LINK "${base}/${entry}" "${root}/${entry}" SYMBOLIC)
    endforeach()
    set(${out} "${root}" PARENT_SCOPE)
endfunction()

# brivant_install_headers(<base> <entries>...): the exported entries (folders or headers, relative to <base>) installed
# at their own relative paths under the one include folder.
function(brivant_install_headers base)
    foreach(entry IN LISTS ARGN)
        cmake_path(GET entry PARENT_PATH parent)
        set(destination "${BRIVANT_INSTALL_INCLUDEDIR}/${parent}")
        if(IS_DIRECTORY "${base}/${entry}")
            install(DIRECTORY "${base}/${entry}" DESTINATION "${destination}" FILES_MATCHING PATTERN "*.h"
                                                                                            PATTERN "*.inc")
        else()
            install(FILES "${base}/${entry}" DESTINATION "${destination}")
        endif()
    endforeach()
endfunction()

# brivant_area(<target> [SOURCES_DIRS <dir>...] [EXCLUDE_DIRS <dir>...] [INCLUDE_BASE <dir> EXPORTS <entry>...]
#              [PRIVATE_HEADERS <entry>...] [TESTS_DIRS <dir>...] [DEPS ...] [TEST_DEPS ...])
# One library: its sources are picked up from their folders (less the excluded ones), so that areas grow on their
# own. It exports an include root of its own holding only its EXPORTS (folders or headers under INCLUDE_BASE), and
# reaches other headers only through the roots of the libraries it links: an include that runs the wrong way fails
# to compile. PRIVATE_HEADERS stay out of the exported root; the area's own sources and tests reach them.
function(brivant_area target)
    set(lists SOURCES_DIRS EXCLUDE_DIRS EXPORTS PRIVATE_HEADERS TESTS_DIRS DEPS TEST_DEPS)
    cmake_parse_arguments(A "" "INCLUDE_BASE" "${lists}" ${ARGN})
    set(sources "")
    set(own_headers "")
    foreach(dir IN LISTS A_SOURCES_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
        list(APPEND sources ${found})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.h")
        list(APPEND own_headers ${found})
    endforeach()
    foreach(dir IN LISTS A_EXCLUDE_DIRS)
        foreach(list IN ITEMS sources own_headers)
            set(kept "")
            foreach(file IN LISTS ${list})
                cmake_path(IS_PREFIX dir "${file}" NORMALIZE inside)
                if(NOT inside)
                    list(APPEND kept "${file}")
                endif()
            endforeach()
            set(${list} ${kept})
        endforeach()
    endforeach()

    set(include_root "")
    set(private_root "")
    set(exported "")
    if(A_EXPORTS)
        set(exported ${A_EXPORTS})
        if(A_PRIVATE_HEADERS)
            # A flat area: its headers one by one, less the private ones; its own code sees the whole folder.
            set(exported "")
            foreach(entry IN LISTS A_EXPORTS)
                file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${A_INCLUDE_BASE}" "${A_INCLUDE_BASE}/${entry}/*.h")
                list(APPEND exported ${headers})
            endforeach()
            list(REMOVE_ITEM exported ${A_PRIVATE_HEADERS})
            brivant_include_root(private_root ${target}_private "${A_INCLUDE_BASE}" ${A_EXPORTS})
        endif()
        brivant_include_root(include_root ${target} "${A_INCLUDE_BASE}" ${exported})
    endif()

    if(sources)
        set(own_sources ${sources})
        brivant_batched_sources(sources ${target} ${BRIVANT_UNITY_BATCH_SIZE} ${sources})
        add_library(${target} STATIC ${sources})
        if(include_root)
            target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${include_root}>"
                                                        "$<INSTALL_INTERFACE:${BRIVANT_INSTALL_INCLUDEDIR}>")
        endif()
        if(private_root)
            target_include_directories(${target} BEFORE PRIVATE "${private_root}")
        endif()
        target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE $<BUILD_INTERFACE:brivant_warnings>)
        # The headers use the standard's newest parts (std::expected): a host built to an older one is raised to it.
        target_compile_features(${target} PUBLIC cxx_std_23)
        brivant_check_headers(${target} ${own_headers} ${own_sources})
    else()
        add_library(${target} INTERFACE)
        if(include_root)
            target_include_directories(${target} INTERFACE "$<BUILD_INTERFACE:${include_root}>"
                                                           "$<INSTALL_INTERFACE:${BRIVANT_INSTALL_INCLUDEDIR}>")
        endif()
        target_link_libraries(${target} INTERFACE ${A_DEPS})
        target_compile_features(${target} INTERFACE cxx_std_23)
    endif()
    set_property(GLOBAL APPEND PROPERTY BRIVANT_LIBRARIES ${target})
    if(BRIVANT_INSTALL)
        brivant_install_headers("${A_INCLUDE_BASE}" ${exported})
    endif()

    if(BRIVANT_TESTS AND A_TESTS_DIRS)
        # One test executable per tests folder: a change to one folder's tests relinks only its own executable.
        list(LENGTH A_TESTS_DIRS dir_count)
        foreach(dir IN LISTS A_TESTS_DIRS)
            file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${dir}/*.cpp")
            if(NOT tests)
                continue()
            endif()
            if(dir_count EQUAL 1)
                set(executable ${target}_tests)
            else()
                get_filename_component(folder "${dir}" NAME)
                string(TOLOWER "${folder}" folder)
                set(executable ${target}_${folder}_tests)
            endif()
            brivant_add_test_executable(${executable} ${tests})
            target_link_libraries(${executable} PRIVATE ${target} ${A_TEST_DEPS})
            if(private_root)
                target_include_directories(${executable} BEFORE PRIVATE "${private_root}")
            endif()
            file(GLOB_RECURSE test_headers CONFIGURE_DEPENDS "${dir}/*.h")
            brivant_check_headers(${executable} ${test_headers} ${tests})
        endforeach()
    endif()
endfunction()

# Every test process runs in the same zone and language, whatever the machine's: tests that need others set them.
set(BRIVANT_TEST_ENVIRONMENT "BRIVANT_RESOURCES=${BRIVANT_RESOURCES_DIR}" "TZ=UTC" "LANGUAGE=en_US" "LC_ALL=en_US.UTF-8"
                             "LANG=en_US.UTF-8")

# Test code is glue around the framework's own: the undefined-behaviour checks cost a third of each test batch's
# compile time, so test code keeps only the address checks; the framework keeps both. Those checks are calls rather
# than inline code: a test body is one long function of many accesses, and inlining a check at each cost about a
# quarter of a test batch's compile time, for code that runs once.
function(brivant_test_code_options target)
    target_compile_options(
        ${target} PRIVATE "$<$<CONFIG:Debug>:-fno-sanitize=undefined;--param=asan-instrumentation-with-call-threshold=0>")
endfunction()

# brivant_add_test_executable(<name> <sources>...): a GoogleTest executable with the shared fixtures, one ctest test
# per few suites. Linked as a fixed-address executable: the loader then has no millions of relocations to apply at
# every start of a large sanitizer build.
function(brivant_add_test_executable name)
    brivant_batched_sources(sources ${name} ${BRIVANT_TEST_UNITY_BATCH_SIZE} ${ARGN})
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE brivant_test_support brivant_warnings GTest::gmock GTest::gtest_main)
    brivant_use_sanitizer_defaults(${name})
    brivant_test_code_options(${name})
    target_link_options(${name} PRIVATE -no-pie)
    brivant_pdf_worker_beside(${name})
    brivant_add_test_suites(${name})
endfunction()

# brivant_pdf_worker_beside(<target>): a program that opens PDFs finds the worker program beside it, built before
# it; other folders than the worker's own get a copy.
function(brivant_pdf_worker_beside target)
    get_target_property(folder ${target} BINARY_DIR)
    if(folder STREQUAL "${PROJECT_BINARY_DIR}/platform")
        add_dependencies(${target} brivant_pdf_worker)
        return()
    endif()
    string(MD5 id "${folder}")
    set(copy brivant_pdf_worker_copy_${id})
    if(NOT TARGET ${copy})
        add_custom_command(OUTPUT "${folder}/brivant_pdf_worker"
                           COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:brivant_pdf_worker>"
                                   "${folder}/brivant_pdf_worker"
                           DEPENDS brivant_pdf_worker)
        add_custom_target(${copy} DEPENDS "${folder}/brivant_pdf_worker")
    endif()
    add_dependencies(${target} ${copy})
endfunction()

# The test programs that show web pages in their own process.
set(BRIVANT_WEB_VIEW_TEST_PROGRAMS platform_web_tests brivant_pollaris_tests)

function(brivant_use_sanitizer_defaults name)
    if(TARGET brivant_sanitizer_defaults_plain)
        set(variant plain)
        if(name IN_LIST BRIVANT_WEB_VIEW_TEST_PROGRAMS)
            set(variant web_engine)
        endif()
        target_sources(${name} PRIVATE $<TARGET_OBJECTS:brivant_sanitizer_defaults_${variant}>)
    endif()
endfunction()

# tests/support: fixtures shared by every test executable (temporary directories, the loopback server).
function(brivant_add_test_support)
    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/support/*.cpp")
    if(sources)
        # The loopback HTTP server; the Debian build is a compiled library whose flags come from pkg-config.
        pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
        list(FILTER sources EXCLUDE REGEX "/SanitizerDefaults\\.cpp$")
        add_library(brivant_test_support STATIC ${sources})
        target_link_libraries(brivant_test_support PUBLIC GTest::gmock PRIVATE brivant_warnings PkgConfig::HTTPLIB
                                                                             Threads::Threads)
        brivant_test_code_options(brivant_test_support)
        # The sanitizers' defaults are looked up by their runtime, never called: each test program links them as an
        # object of its own (brivant_use_sanitizer_defaults), which no linking option that hides a library's symbols
        # (the web tests') can hide. Programs that show web pages waive the web engine's own leaks; no other does.
        foreach(variant IN ITEMS plain web_engine)
            add_library(brivant_sanitizer_defaults_${variant} OBJECT
                        "${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp")
            target_link_libraries(brivant_sanitizer_defaults_${variant} PRIVATE brivant_warnings)
        endforeach()
        target_compile_definitions(brivant_sanitizer_defaults_web_engine PRIVATE BRIVANT_WAIVE_WEB_ENGINE_LEAKS)
    else()
        add_library(brivant_test_support INTERFACE)
    endif()
    if(sources)
        target_include_directories(brivant_test_support PUBLIC "${PROJECT_SOURCE_DIR}/tests")
    else()
        target_include_directories(brivant_test_support INTERFACE "${PROJECT_SOURCE_DIR}/tests")
    endif()
endfunction()

# clang rejects libstdc++ 12's std::expected<std::any, E>: the converting constructors, tried with the expected's
# own types, check themselves through std::any's constructor. The framework (AnyTaskResult) then reads a copy of the
# header, made in the build tree, whose converting constructors leave those types to the copy and move constructors.
# Sets BRIVANT_EXPECTED_COMPAT_DIR when the copy is needed.
function(brivant_clang_expected_workaround)
    set(header "/usr/include/c++/12/expected")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT EXISTS "${header}")
        return()
    endif()
    file(READ "${header}" text)
    string(REPLACE "requires is_constructible_v<_Tp, const _Up&>\n"
                   "requires (!is_same_v<expected<_Up, _Gr>, expected>) && is_constructible_v<_Tp, const _Up&>\n"
                   text "${text}")
    string(REPLACE "requires is_constructible_v<_Tp, _Up>\n"
                   "requires (!is_same_v<expected<_Up, _Gr>, expected>) && is_constructible_v<_Tp, _Up>\n" text
                   "${text}")
    # Copied only when changed, so that reconfiguring does not rebuild the framework.
    file(WRITE "${PROJECT_BINARY_DIR}/libstdcxx-compat/expected.new" "${text}")
    configure_file("${PROJECT_BINARY_DIR}/libstdcxx-compat/expected.new" "${PROJECT_BINARY_DIR}/libstdcxx-compat/expected"
                   COPYONLY)
    set(BRIVANT_EXPECTED_COMPAT_DIR "${PROJECT_BINARY_DIR}/libstdcxx-compat" PARENT_SCOPE)
endfunction()

# clang rejects qpdf 11.3's <qpdf/JSON.hh> with libstdc++ 12: JSON_array's destructor, defaulted inside class JSON,
# destroys a std::vector<JSON> while JSON is still incomplete. The PDF area then reads a copy, made in the build tree,
# whose destructor is defaulted after the class. Sets BRIVANT_QPDF_COMPAT_DIR when the copy is needed.
function(brivant_clang_qpdf_json_workaround)
    set(header "/usr/include/qpdf/JSON.hh")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT EXISTS "${header}")
        return()
    endif()
    file(READ "${header}" text)
    string(FIND "${text}" "virtual ~JSON_array() = default;" at)
    if(at EQUAL -1)
        return()
    endif()
    string(REPLACE "virtual ~JSON_array() = default;" "virtual ~JSON_array();" text "${text}")
    string(REGEX REPLACE "#endif // JSON_HH" "inline JSON::JSON_array::~JSON_array() = default;\n\n#endif // JSON_HH"
                         text "${text}")
    file(WRITE "${PROJECT_BINARY_DIR}/qpdf-compat/qpdf/JSON.hh.new" "${text}")
    configure_file("${PROJECT_BINARY_DIR}/qpdf-compat/qpdf/JSON.hh.new" "${PROJECT_BINARY_DIR}/qpdf-compat/qpdf/JSON.hh"
                   COPYONLY)
    set(BRIVANT_QPDF_COMPAT_DIR "${PROJECT_BINARY_DIR}/qpdf-compat" PARENT_SCOPE)
endfunction()
