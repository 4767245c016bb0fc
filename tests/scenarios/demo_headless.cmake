# Runs the demo package headless: the runner loads it, builds the first room,
# runs its creation code and ends there with exit code 0. A damaged copy of
# the same package is refused with a non-zero exit and the loader's message.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")

execute_process(COMMAND "${VELMORANT}" -headless -game "${PACKAGE}" -debugoutput "${WORK_DIR}/debug.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
file(READ "${WORK_DIR}/debug.log" log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the demo package ended with ${rc}:\n${log}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "-headless wrote to standard output:\n${out}")
endif()
set(previous -1)
foreach(line "Create Window" "Init Graphics" "Do The Work" "Process Chunk: GEN8" "PrepareGame()" "Run_Start" "StartGame()")
  string(FIND "${log}" "${line}" at)
  if(at EQUAL -1 OR at LESS previous)
    message(FATAL_ERROR "expected \"${line}\" in order in the start-up log:\n${log}")
  endif()
  set(previous ${at})
endforeach()

# The same package cut short: refused with the loader's message, never started.
file(COPY_FILE "${PACKAGE}" "${WORK_DIR}/cut.win")
file(SIZE "${PACKAGE}" size)
math(EXPR half "${size} / 2")
execute_process(COMMAND truncate -s ${half} "${WORK_DIR}/cut.win" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not cut the package copy")
endif()
execute_process(COMMAND "${VELMORANT}" -headless -game "${WORK_DIR}/cut.win" -debugoutput "${WORK_DIR}/cut.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc)
file(READ "${WORK_DIR}/cut.log" log)
if(rc EQUAL 0)
  message(FATAL_ERROR "a package cut in half was run:\n${log}")
endif()
string(FIND "${log}" "Failed to load the game" at)
string(FIND "${log}" "Run_Start" started)
if(at EQUAL -1 OR NOT started EQUAL -1)
  message(FATAL_ERROR "a cut package must be refused by the loader before the game starts:\n${log}")
endif()
