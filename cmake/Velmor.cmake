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

# Sources of one folder compile in batches of `size` per translation unit (most of a unit's time
# is parsing the Qt and project headers it shares with its neighbours). Names local to a source
# (unnamed namespace, static) must be unique within its folder: scripts/check-unity-names.py.
function(velmor_unity_by_folder target size)
  if(NOT VELMOR_UNITY_SOURCES)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  set(counts)
  foreach(s IN LISTS srcs)
    get_source_file_property(skip ${s} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT s MATCHES "\\.cpp$" OR skip)
      continue()
    endif()
    get_filename_component(dir ${s} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${rel}" key)
    if(NOT DEFINED n_${key})
      set(n_${key} 0)
    endif()
    math(EXPR batch "${n_${key}} / ${size}")
    math(EXPR n_${key} "${n_${key}} + 1")
    set_source_files_properties(${s} PROPERTIES UNITY_GROUP ${key}_${batch})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A type of an unnamed namespace is only "the main file's" for the first source of a batch.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# The run-time name (SONAME) of a shared library file, for opening it by name on first use.
function(velmor_soname out library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  if(NOT rc EQUAL 0 OR NOT found)
    message(FATAL_ERROR "No run-time name found in ${library}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
