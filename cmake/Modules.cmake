# quarnel_module(<folder> [LINKS <module>...] [EXCLUDE <sub-folder>...])
#
# Makes src/<folder> an object library. A program that links quarnel::<last part of folder> gets
# its objects and those of everything it links. <folder>/exports.txt lists, one symbol or glob a
# line, what the folder adds to the shared library's version script.
function(quarnel_module folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LINKS;EXCLUDE")
  cmake_path(GET folder FILENAME name)
  set(directory ${PROJECT_SOURCE_DIR}/src/${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${directory}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/src/${folder}/${excluded}/")
  endforeach()
  list(TRANSFORM ARG_LINKS PREPEND quarnel::)

  add_library(quarnel_${name}_linked INTERFACE)
  add_library(quarnel::${name} ALIAS quarnel_${name}_linked)
  target_include_directories(quarnel_${name}_linked
                             INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quarnel_${name}_linked INTERFACE ${ARG_LINKS} Threads::Threads)
  if(NOT sources)
    return()
  endif()

  add_library(quarnel_${name} OBJECT ${sources})
  target_include_directories(quarnel_${name}
                             PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(quarnel_${name} PRIVATE ${QUARNEL_WARNINGS} -fno-exceptions -fno-rtti
                                                 -fno-semantic-interposition -fno-math-errno)
  target_sources(quarnel_${name}_linked INTERFACE $<TARGET_OBJECTS:quarnel_${name}>)
  if(EXISTS ${directory}/exports.txt)
    set_property(GLOBAL APPEND PROPERTY QUARNEL_EXPORT_LISTS ${directory}/exports.txt)
  endif()
endfunction()

# Joins the modules' export lists into a linker version script.
function(quarnel_write_version_script path)
  get_property(lists GLOBAL PROPERTY QUARNEL_EXPORT_LISTS)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lists})
  set(exports "")
  foreach(list IN LISTS lists)
    file(STRINGS ${list} symbols REGEX "^[^#]")
    foreach(symbol IN LISTS symbols)
      string(APPEND exports "    ${symbol};\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT "{\n  global:\n${exports}  local: *;\n};\n")
endfunction()

# quarnel_program(<name> <source or glob>... LINKS <target>...): a test, tool or fuzzer.
function(quarnel_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LINKS")
  # A pattern is searched in its folder and the folders below; a plain file is taken as it is.
  set(sources "")
  foreach(item IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(item MATCHES "[*?]")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${item})
      list(APPEND sources ${found})
    else()
      list(APPEND sources ${item})
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${QUARNEL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()
