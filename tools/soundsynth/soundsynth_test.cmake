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
  if(rc EQUAL 0)
    message(FATAL_ERROR "soundsynth took '${body}'")
  endif()
  string(FIND "${text}" "${reason}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "for '${body}' soundsynth said '${text}', not '${reason}'")
  endif()
  if(EXISTS "${out}/bad")
    message(FATAL_ERROR "a failed run wrote files")
  endif()
endforeach()
file(REMOVE_RECURSE "${out}")
