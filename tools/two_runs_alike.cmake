# Included by the tools' test scripts (cmake -P): a data tool run twice
# writes the same files.
#
# two_runs_alike(<name> <tool> <folder> <least>) runs <tool> with the output
# folders <folder>1 and <folder>2 and fails when a run fails, when the first
# wrote fewer than <least> files, or when any file differs between the two.
# <name> is what the messages call the tool.
function(two_runs_alike name tool folder least)
  foreach(run 1 2)
    execute_process(COMMAND "${tool}" "${folder}${run}" RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name} ended with ${rc}: ${text}")
    endif()
  endforeach()
  file(GLOB_RECURSE files RELATIVE "${folder}1" "${folder}1/*")
  list(LENGTH files count)
  if(count LESS least)
    message(FATAL_ERROR "${name} wrote only ${count} files")
  endif()
  foreach(f IN LISTS files)
    file(SHA256 "${folder}1/${f}" a)
    file(SHA256 "${folder}2/${f}" b)
    if(NOT a STREQUAL b)
      message(FATAL_ERROR "${f} differs between two runs")
    endif()
  endforeach()
endfunction()
