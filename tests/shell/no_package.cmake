# Runs the program where no game package can be found and checks what it says.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(banner "*     Vexo Games Runner v1.0(999)[r32908]    *")
set(message "No game package found: nothing to run.")

# Without -headless the consoles echo to standard output.
execute_process(COMMAND "${VELMORANT}" WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "exit code 0 without a package\n${out}${err}")
endif()
string(FIND "${out}" "${banner}" at_banner)
string(FIND "${out}" "${message}" at_message)
if(at_banner EQUAL -1 OR at_message EQUAL -1 OR at_message LESS at_banner)
  message(FATAL_ERROR "banner then the no-package message expected on stdout, got:\n${out}")
endif()

# With -headless nothing reaches standard output; the debug log file holds the lines.
execute_process(COMMAND "${VELMORANT}" -headless -debugoutput "${WORK_DIR}/debug.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "-headless without a package: exit code 1 expected, got ${rc}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "-headless wrote to standard output:\n${out}")
endif()
file(READ "${WORK_DIR}/debug.log" log)
string(FIND "${log}" "${banner}" at_banner)
string(FIND "${log}" "${message}" at_message)
if(at_banner EQUAL -1 OR at_message EQUAL -1)
  message(FATAL_ERROR "debug log lacks the banner or the message:\n${log}")
endif()

# Under -headless a failed start says why on standard error, and only there.
file(WRITE "${WORK_DIR}/broken.win" "FORM this is no package")
file(MAKE_DIRECTORY "${WORK_DIR}/folder.win")
foreach(case
    "missing.win|Unable to find game!!: ${WORK_DIR}/missing.win"
    "folder.win|Unable to find game!!: ${WORK_DIR}/folder.win"
    "broken.win|Failed to load the game: ${WORK_DIR}/broken.win: FORM: ")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 expected)
  execute_process(COMMAND "${VELMORANT}" -headless -game "${WORK_DIR}/${file}"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "-headless -game ${file}: a non-zero exit and nothing on stdout expected, got ${rc}:\n${out}")
  endif()
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "-headless -game ${file}: stderr lacks \"${expected}\":\n${err}")
  endif()
endforeach()
execute_process(COMMAND "${VELMORANT}" -headless WORKING_DIRECTORY "${WORK_DIR}" ERROR_VARIABLE err)
if(NOT err MATCHES "No game package found: nothing to run.")
  message(FATAL_ERROR "-headless without a package: the reason expected on stderr, got:\n${err}")
endif()

# "-game" with nothing after it names no package at all.
execute_process(COMMAND "${VELMORANT}" -game WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "No game package found: nothing to run.")
  message(FATAL_ERROR "-game without a file: exit code 1 and the no-package message expected, got ${rc}:\n${out}")
endif()
