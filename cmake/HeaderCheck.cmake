# Self-containment: each header and each source compiled alone, with the flags of the code that includes or builds
# it. A unity batch hides an include a file forgot whenever an earlier source of the batch made the same include; here
# nothing comes before it. Built only on request (`cmake --build --preset <preset> --target brivant_header_check`,
# about as long as a build without batches); CI compiles only the files of the change it lands. Every file becomes one
# object of a single include, whose compile ccache keeps like any other.
if(NOT TARGET brivant_header_check)
    add_custom_target(brivant_header_check)
endif()

# brivant_check_headers(<target> <files>...): the headers (and sources), each compiled on its own with <target>'s include
# folders, definitions, options and linked libraries.
function(brivant_check_headers target)
    if(NOT ARGN)
        return()
    endif()
    set(directory "${CMAKE_CURRENT_BINARY_DIR}/${target}_headers")
    set(units "")
    foreach(header IN LISTS ARGN)
        file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${header}")
        set(unit "${directory}/${name}.cpp")
        cmake_path(GET unit PARENT_PATH unit_directory)
        # Relative, as the unity batches include their sources, so that every clone compiles the same text.
        file(RELATIVE_PATH relative "${unit_directory}" "${header}")
        file(WRITE "${unit}.new" "#include \"${relative}\"\n")
        configure_file("${unit}.new" "${unit}" COPYONLY)
        list(APPEND units "${unit}")
    endforeach()
    set(check ${target}_header_check)
    # A second call for the same target adds its files to the first one's check.
    if(TARGET ${check})
        target_sources(${check} PRIVATE ${units})
        return()
    endif()
    add_library(${check} OBJECT EXCLUDE_FROM_ALL ${units})
    target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
    target_link_libraries(${check} PRIVATE $<TARGET_PROPERTY:${target},LINK_LIBRARIES>)
    add_dependencies(brivant_header_check ${check})
endfunction()
