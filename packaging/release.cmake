# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The blorp authors
# The release: this version's date, the one CHANGELOG.md gives it (BLORP_RELEASE_DATE, for the
# manual pages), and every release as AppStream <release/> lines (BLORP_RELEASES).
set(BLORP_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BLORP_CHANGELOG})
file(STRINGS ${BLORP_CHANGELOG} headings REGEX "^## \\[[0-9]")
set(BLORP_RELEASES "")
set(BLORP_RELEASE_DATE "")
foreach(heading IN LISTS headings)
  if(NOT heading MATCHES "^## \\[([0-9][0-9A-Za-z.+~-]*)\\] - ([0-9]+-[0-9][0-9]-[0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md: '${heading}' is not '## [VERSION] - YYYY-MM-DD'")
  endif()
  string(APPEND BLORP_RELEASES
         "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\"/>\n")
  if(CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    set(BLORP_RELEASE_DATE ${CMAKE_MATCH_2})
  endif()
endforeach()
if(NOT BLORP_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG.md has no '## [${PROJECT_VERSION}] - YYYY-MM-DD' entry")
endif()
string(STRIP "${BLORP_RELEASES}" BLORP_RELEASES)
set(BLORP_RELEASES "    ${BLORP_RELEASES}")
