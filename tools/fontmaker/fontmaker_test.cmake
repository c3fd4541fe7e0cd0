# Runs the font maker on the fixture faces and checks the font file and its
# pages: a monospaced bold face of two sizes, code page 1251.
set(out "${WORK_DIR}/fontmaker_test")
file(REMOVE_RECURSE "${out}")
execute_process(COMMAND "${TOOL}" --fonts "${FONTS}" --out "${out}/mono.fnt" --face "DejaVu Sans Mono"
                        --size 10 --size 16 --code-page 1251 --monospaced --system
                RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fontmaker ended with ${rc}: ${text}")
endif()
file(READ "${out}/mono.fnt" fnt)
foreach(part "fontName \"DejaVu Sans Mono\"" "codePage 1251" "isMonospaced 1" "isSystem 1"
             "fontHeightInPonts 10.0000" "fontHeightInPonts 16.0000" "dejavu_sans_mono_16_1251_n_ms_00.tga")
  string(FIND "${fnt}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the font file lacks '${part}'")
  endif()
endforeach()
if(NOT EXISTS "${out}/dejavu_sans_mono_10_1251_n_ms_00.tga")
  message(FATAL_ERROR "no page was written")
endif()
execute_process(COMMAND "${TOOL}" --out "${out}/x.fnt" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "fontmaker without a face succeeded")
endif()
file(REMOVE_RECURSE "${out}")
