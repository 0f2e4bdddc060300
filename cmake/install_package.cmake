# The C++ package: the libraries of model/, sweep/, frontier/ and io/ with their headers, exported as
# vpscan::model, vpscan::sweep, vpscan::frontier and vpscan::io for find_package(vpscan) from an
# installed prefix (lib/cmake/vpscan); install component dev. io/json_source.hpp stays out: it is the JSON reader's own
# header, over nlohmann_json, which the package does not pass on.
include(CMakePackageConfigHelpers)

set(vpscan_package_libraries model sweep frontier io)
foreach(folder ${vpscan_package_libraries})
  set_target_properties(vpscan_${folder} PROPERTIES EXPORT_NAME ${folder})
  install(DIRECTORY ${folder}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vpscan/${folder}
          COMPONENT dev FILES_MATCHING PATTERN "*.hpp" PATTERN "*-inl.h" PATTERN "json_source.hpp" EXCLUDE)
  list(APPEND vpscan_package_targets vpscan_${folder})
endforeach()
# The headers hold inline arithmetic (model/figures.hpp, the -inl.h lanes): a program that includes
# them must compile it as the libraries are compiled, never contracted into fused multiply-adds,
# so that its numbers are the libraries' bits.
target_compile_options(vpscan_model INTERFACE $<INSTALL_INTERFACE:-ffp-contract=off> $<INSTALL_INTERFACE:-fno-fast-math>)

install(TARGETS ${vpscan_package_targets} EXPORT vpscanTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(EXPORT vpscanTargets NAMESPACE vpscan:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vpscan COMPONENT dev)
configure_package_config_file(cmake/vpscanConfig.cmake.in ${PROJECT_BINARY_DIR}/vpscanConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vpscan)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vpscanConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vpscanConfig.cmake ${PROJECT_BINARY_DIR}/vpscanConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vpscan COMPONENT dev)
