# Links the arena's world graph (cmake -P, run by the build after arenagen).
# The links depend on the static world alone (the landscape and the
# building's collision boxes), so one headless run of the built game opens
# a scratch level "levels/work/arena_graph" on the arena's zone file set
# with an empty scene and the nodes arenagen placed, links them
# (wg_rebuild), saves the graph (wg_save) into the scratch data folder, and
# the binary form is copied into the arena's folder as its worldgraph.wgb.
# Fails, leaving no graph file, when the run fails or writes no graph.
#   -DGAME=<vk2chess> -DARENA=<arena data folder> -DDATA=<data/> -DCHESS=<generated chess data>
#   -DSCRATCH=<a scratch folder for the run>
set(level "${ARENA}/levels/work/arena")
set(work "${SCRATCH}/data/levels/work")
file(REMOVE "${level}/worldgraph.wgb")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/run" "${work}/arena_graph")
file(WRITE "${work}/arena_graph.map" "zone \"levels/work/arena\"\n")
file(WRITE "${work}/arena_graph/Scene.xml" "<Scene>\n  <EntityContainer/>\n</Scene>\n")
file(COPY_FILE "${level}/worldgraph.wga" "${work}/arena_graph/worldgraph.wga")
file(WRITE "${SCRATCH}/sources.txt" "\"${SCRATCH}/data\"\n\"${DATA}\"\n\"${CHESS}\"\n\"${ARENA}\"\n")
set(commands "wait 2; map levels/work/arena_graph; wait 10; wg_rebuild; wg_save; wait 2; quit")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
          "XDG_DATA_HOME=${SCRATCH}" "XDG_CACHE_HOME=${SCRATCH}/cache" "XDG_RUNTIME_DIR=${SCRATCH}/run"
          "${GAME}" -multiCopies -skiplogos -logFull -ds "${SCRATCH}/sources.txt" -concmd "${commands}"
  WORKING_DIRECTORY "${DATA}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out
  TIMEOUT 240)
set(log "")
if(EXISTS "${SCRATCH}/My Games/Vandrel Demo/game.log")
  file(READ "${SCRATCH}/My Games/Vandrel Demo/game.log" log)
endif()
if(NOT rc EQUAL 0 OR NOT EXISTS "${work}/arena_graph/worldgraph.wgb")
  message(FATAL_ERROR "the arena's world graph was not written (the game ended with ${rc}):\n${out}\n${log}")
endif()
file(COPY_FILE "${work}/arena_graph/worldgraph.wgb" "${level}/worldgraph.wgb.tmp")
file(RENAME "${level}/worldgraph.wgb.tmp" "${level}/worldgraph.wgb")
file(SIZE "${level}/worldgraph.wgb" size)
message(STATUS "arena world graph: ${size} bytes")
file(REMOVE_RECURSE "${SCRATCH}")
