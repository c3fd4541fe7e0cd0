# vehicledata: two runs write the same files; the test vehicle's model names
# its two skins and its collision model, and its skeleton holds the spin
# bones.
set(out "${WORK_DIR}/vehicledata_test")
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")
include("${CMAKE_CURRENT_LIST_DIR}/../two_runs_alike.cmake")
two_runs_alike(vehicledata "${TOOL}" "${out}/run" 7)
set(dir "${out}/run1/models/vehicles")
file(READ "${dir}/Vehicle_TEST1.model" text)
foreach(line "mesh Vehicle_TEST1\n" "skin red Vehicle_TEST1_red\n" "skin blue Vehicle_TEST1_blue\n"
             "physics Vehicle_TEST1\n")
  string(FIND "${text}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "Vehicle_TEST1.model lacks the line ${line}")
  endif()
endforeach()
foreach(bone FL FR RL RR Smoke_01 Smoke_02)
  file(STRINGS "${dir}/Vehicle_TEST1.mdl" found REGEX "${bone}")
  if(NOT found)
    message(FATAL_ERROR "Vehicle_TEST1.mdl has no bone ${bone}")
  endif()
endforeach()
