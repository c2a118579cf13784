include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_directory ${CMAKE_INSTALL_LIBDIR}/cmake/Quarnel)
install(TARGETS quarnel EXPORT Quarnel INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/quarnel TYPE INCLUDE)
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quarnel OPTIONAL)
install(EXPORT Quarnel FILE QuarnelConfig.cmake NAMESPACE Quarnel::
        DESTINATION ${package_directory})
write_basic_package_version_file(QuarnelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuarnelConfigVersion.cmake DESTINATION ${package_directory})
