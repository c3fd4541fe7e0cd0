# arenagen: two runs with one seed write the same files, another seed other
# hills; the level's files are all there; bad arguments exit with 2 and
# leave nothing behind.
set(out "${WORK_DIR}/arenagen_test")
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")
include("${CMAKE_CURRENT_LIST_DIR}/../two_runs_alike.cmake")
two_runs_alike(arenagen "${TOOL}" "${out}/run" 15)
foreach(f levels/work/arena.map levels/work/arena.land levels/work/arena.mdl levels/work/arena.mdf
          levels/work/arena.mdp levels/work/arena/surfaces.txt levels/work/arena/Scene.xml
          levels/work/arena/worldgraph.wga levels/work/lightmaps/landscape.dds)
  if(NOT EXISTS "${out}/run1/${f}")
    message(FATAL_ERROR "arenagen wrote no ${f}")
  endif()
endforeach()
file(GLOB_RECURSE left "${out}/run1/*.arenagen-tmp")
if(left)
  message(FATAL_ERROR "arenagen left temporary files: ${left}")
endif()
# Every name the other files use is in the scene, once.
file(READ "${out}/run1/levels/work/arena/Scene.xml" scene)
foreach(name player_start exit_door room_counter level_rules exit_trigger exit_script autosave lever_1 door_1
             squad_trigger hurt_trigger monster_button)
  string(REGEX MATCHALL "Name=\"${name}\"" found "${scene}")
  list(LENGTH found n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "the scene names ${name} ${n} times")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/../level_tool_checks.cmake")
# The seed moves the hills; bad arguments are refused and leave nothing.
another_seed_differs(arenagen "${TOOL}" "${out}" levels/work/arena.land)
refuses_bad_arguments(arenagen "${TOOL}" "${out}")
file(REMOVE_RECURSE "${out}")
