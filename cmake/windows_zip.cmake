# make windows: dscc-<version>-windows-x64.zip, a folder of that name with
# the programs and the templates beside them (where the compiler looks
# first), the guide, the message reference, the licence, the examples and
# the editor files that serve on Windows too (the language server's set-up,
# the TextMate grammar).
# Unpacked anywhere, it works as it is.

# The programs that go into the zip.
set(DSCC_WINDOWS_PROGRAMS dscc disdump dscc-lsp)

set(DSCC_ZIP_NAME dscc-${PROJECT_VERSION}-windows-x64)
set(DSCC_ZIP_DIR ${CMAKE_BINARY_DIR}/${DSCC_ZIP_NAME})
set(DSCC_ZIP ${CMAKE_BINARY_DIR}/${DSCC_ZIP_NAME}.zip)
file(GLOB DSCC_ZIP_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.dsc)
set(DSCC_ZIP_DOCS ${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_SOURCE_DIR}/docs/messages.md ${CMAKE_SOURCE_DIR}/LICENSE)
# In the folders the editor notes name them by.
set(DSCC_ZIP_EDITORS ${CMAKE_SOURCE_DIR}/editors/README.md ${CMAKE_SOURCE_DIR}/editors/textmate/dsc.tmLanguage.json
    ${CMAKE_SOURCE_DIR}/editors/nvim/dscc-lsp.lua)

set(program_files)
set(strip_commands)
foreach(program ${DSCC_WINDOWS_PROGRAMS})
  list(APPEND program_files $<TARGET_FILE:${program}>)
  list(APPEND strip_commands COMMAND ${CMAKE_STRIP} ${DSCC_ZIP_DIR}/$<TARGET_FILE_NAME:${program}>)
endforeach()

add_custom_command(OUTPUT ${DSCC_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DSCC_ZIP_DIR} ${DSCC_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DSCC_ZIP_DIR}/examples ${DSCC_ZIP_DIR}/editors/textmate
          ${DSCC_ZIP_DIR}/editors/nvim
  COMMAND ${CMAKE_COMMAND} -E copy ${program_files} ${DSCC_TEMPLATES} ${DSCC_ZIP_DOCS} ${DSCC_ZIP_DIR}
  ${strip_commands}
  COMMAND ${CMAKE_COMMAND} -E copy ${DSCC_ZIP_EXAMPLES} ${DSCC_ZIP_DIR}/examples
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/editors/README.md ${DSCC_ZIP_DIR}/editors
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/editors/textmate/dsc.tmLanguage.json ${DSCC_ZIP_DIR}/editors/textmate
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/editors/nvim/dscc-lsp.lua ${DSCC_ZIP_DIR}/editors/nvim
  COMMAND ${CMAKE_COMMAND} -E tar cf ${DSCC_ZIP} --format=zip ${DSCC_ZIP_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${DSCC_WINDOWS_PROGRAMS} ${DSCC_TEMPLATES} ${DSCC_ZIP_DOCS} ${DSCC_ZIP_EXAMPLES} ${DSCC_ZIP_EDITORS}
  COMMENT "Packing ${DSCC_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${DSCC_ZIP})
