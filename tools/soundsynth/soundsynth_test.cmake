# Runs the sound tool on small descriptions: a good one writes the same
# bytes twice, and each broken one fails with a reason and writes nothing.
set(out "${WORK_DIR}/soundsynth_test")
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")
file(WRITE "${out}/good.txt" "effect t/beep length 0.1\n  voice sine 440 880 decay 0.05 # a comment\nsong s bpm 120 beats 128\n  track a sine : C4:1 F#4:1 r:2\n  drums : k:1 h:1\n")
foreach(run 1 2)
  execute_process(COMMAND "${TOOL}" "${out}/good.txt" "${out}/run${run}" RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "soundsynth ended with ${rc}: ${text}")
  endif()
endforeach()
foreach(f sound/fx/t/beep.wav sound/music/s.ogg)
  file(SHA256 "${out}/run1/${f}" a)
  file(SHA256 "${out}/run2/${f}" b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${f} differs between two runs")
  endif()
endforeach()
# Each case: the description, the reason the tool must give.
set(cases
  "  voice sine 440 440|a voice outside an effect"
  "effect a length 0.1\n  voice sine 440 440 length 0.2|a voice longer than its effect"
  "effect a length 0.1\n  voice sine 5 440|a frequency out of range"
  "effect a length 0.1\n  voice hum 440 440|unknown wave"
  "effect a length 0.1 loop 2\n  voice sine 440 440|'loop' out of range"
  "effect a length 0.1|has no voice"
  "effect a length 0.1\n  voice sine 440 440\neffect a length 0.1\n  voice sine 440 440|named twice"
  "song s bpm 120 beats 64\n  track a sine : C4:1|shorter than a minute"
  "song s bpm 120 beats 128\n  track a sine : C9:1|a note outside its range"
  "song s bpm 120 beats 128\n  track a sine : C4:3|does not fill its beats evenly"
  "song s bpm 120 beats 128\n  drums : x:1|unknown drum"
  "tempo 3|unknown statement")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 body)
  list(GET parts 1 reason)
  string(REPLACE "\\n" "\n" body "${body}")
  file(WRITE "${out}/bad.txt" "${body}\n")
  file(REMOVE_RECURSE "${out}/bad")
  execute_process(COMMAND "${TOOL}" "${out}/bad.txt" "${out}/bad" RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "soundsynth took '${body}' (status ${rc}, not 2)")
  endif()
  string(FIND "${text}" "${reason}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "for '${body}' soundsynth said '${text}', not '${reason}'")
  endif()
  if(EXISTS "${out}/bad")
    message(FATAL_ERROR "a failed run wrote files")
  endif()
endforeach()
# The spoken lines: espeak-ng voices a small lines file the same twice, the
# two voices sound different, and each broken file fails with a reason
# before anything is voiced.
find_program(ESPEAK espeak-ng)
if(NOT ESPEAK)
  message(FATAL_ERROR "espeak-ng is missing: run scripts/install-deps")
endif()
set(speak "${CMAKE_CURRENT_LIST_DIR}/speak.cmake")
file(WRITE "${out}/lines.txt" "# two voices\nvoice 1 en-us+m1 38 165\nvoice 2 en+m4 62 150\nline hello_there \"Hello there!\"\n  line a_b2 \"Stay sharp.\" \n")
foreach(run 1 2)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DESPEAK=${ESPEAK} -DLINES=${out}/lines.txt -DOUT=${out}/speak${run} -P "${speak}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "speak ended with ${rc}: ${text}")
  endif()
endforeach()
foreach(f hello_there1 hello_there2 a_b21 a_b22)
  file(SHA256 "${out}/speak1/sound/voice/${f}.wav" a)
  file(SHA256 "${out}/speak2/sound/voice/${f}.wav" b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "the spoken line ${f} differs between two runs")
  endif()
  set(sum_${f} ${a})
endforeach()
if(sum_hello_there1 STREQUAL sum_hello_there2)
  message(FATAL_ERROR "the two voices speak alike")
endif()
if(EXISTS "${out}/speak1/sound/voice.part")
  message(FATAL_ERROR "speak left its scratch folder")
endif()
set(cases
  "voice 1 en 40 160\nline a \"Hi.\"\nsing a|unknown statement"
  "voice 1 en 40 160\nline a \"Hi.\"\nline a \"Ho.\"|line a named twice"
  "voice 1 en 40 160\nvoice 1 en 50 160\nline a \"Hi.\"|voice 1 named twice"
  "voice 1 en 140 160\nline a \"Hi.\"|out of range"
  "voice 1 en 40 20\nline a \"Hi.\"|out of range"
  "line a \"Hi.\"|has no voice or no line"
  "voice 1 en 40 160\nline a/b \"Hi.\"|unknown statement"
  "voice 1 en 40 160\nline a Hi|unknown statement")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 body)
  list(GET parts 1 reason)
  string(REPLACE "\\n" "\n" body "${body}")
  file(WRITE "${out}/bad_lines.txt" "${body}\n")
  file(REMOVE_RECURSE "${out}/bad_speak")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DESPEAK=${ESPEAK} -DLINES=${out}/bad_lines.txt -DOUT=${out}/bad_speak -P "${speak}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(rc EQUAL 0)
    message(FATAL_ERROR "speak took '${body}'")
  endif()
  # CMake wraps the message's lines.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(FIND "${text}" "${reason}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "for '${body}' speak said '${text}', not '${reason}'")
  endif()
  if(EXISTS "${out}/bad_speak")
    message(FATAL_ERROR "a failed speak run wrote files")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -DESPEAK=${out}/no-espeak -DLINES=${out}/lines.txt -DOUT=${out}/bad_speak -P "${speak}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
string(FIND "${text}" "espeak-ng is missing" at)
if(rc EQUAL 0 OR at EQUAL -1 OR EXISTS "${out}/bad_speak")
  message(FATAL_ERROR "speak without espeak-ng said '${text}'")
endif()
file(REMOVE_RECURSE "${out}")
