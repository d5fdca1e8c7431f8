# The installed framework: its libraries, its public headers under include/brivant, its bundle under
# share/brivant/resources, and a package that `find_package(brivant)` finds, whose brivant::brivant brings in the
# whole framework in link order, as the target of the same name does in a build that adds this project.
include(CMakePackageConfigHelpers)

get_property(libraries GLOBAL PROPERTY BRIVANT_LIBRARIES)
install(TARGETS ${libraries} EXPORT brivantTargets ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
install(DIRECTORY "${BRIVANT_RESOURCES_DIR}/" DESTINATION "${BRIVANT_INSTALL_BUNDLEDIR}")
# PDFs from outside are read by this program, which the framework starts.
install(TARGETS brivant_pdf_worker RUNTIME DESTINATION "${BRIVANT_INSTALL_WORKERDIR}")

set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/brivant")
install(EXPORT brivantTargets NAMESPACE brivant:: DESTINATION "${package_dir}")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/brivantConfig.cmake.in"
                              "${PROJECT_BINARY_DIR}/package/brivantConfig.cmake" INSTALL_DESTINATION "${package_dir}"
                              PATH_VARS BRIVANT_INSTALL_BUNDLEDIR BRIVANT_INSTALL_WORKERDIR)
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/package/brivantConfigVersion.cmake"
                                 COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/package/brivantConfig.cmake"
              "${PROJECT_BINARY_DIR}/package/brivantConfigVersion.cmake" DESTINATION "${package_dir}")
