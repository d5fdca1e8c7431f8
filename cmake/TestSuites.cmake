# Registers a GoogleTest executable with ctest as one test per few suites: one process runs several whole suites, since
# starting a sanitizer-instrumented executable costs more than most suites. Failing tests are named in the test's
# output. The suites are listed when ctest starts, again only after the executable or this grouping changed.

set(BRIVANT_TEST_SUITES_PER_PROCESS 4 CACHE STRING "GoogleTest suites run by one test process")

# Suites that take far longer than the rest: each runs in a process of its own, started before the others.
set(BRIVANT_LONG_TEST_SUITES ExampleApp UploadQueueCrash AppDataFuzz CACHE STRING "GoogleTest suites run alone, first")

set(BRIVANT_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TestSuitesDiscover.cmake")

# brivant_add_test_suites(<target> [TIMEOUT seconds] [ENVIRONMENT var=value...])
function(brivant_add_test_suites target)
    cmake_parse_arguments(A "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set(environment ${BRIVANT_TEST_ENVIRONMENT} ${A_ENVIRONMENT})
    string(MD5 grouping "${BRIVANT_TEST_SUITES_PER_PROCESS};${BRIVANT_LONG_TEST_SUITES}")
    string(SUBSTRING "${grouping}" 0 8 grouping)
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_${grouping}.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(brivant_executable [==[$<TARGET_FILE:${target}>]==])
set(brivant_list_file [==[${list_file}]==])
if(NOT EXISTS \"\${brivant_executable}\")
    # Not built (a partial build): one failing test says so instead of stopping ctest.
    add_test([==[${target}_NOT_BUILT]==] \"\${brivant_executable}\")
else()
    if(NOT EXISTS \"\${brivant_list_file}\" OR \"\${brivant_executable}\" IS_NEWER_THAN \"\${brivant_list_file}\"
       OR [==[${BRIVANT_TEST_SUITES_SCRIPT}]==] IS_NEWER_THAN \"\${brivant_list_file}\")
        include([==[${BRIVANT_TEST_SUITES_SCRIPT}]==])
        brivant_write_test_suites(\"\${brivant_executable}\" \"\${brivant_list_file}\" [==[${A_TIMEOUT}]==]
                                  [==[${environment}]==] [==[${BRIVANT_TEST_SUITES_PER_PROCESS}]==]
                                  [==[${BRIVANT_LONG_TEST_SUITES}]==])
    endif()
    include(\"\${brivant_list_file}\")
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
