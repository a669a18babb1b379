# The Windows resources of cvn_launcher (host/windows/cvn_launcher.rc): its version,
# icon group 101 and application manifest. The Windows lane links the same script into
# a test program that reads them back under wine.
#
# cvn_add_host_resources(<target> VERSION <major.minor.patch>)
#   The resource script in target, with file and product version major.minor.patch.N
#   and the text "major.minor.patch+N", N being CVN_BUILD_NUMBER.
enable_language(RC)
set(CVN_BUILD_NUMBER 16 CACHE STRING "The build number in cvn_launcher's version resource")
set(CVN_HOST_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/../host/windows)

function(cvn_add_host_resources target)
  cmake_parse_arguments(R "" "VERSION" "" ${ARGN})
  string(REPLACE "." "," numbers "${R_VERSION}")
  set(CVN_VERSION_NUMBERS "${numbers},${CVN_BUILD_NUMBER}")
  set(CVN_VERSION_TEXT "${R_VERSION}+${CVN_BUILD_NUMBER}")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  configure_file(${CVN_HOST_RESOURCES_DIR}/cvn_version.h.in ${generated}/cvn_version.h @ONLY)
  target_sources(${target} PRIVATE ${CVN_HOST_RESOURCES_DIR}/cvn_launcher.rc)
  # The script finds its icon and manifest beside itself, the version header here.
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${generated};${CVN_HOST_RESOURCES_DIR}>)
  set_property(SOURCE ${CVN_HOST_RESOURCES_DIR}/cvn_launcher.rc APPEND PROPERTY OBJECT_DEPENDS
    ${CVN_HOST_RESOURCES_DIR}/cvn_launcher.ico ${CVN_HOST_RESOURCES_DIR}/cvn_launcher.manifest)
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO) # the script carries the manifest
  endif()
endfunction()
