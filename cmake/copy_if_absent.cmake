# cmake -DSOURCE=<file> -DDESTINATION=<file> -P copy_if_absent.cmake
# Copies SOURCE to DESTINATION unless DESTINATION already exists (a user's file is never touched).
if(NOT EXISTS "${DESTINATION}")
  get_filename_component(destination_dir "${DESTINATION}" DIRECTORY)
  file(MAKE_DIRECTORY "${destination_dir}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}")
  message(STATUS "Installed the shipped operator table as ${DESTINATION}")
endif()
