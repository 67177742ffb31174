# Small helpers so that a new source file or a new test folder needs no edit
# of a shared CMake file.

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# velmora_library(NAME FLOOR floor DIRS dir... [DEPS dep...] [PRIVATE dep...] [EXCLUDE file...])
# A static library of every .cpp/.h below the given folders of src/.
#
# FLOOR places it in the house, from the ground up: platform (src/platform:
# our layers over Qt and the third-party libraries), rules (src/common),
# site (src/site), windows (the child windows), main (the main window). A
# library may depend only on libraries of a lower floor, or on the platform
# floor on other platform libraries; every library above the platform gets
# cmake/ThirdPartyFence.h forced into its sources.
# DEPS are the libraries whose headers it includes (all of them, listed
# directly), linked PUBLIC; PRIVATE the third-party libraries behind its own
# sources, which nothing above it sees. The build checks the includes of src/
# against these lists (velmora_check_layers).
function(velmora_library name)
  cmake_parse_arguments(L "" "FLOOR" "DIRS;DEPS;PRIVATE;EXCLUDE" ${ARGN})
  if(NOT L_FLOOR MATCHES "^(platform|rules|site|windows|main)$")
    message(FATAL_ERROR "velmora_library(${name}): FLOOR must be platform, rules, site, windows or main")
  endif()
  set(srcs)
  foreach(d IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/src/${d}/*.cpp ${PROJECT_SOURCE_DIR}/src/${d}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  foreach(x IN LISTS L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${x}$")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE})
    velmora_warnings(${name})
    if(NOT L_FLOOR STREQUAL "platform")
      target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/cmake/ThirdPartyFence.h)
    endif()
  else()
    # Headers only (or a folder still empty): nothing of its own to compile.
    add_library(${name} INTERFACE ${srcs})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
  # What the layer check reads.
  set(ours)
  foreach(dep IN LISTS L_DEPS)
    if(dep MATCHES "^velmora_")
      list(APPEND ours ${dep})
    endif()
  endforeach()
  string(REPLACE ";" " " dirs_text "${L_DIRS}")
  string(REPLACE ";" " " deps_text "${ours}")
  string(REPLACE ";" "\" \"" files_text "\"${srcs}\"")
  set(entry "list(APPEND LIBRARIES ${name})\nset(${name}_FLOOR ${L_FLOOR})\nset(${name}_DIRS ${dirs_text})\n")
  string(APPEND entry "set(${name}_DEPS ${deps_text})\nset(${name}_FILES ${files_text})\n")
  set_property(GLOBAL APPEND_STRING PROPERTY VELMORA_LAYERS "${entry}")
  set_property(GLOBAL APPEND PROPERTY VELMORA_LAYER_FILES ${srcs})
endfunction()

# Checks at every build that the includes of src/ follow the libraries'
# floors and DEPS lists and that no library loop exists: a failing check
# fails the build (target velmora_layers) with the include that breaks the
# rule. It also writes <build>/layers.txt, which library depends on which.
function(velmora_check_layers)
  get_property(layers GLOBAL PROPERTY VELMORA_LAYERS)
  get_property(files GLOBAL PROPERTY VELMORA_LAYER_FILES)
  set(description ${PROJECT_BINARY_DIR}/layers.cmake)
  file(WRITE ${description}.new "# Written by velmora_check_layers: the libraries of src/.\n${layers}")
  file(COPY_FILE ${description}.new ${description} ONLY_IF_DIFFERENT)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/layers.txt
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/src -DLAYERS=${description}
            -DOUT=${PROJECT_BINARY_DIR}/layers.txt -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${files} ${description} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the includes of src/ against the libraries' floors"
    VERBATIM)
  add_custom_target(velmora_layers ALL DEPENDS ${PROJECT_BINARY_DIR}/layers.txt)
endfunction()

# velmora_test(NAME [DEPS dep...])
# One test program of every .cpp in the calling folder, run through CTest with
# Qt on the offscreen platform. The shared main creates the QApplication and
# installs the recording prompt service.
function(velmora_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE velmora_test_support ${T_DEPS})
  velmora_warnings(test_${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELMORA_BINARY_DIR=${PROJECT_BINARY_DIR}"
               TIMEOUT ${T_TIMEOUT})
endfunction()

# Adds every folder below DIR that has a CMakeLists.txt of its own (the
# nearest one only: a folder's CMakeLists adds its own children if it wants).
function(velmora_add_subdirs dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT lists)
  set(added)
  foreach(f IN LISTS lists)
    get_filename_component(d ${f} DIRECTORY)
    set(nested FALSE)
    foreach(a IN LISTS added)
      string(FIND "${d}/" "${a}/" pos)
      if(pos EQUAL 0)
        set(nested TRUE)
      endif()
    endforeach()
    if(NOT nested)
      add_subdirectory(${d})
      list(APPEND added ${d})
    endif()
  endforeach()
endfunction()
