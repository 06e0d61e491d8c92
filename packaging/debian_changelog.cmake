# Turns NEWS.md into the package's changelog.gz in Debian's changelog form, one entry per
# "## VERSION (YYYY-MM-DD)" heading, each "- " item a "  * " item, dated at midnight UTC
# of the heading's day and signed by the maintainer; compressed with gzip -9n, so the same
# NEWS.md gives the same bytes. Run as: cmake -DNEWS=… -DOUTPUT=….gz -DPACKAGE=…
# -DMAINTAINER=… -P debian_changelog.cmake
foreach(variable NEWS OUTPUT PACKAGE MAINTAINER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "debian_changelog.cmake needs -D${variable}=…")
  endif()
endforeach()

file(STRINGS ${NEWS} lines ENCODING UTF-8)
set(text "")
set(entry "")  # the version of the entry being written, empty before the first
set(trailer "")

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    set(version ${CMAKE_MATCH_1})
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 00:00:00"
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE date_result)
    if(NOT date_result EQUAL 0)
      message(FATAL_ERROR "${NEWS}: the date of ${version} is no day: ${CMAKE_MATCH_2}")
    endif()
    string(APPEND text "${trailer}${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
    set(entry ${version})
  elseif(line MATCHES "^## ")
    message(FATAL_ERROR "${NEWS}: a version heading is \"## VERSION (YYYY-MM-DD)\": ${line}")
  elseif(entry AND line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(entry AND line MATCHES "^  (.*)$")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  elseif(entry AND NOT line STREQUAL "")
    message(FATAL_ERROR "${NEWS}: an entry holds only \"- \" items: ${line}")
  endif()
endforeach()
if(NOT entry)
  message(FATAL_ERROR "${NEWS} has no version entry")
endif()
string(APPEND text "${trailer}")
string(REGEX REPLACE "\n\n$" "\n" text "${text}")

string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${text}")
execute_process(COMMAND gzip -9nf ${plain} RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip -9n ${plain} failed")
endif()
