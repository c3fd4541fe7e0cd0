# The decal pictures of data/textures/decals are what ddswriter's "--splat"
# writes from the arguments in data/gamedata/decals.dat (the same bytes, so
# the checked-in files can be made again), and bad arguments end with
# status 2 and write nothing.
set(out "${WORK_DIR}/decal_art_test")
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")
set(pictures
  "bullet_hole|64|FF0A0908|C0484440|11|2"
  "bullet_dent|64|FFD8D8E0|A0505058|12|2"
  "bullet_hole_wood|64|FF1A0E06|D06A4A28|13|6"
  "bullet_hole_dirt|64|E0201810|80403020|14|4"
  "blood_1|128|F0500606|E0880C0C|21|5|9"
  "blood_2|128|F0580707|E0800A0A|22|7|5"
  "blood_3|128|F04A0505|E0900E0E|23|4|12"
  "scorch|128|F0080604|00281E14|31|6")
foreach(p IN LISTS pictures)
  string(REPLACE "|" ";" args "${p}")
  list(POP_FRONT args name)
  execute_process(COMMAND "${TOOL}" --splat "${out}/${name}.dds" ${args} RESULT_VARIABLE rc ERROR_VARIABLE text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ddswriter --splat ${name} ended with ${rc}: ${text}")
  endif()
  file(SHA256 "${out}/${name}.dds" made)
  file(SHA256 "${DATA_DIR}/textures/decals/${name}.dds" kept)
  if(NOT made STREQUAL kept)
    message(FATAL_ERROR "textures/decals/${name}.dds is not what its arguments make")
  endif()
endforeach()
# Each case: the arguments after the output name.
set(bad
  "63|FF000000|FF000000|1"
  "4096|FF000000|FF000000|1"
  "64|red|FF000000|1"
  "64|FF000000|FF000000|-1"
  "64|FF000000|FF000000|1|9"
  "64|FF000000|FF000000|1|2|17"
  "64|FF000000|FF000000")
foreach(b IN LISTS bad)
  string(REPLACE "|" ";" args "${b}")
  execute_process(COMMAND "${TOOL}" --splat "${out}/bad.dds" ${args} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "ddswriter --splat ${b} ended with ${rc}, not 2")
  endif()
  if(EXISTS "${out}/bad.dds" OR EXISTS "${out}/bad.dds.part")
    message(FATAL_ERROR "ddswriter --splat ${b} left a file")
  endif()
endforeach()
