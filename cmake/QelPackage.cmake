include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QelKOVIX)

# The libraries depend on no other package, so the exported targets are the whole configuration.
install(EXPORT QelKOVIXTargets FILE QelKOVIXConfig.cmake NAMESPACE Qel:: DESTINATION ${package_dir})

write_basic_package_version_file(QelKOVIXConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QelKOVIXConfigVersion.cmake DESTINATION ${package_dir})
