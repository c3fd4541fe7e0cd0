# Runs the book writer on small line files: a good one writes two bytes a
# move, and each broken one fails with the line's number and writes nothing.
set(out "${WORK_DIR}/bookwriter_test")
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")
file(WRITE "${out}/good.txt" "# two lines sharing 1. e4\n1. e4 e5 2. Nf3\n1.e4 c5\n")
execute_process(COMMAND "${TOOL}" "${out}/good.txt" "${out}/good.fbk" RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bookwriter ended with ${rc}: ${text}")
endif()
file(SIZE "${out}/good.fbk" size)
if(NOT size EQUAL 8)
  message(FATAL_ERROR "four book moves should take 8 bytes, not ${size}")
endif()
# Each case: line text, the reason the tool must give.
set(cases
  "1. e4 e5 2. Ke3|not a legal move"
  "1. Nf3 Nf6 2. Nc3 Nc6 3. Nd4 Nd5 4. Nb5|ambiguous"
  "1. d4 e5 2. dxe5 f6 3. exf6 Nh6 4. fxg7 Bc5 5. gxh8=N|promotions to a queen only"
  "1. e4 e5\n1. e4 e5?|marked differently"
  "# nothing but a comment|no opening lines")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 lines)
  list(GET parts 1 reason)
  string(REPLACE "\\n" "\n" lines "${lines}")
  file(WRITE "${out}/bad.txt" "${lines}\n")
  file(REMOVE "${out}/bad.fbk")
  execute_process(COMMAND "${TOOL}" "${out}/bad.txt" "${out}/bad.fbk" RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(rc EQUAL 0)
    message(FATAL_ERROR "bookwriter took '${lines}'")
  endif()
  string(FIND "${text}" "${reason}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "for '${lines}' bookwriter said '${text}', not '${reason}'")
  endif()
  if(EXISTS "${out}/bad.fbk")
    message(FATAL_ERROR "a failed run wrote a book")
  endif()
endforeach()
file(REMOVE_RECURSE "${out}")
