# cmake -DCHECK=<CheckLayers.cmake> -DWORK=<folder> -P LayerCheckTest.cmake
#
# A tree of four libraries (core on the platform, the site, two windows) in
# the form velmora_library describes them to the check, changed one way per
# case; each case must pass or be refused with the words given.
cmake_minimum_required(VERSION 3.25)

set(failures)

# Writes a case's tree and its description; `deps` sets each library's DEPS
# ("lib=dep dep;lib=dep"), `extra` adds one include line to View.cpp.
function(run_case name deps extra expect_ok expect_words)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/src/platform/core/Core.h "#pragma once\n")
  file(WRITE ${root}/src/site/Site.h "#pragma once\n#include \"platform/core/Core.h\"\n")
  file(WRITE ${root}/src/dataview/View.cpp "#include \"site/Site.h\"\n${extra}\n#include <QString>\n")
  file(WRITE ${root}/src/chartview/Chart.cpp "#include \"site/Site.h\"\n")
  set(layers "")
  foreach(entry IN ITEMS "core platform platform/core" "site site site" "dataview windows dataview"
                         "chartview windows chartview")
    separate_arguments(parts UNIX_COMMAND "${entry}")
    list(GET parts 0 lib)
    list(GET parts 1 floor)
    list(GET parts 2 dir)
    file(GLOB_RECURSE files ${root}/src/${dir}/*)
    string(APPEND layers "list(APPEND LIBRARIES ${lib})\nset(${lib}_FLOOR ${floor})\nset(${lib}_DIRS ${dir})\n"
                         "set(${lib}_FILES ${files})\n")
  endforeach()
  foreach(pair IN LISTS deps)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 lib)
    list(GET pair 1 list)
    string(APPEND layers "set(${lib}_DEPS ${list})\n")
  endforeach()
  file(WRITE ${root}/layers.cmake "${layers}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${root}/src -DLAYERS=${root}/layers.cmake
                          -DOUT=${root}/layers.txt -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(ok FALSE)
  if(rc EQUAL 0)
    set(ok TRUE)
    file(READ ${root}/layers.txt err)
  endif()
  string(FIND "${err}" "${expect_words}" at)
  if(NOT ok STREQUAL expect_ok OR at EQUAL -1)
    set(failures "${failures}\n${name}: expected ${expect_ok} with \"${expect_words}\", got ${ok}:\n${err}" PARENT_SCOPE)
  endif()
endfunction()

set(sound "site=core;dataview=site;chartview=site")
run_case(sound "${sound}" "" TRUE "windows dataview: site")
run_case(unlisted_include "${sound}" "#include \"platform/core/Core.h\"" FALSE
         "src/dataview/View.cpp includes platform/core/Core.h of core, which dataview does not list in DEPS")
run_case(window_on_window "site=core;dataview=site;chartview=site dataview" "" FALSE
         "chartview (floor windows) may not depend on dataview (floor windows)")
run_case(platform_on_site "core=site;site=core;dataview=site;chartview=site" "" FALSE
         "core (floor platform) may not depend on site (floor site)")
run_case(loop "core=core;site=core;dataview=site;chartview=site" "" FALSE "form a loop: core")
run_case(unknown_library "site=core;dataview=site nothing;chartview=site" "" FALSE
         "dataview lists nothing, which is no library of src/")

if(failures)
  message(FATAL_ERROR "The layer check did not do what it should:${failures}")
endif()
message(STATUS "layer check: every case as expected")
