# The version is set once, in the first entry of debian/changelog, which the
# package build reads too; that entry's date is the version's date (on the
# man pages). Sets KM_VERSION and KM_RELEASE_DATE (YYYY-MM-DD).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog _km_entry REGEX "^(km3712 |  *-- )")
list(GET _km_entry 0 _km_head)
list(GET _km_entry 1 _km_trailer)
string(REGEX MATCH "^km3712 \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\)" _ "${_km_head}")
set(KM_VERSION ${CMAKE_MATCH_1})
string(REGEX MATCH ">  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) "
       _ "${_km_trailer}")
set(_km_day ${CMAKE_MATCH_1})
set(_km_year ${CMAKE_MATCH_3})
set(_km_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _km_names "${CMAKE_MATCH_2}" _km_month)
if(NOT KM_VERSION OR _km_month LESS 0)
  message(FATAL_ERROR "debian/changelog: its first entry has no version x.y.z or no date")
endif()
set(_km_numbers 01 02 03 04 05 06 07 08 09 10 11 12)
list(GET _km_numbers ${_km_month} _km_month)
set(KM_RELEASE_DATE "${_km_year}-${_km_month}-${_km_day}")
