# Included by the level tools' test scripts (cmake -P): a tool taking
# "<output folder> [seed]" refuses bad arguments.
#
# refuses_bad_arguments(<name> <tool> <folder>) runs <tool> with none, too
# many, a seed that is not a number, a negative one, one past 64 bits and an
# output path that is a file (below <folder>), and fails unless each run
# exits with 2, writes no folder and leaves the file as it was.
function(refuses_bad_arguments name tool out)
  file(WRITE "${out}/a_file" "x")
  foreach(args "" "${out}/bad1|1|2" "${out}/bad2|seven" "${out}/bad3|-1" "${out}/bad4|99999999999999999999"
               "${out}/a_file")
    string(REPLACE "|" ";" list "${args}")
    execute_process(COMMAND "${tool}" ${list} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 2)
      message(FATAL_ERROR "${name} ${args} ended with ${rc}, not 2")
    endif()
  endforeach()
  foreach(d bad1 bad2 bad3 bad4)
    if(EXISTS "${out}/${d}")
      message(FATAL_ERROR "${name} with bad arguments wrote ${d}")
    endif()
  endforeach()
  file(READ "${out}/a_file" kept)
  if(NOT kept STREQUAL "x")
    message(FATAL_ERROR "${name} changed the file it was given as its folder")
  endif()
endfunction()
