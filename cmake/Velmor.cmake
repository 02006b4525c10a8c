# Source lists are gathered per folder, so adding a unit never needs a CMake edit.
function(velmor_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()


# A header added to a globbed folder must reach moc: when a target's source list changes, its
# code generator's stamp is removed so that it runs again.
function(velmor_autogen_follows_sources target)
  get_target_property(srcs ${target} SOURCES)
  string(JOIN "\n" text ${srcs})
  set(listfile ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(old "")
  if(EXISTS ${listfile})
    file(READ ${listfile} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${listfile} "${text}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()
