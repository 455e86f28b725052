# Install rules and package files of the SDK (included by the top-level
# CMakeLists.txt once every target exists).
#   static (default): libquorsdk.a and the internal static libraries it links
#     (quor_sdk_internal_library); the package finds their dependencies.
#   BUILD_SHARED_LIBS=ON: libquorsdk.so.<major>.<minor>, which carries them.
# Components: runtime (program, shared library), development (the rest).
include(CMakePackageConfigHelpers)

set(QUOR_SDK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuorSDK)
get_property(QUOR_SDK_INTERNAL GLOBAL PROPERTY QUOR_SDK_INTERNAL_LIBRARIES)
get_property(QUOR_SDK_DEPENDENCIES GLOBAL PROPERTY QUOR_SDK_FIND_DEPENDENCIES)
get_property(QUOR_SDK_EXTERNAL_LIBS GLOBAL PROPERTY QUOR_SDK_PKG_CONFIG_LIBS)

install(TARGETS quor_resize RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES include/quorsdk.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# The SDK is licensed under the Apache License 2.0: its text goes with every install.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorsdk COMPONENT runtime)

set(QUOR_SDK_FIND_DEPENDENCY_CALLS "")
if(BUILD_SHARED_LIBS)
  install(TARGETS quorsdk_shared EXPORT QuorSDKTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
  set(QUOR_PC_LIBS "")
  set(QUOR_PC_LIBS_PRIVATE ${QUOR_SDK_EXTERNAL_LIBS})
else()
  # The private links of a static library are its users' links: the internal
  # libraries are installed beside it, and quor_warnings (compile options
  # only) is listed because they name it.
  install(TARGETS quorsdk quor_warnings ${QUOR_SDK_INTERNAL} EXPORT QuorSDKTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  foreach(dependency IN LISTS QUOR_SDK_DEPENDENCIES)
    string(APPEND QUOR_SDK_FIND_DEPENDENCY_CALLS "find_dependency(${dependency})\n")
  endforeach()
  # A static link names a library before those it links: the reverse of the
  # order of declaration.
  set(QUOR_PC_LIBS "")
  foreach(library IN LISTS QUOR_SDK_INTERNAL)
    list(PREPEND QUOR_PC_LIBS "-l$<TARGET_FILE_BASE_NAME:${library}>")
  endforeach()
  # The SDK is C++: a C program links the C++ runtime too.
  list(APPEND QUOR_PC_LIBS ${QUOR_SDK_EXTERNAL_LIBS} -lstdc++ -lm)
  set(QUOR_PC_LIBS_PRIVATE "")
endif()

install(EXPORT QuorSDKTargets NAMESPACE QuorSDK:: DESTINATION ${QUOR_SDK_PACKAGE_DIR} COMPONENT development)
configure_package_config_file(cmake/QuorSDKConfig.cmake.in ${PROJECT_BINARY_DIR}/QuorSDKConfig.cmake
                              INSTALL_DESTINATION ${QUOR_SDK_PACKAGE_DIR} NO_SET_AND_CHECK_MACRO)
# 0.x releases promise nothing across minor versions.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorSDKConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorSDKConfig.cmake ${PROJECT_BINARY_DIR}/QuorSDKConfigVersion.cmake
        DESTINATION ${QUOR_SDK_PACKAGE_DIR} COMPONENT development)

# pkg-config: the prefix is found from the file's own place, so that
# cmake --install --prefix <dir> gives a working file.
file(RELATIVE_PATH QUOR_PC_PREFIX_FROM_PCDIR /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" QUOR_PC_PREFIX_FROM_PCDIR "${QUOR_PC_PREFIX_FROM_PCDIR}")
list(JOIN QUOR_PC_LIBS " " QUOR_PC_LIBS)
list(JOIN QUOR_PC_LIBS_PRIVATE " " QUOR_PC_LIBS_PRIVATE)
configure_file(cmake/quorsdk.pc.in ${PROJECT_BINARY_DIR}/quorsdk.pc.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/quorsdk.pc INPUT ${PROJECT_BINARY_DIR}/quorsdk.pc.in)
install(FILES ${PROJECT_BINARY_DIR}/quorsdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
