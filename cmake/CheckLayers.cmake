# cmake -DSOURCE=<src> -DLAYERS=<build>/layers.cmake -DOUT=<file> -P CheckLayers.cmake
#
# The layer check of velmora_check_layers (cmake/Velmora.cmake): reads the
# libraries of src/ (floor, folders, DEPS, files) and fails, naming every
# offence, when
#   - a library depends on one of a floor above its own, or of its own floor
#     above the platform (windows never depend on one another);
#   - the libraries' dependencies form a loop;
#   - a source includes a header of src/ that belongs to another library
#     which its own library does not list in DEPS.
# On success writes OUT: each library with its floor and what it depends on.

cmake_minimum_required(VERSION 3.25)
include(${LAYERS})

set(rank_platform 1)
set(rank_rules 2)
set(rank_site 3)
set(rank_windows 4)
set(rank_main 5)

set(offences)

# Floors.
foreach(lib IN LISTS LIBRARIES)
  set(own ${rank_${${lib}_FLOOR}})
  foreach(dep IN LISTS ${lib}_DEPS)
    if(NOT DEFINED ${dep}_FLOOR)
      list(APPEND offences "${lib} lists ${dep}, which is no library of src/")
      continue()
    endif()
    set(theirs ${rank_${${dep}_FLOOR}})
    if(theirs GREATER own OR (theirs EQUAL own AND NOT ${lib}_FLOOR STREQUAL "platform"))
      list(APPEND offences "${lib} (floor ${${lib}_FLOOR}) may not depend on ${dep} (floor ${${dep}_FLOOR})")
    endif()
  endforeach()
endforeach()

# Loops: take away the libraries whose dependencies are all taken, until none
# can be; what stays holds a loop.
set(left ${LIBRARIES})
set(progress TRUE)
while(progress)
  set(progress FALSE)
  foreach(lib IN LISTS left)
    set(ready TRUE)
    foreach(dep IN LISTS ${lib}_DEPS)
      if(dep IN_LIST left)
        set(ready FALSE)
      endif()
    endforeach()
    if(ready)
      list(REMOVE_ITEM left ${lib})
      set(progress TRUE)
    endif()
  endforeach()
endwhile()
if(left)
  string(REPLACE ";" ", " names "${left}")
  list(APPEND offences "the dependencies of these libraries form a loop: ${names}")
endif()

# Includes. The owner of a header is the library with the longest folder that
# holds it.
foreach(lib IN LISTS LIBRARIES)
  foreach(file IN LISTS ${lib}_FILES)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" path "${line}")
      if(NOT EXISTS ${SOURCE}/${path})
        continue()  # beside the file itself, or not of src/
      endif()
      set(owner "")
      set(longest 0)
      foreach(other IN LISTS LIBRARIES)
        foreach(dir IN LISTS ${other}_DIRS)
          string(LENGTH "${dir}/" n)
          string(SUBSTRING "${path}" 0 ${n} head)
          if(head STREQUAL "${dir}/" AND n GREATER longest)
            set(owner ${other})
            set(longest ${n})
          endif()
        endforeach()
      endforeach()
      if(owner AND NOT owner STREQUAL lib AND NOT owner IN_LIST ${lib}_DEPS)
        file(RELATIVE_PATH where ${SOURCE}/.. ${file})
        list(APPEND offences "${where} includes ${path} of ${owner}, which ${lib} does not list in DEPS")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "The layers of src/ are broken:\n  ${text}")
endif()

set(report "# Which library of src/ depends on which (floor, then DEPS).\n")
foreach(floor IN ITEMS main windows site rules platform)
  foreach(lib IN LISTS LIBRARIES)
    if(${lib}_FLOOR STREQUAL floor)
      string(REPLACE ";" " " deps "${${lib}_DEPS}")
      string(APPEND report "${floor} ${lib}: ${deps}\n")
    endif()
  endforeach()
endforeach()
file(WRITE ${OUT} "${report}")
