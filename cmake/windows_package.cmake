# The ZIP for Windows users (cpack -G ZIP on the MinGW build): both programs at its top,
# the README as text, the two manual pages as HTML, made by mandoc from the pages' own
# sources, the licence, and the licences of the libraries built into the programs.
find_program(TIVOKA_MANDOC mandoc)
if(NOT TIVOKA_MANDOC)
  message(FATAL_ERROR "mandoc not found: install mandoc (scripts/install-deps windows)")
endif()
set(html_pages "")
foreach(page tivoka tivoka-pack)
  set(html "${PROJECT_BINARY_DIR}/${page}.html")
  add_custom_command(OUTPUT "${html}"
    COMMAND sh -c "'${TIVOKA_MANDOC}' -T html '${PROJECT_BINARY_DIR}/${page}.1' > '${html}'"
    DEPENDS "${PROJECT_SOURCE_DIR}/doc/${page}.1.in" VERBATIM)
  list(APPEND html_pages "${html}")
endforeach()
add_custom_target(tivoka_html_pages ALL DEPENDS ${html_pages})

install(TARGETS tivoka tivoka-pack RUNTIME DESTINATION .)
install(FILES ${html_pages} DESTINATION .)
install(FILES README.md DESTINATION . RENAME README.txt)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES "${TIVOKA_LIBDEFLATE_SOURCE}/COPYING" DESTINATION licences RENAME libdeflate.txt)
install(FILES "${TIVOKA_LZMA_SOURCE}/COPYING" DESTINATION licences RENAME liblzma.txt)
install(FILES "${TIVOKA_FLAC_SOURCE}/COPYING.Xiph" DESTINATION licences RENAME libFLAC.txt)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "tivoka-${PROJECT_VERSION}-windows-x64")
