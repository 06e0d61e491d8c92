# The date a man page carries: SOURCE_DATE_EPOCH's day when it is set (reproducible builds),
# else the release date of this version in NEWS.md ("## VERSION (YYYY-MM-DD)"), as
# YYYY-MM-DD. Any man page template takes it as @MAN_DATE@ through configure_file:
#   include(cmake/man_date.cmake)
#   lsqlab_man_date(MAN_DATE)
function(lsqlab_man_date variable)
  set(news ${PROJECT_SOURCE_DIR}/NEWS.md)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP date "%Y-%m-%d" UTC)  # CMake takes the time from SOURCE_DATE_EPOCH
  else()
    file(STRINGS ${news} headings REGEX "^## ${PROJECT_VERSION} \\([0-9-]+\\)$" ENCODING UTF-8)
    if(NOT headings MATCHES "\\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)")
      message(FATAL_ERROR "${news} has no \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" heading to date the man page")
    endif()
    set(date ${CMAKE_MATCH_1})
  endif()
  set(${variable} ${date} PARENT_SCOPE)
endfunction()
