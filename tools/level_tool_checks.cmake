# Included by the level tools' test scripts (cmake -P): checks of a tool
# taking "<output folder> [seed]".
#
# another_seed_differs(<name> <tool> <folder> <file>) runs <tool> with the
# seed 7 into <folder>/seed7 and fails unless it succeeds and its <file>
# differs from the one in <folder>/run1 (the first of two_runs_alike's runs).
function(another_seed_differs name tool out f)
  execute_process(COMMAND "${tool}" "${out}/seed7" 7 RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} with seed 7 ended with ${rc}")
  endif()
  file(SHA256 "${out}/run1/${f}" a)
  file(SHA256 "${out}/seed7/${f}" b)
  if(a STREQUAL b)
    message(FATAL_ERROR "seeds 1 and 7 gave the same ${f}")
  endif()
endfunction()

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
