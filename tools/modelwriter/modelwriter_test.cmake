# Runs the model tools: the chess data tool writes the same bytes twice in a
# row, and modelwriter refuses each broken rig or animation with a reason and
# a failing status, writing nothing.
set(out "${WORK_DIR}/modelwriter_test")
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")
include("${CMAKE_CURRENT_LIST_DIR}/../two_runs_alike.cmake")
two_runs_alike(chessdata "${CHESSDATA}" "${out}/chess" 40)
# A good rig and a good animation.
execute_process(COMMAND "${TOOL}" rig "${out}/good" --bone root - 0 0 0 --bone arm root 0 1 0
                RESULT_VARIABLE rc ERROR_VARIABLE text)
if(NOT rc EQUAL 0 OR NOT EXISTS "${out}/good.mdl")
  message(FATAL_ERROR "modelwriter refused a good rig: ${text}")
endif()
execute_process(COMMAND "${TOOL}" anim "${out}/good.anim" --length 1 --bones 2 --track 1 2 0 0 0 0 1 1 0 0 0 1
                RESULT_VARIABLE rc ERROR_VARIABLE text)
if(NOT rc EQUAL 0 OR NOT EXISTS "${out}/good.anim")
  message(FATAL_ERROR "modelwriter refused a good animation: ${text}")
endif()
# Each case: the kind, the arguments (","-separated words after the output),
# the reason.
set(cases
  "rig|--bone,root,-,0,0,0,--bone,arm,hand,0,1,0|has no parent before it"
  "rig|--bone,root,-,0,0,0,--bone,root,root,0,1,0|is named twice"
  "rig|--bone,root,root,0,0,0|must have no parent"
  "rig|--bone,root,-,0,x,0|is not a number"
  "anim|--length,1,--bones,2,--track,1,2,0,0,0,0,1,1.5,0,0,0,1|a key past its end"
  "anim|--length,1,--bones,2,--track,1,2,0.5,0,0,0,1,0.2,0,0,0,1|keys out of order"
  "anim|--length,1,--bones,2,--track,5,2,0,0,0,0,1|not a bone of its skeleton"
  "anim|--length,-2,--track,1,2,0,0,0,0,1|a length from 0 to 60 seconds"
  "anim|--length,1,--track,1,2,0,0,0,0,1,--track,1,2,0,0,0,0,1|two tracks for bone 1"
  "anim|--length,1|has no track")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 kind)
  list(GET parts 1 words)
  list(GET parts 2 reason)
  string(REPLACE "," ";" parts "${words}")
  if(kind STREQUAL "rig")
    set(target "${out}/bad")
    set(written "${out}/bad.mdl")
  else()
    set(target "${out}/bad.anim")
    set(written "${out}/bad.anim")
  endif()
  file(REMOVE "${written}")
  execute_process(COMMAND "${TOOL}" ${kind} "${target}" ${parts} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(rc EQUAL 0)
    message(FATAL_ERROR "modelwriter took ${kind} '${parts}'")
  endif()
  string(FIND "${text}" "${reason}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "for ${kind} '${parts}' modelwriter said '${text}', not '${reason}'")
  endif()
  if(EXISTS "${written}")
    message(FATAL_ERROR "a failed run wrote ${written}")
  endif()
endforeach()
file(REMOVE_RECURSE "${out}")
