# The Windows installer (an MSI built with Debian's wixl): the four programs
# of the system, the help page and the port monitor's stand-in (its library
# and the pm64 installers), from the build's bin folder.
find_program(CORVANTA_WIXL wixl)
if(NOT CORVANTA_WIXL OR NOT TARGET kvp64setup)
  message(STATUS "No wixl or no setup tool: the Windows installer is not built")
  return()
endif()
set(CORVANTA_MSI ${CMAKE_BINARY_DIR}/corvanta-${PROJECT_VERSION}.msi)
set(_wxs ${PROJECT_SOURCE_DIR}/packaging/windows/corvanta.wxs)
# wixl takes the files from the folder it runs in.
add_custom_command(
  OUTPUT ${CORVANTA_MSI}
  COMMAND ${CORVANTA_WIXL} -a x86 -D Version=${PROJECT_VERSION} -o ${CORVANTA_MSI} ${_wxs}
  WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS ${_wxs} rdx64run rdx64resend rdx64status qtlapi kvp64setup kvp64setup_help rdxmon rdxmon_setup rdxmon_unrdx64
  COMMENT "Building the Windows installer")
add_custom_target(windows_installer ALL DEPENDS ${CORVANTA_MSI})
