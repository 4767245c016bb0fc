# Runs the bytecode packages headless. hello.win must print "hello" and, from
# its script, "from script" three times to the -output file and end with exit code 0; the malformed ones must be refused
# by the loader, with its message, before the game starts (bad_argcount.win gives a
# two-argument built-in one argument).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
execute_process(COMMAND "${MAKE_PACKAGES}" "${WORK_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the bytecode packages could not be written")
endif()

set(n 0)
foreach(runner ${RUNNERS})
  math(EXPR n "${n} + 1")
  execute_process(COMMAND "${runner}" -headless -game "${WORK_DIR}/hello.win" -output "${WORK_DIR}/out${n}.txt"
                          -debugoutput "${WORK_DIR}/debug${n}.log"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc)
  file(READ "${WORK_DIR}/debug${n}.log" log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${runner} ended hello.win with ${rc}:\n${log}")
  endif()
  file(STRINGS "${WORK_DIR}/out${n}.txt" lines)
  if(NOT lines STREQUAL "hello;from script;from script;from script")
    message(FATAL_ERROR "${runner}: hello.win must print hello and three times from script, not:\n${lines}\n${log}")
  endif()
endforeach()

list(GET RUNNERS 0 program)
# options.ini beside the package: [DEFAULT] Debug and Trace switch on the
# debugger link and the script trace as -debug and -trace do. The file is read
# after the command line, so its values hold over it: Debug=0 and Trace=0
# switch off what -debug and -trace switched on.
file(MAKE_DIRECTORY "${WORK_DIR}/ini")
file(COPY_FILE "${WORK_DIR}/hello.win" "${WORK_DIR}/ini/hello.win")
foreach(value 1 0)
  set(given "")
  if(value EQUAL 0)
    set(given -debug -trace)
  endif()
  file(WRITE "${WORK_DIR}/ini/options.ini" "[DEFAULT]\nDebug=${value}\nTrace=${value}\n")
  execute_process(COMMAND "${program}" -headless ${given} -debugport 0 -game "${WORK_DIR}/ini/hello.win"
                          -output "${WORK_DIR}/ini/out${value}.txt" -debugoutput "${WORK_DIR}/ini/debug${value}.log"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30 OUTPUT_QUIET)
  file(READ "${WORK_DIR}/ini/debug${value}.log" log)
  file(READ "${WORK_DIR}/ini/out${value}.txt" out)
  string(FIND "${log}" "script = " traced)
  string(FIND "${out}" "Debugger listening on 127.0.0.1:" listening)
  if(value EQUAL 1)
    set(wrong "no trace or no debugger")
    set(bad OFF)
    if(traced EQUAL -1 OR listening EQUAL -1)
      set(bad ON)
    endif()
  else()
    set(wrong "a trace or a debugger")
    set(bad OFF)
    if(NOT traced EQUAL -1 OR NOT listening EQUAL -1)
      set(bad ON)
    endif()
  endif()
  if(NOT rc EQUAL 0 OR bad)
    message(FATAL_ERROR "options.ini Debug=${value} Trace=${value} with [${given}]: exit ${rc}, ${wrong}:\n${out}\n"
                        "${log}")
  endif()
endforeach()
file(READ "${WORK_DIR}/debug1.log" plain)
string(FIND "${plain}" "script = " traced)
if(NOT traced EQUAL -1)
  message(FATAL_ERROR "hello.win traced its scripts without options.ini or -trace:\n${plain}")
endif()

# -oldexec switches code execution off: hello.win then prints nothing and,
# with no code to end it, runs until it is stopped.
execute_process(COMMAND "${program}" -headless -oldexec -game "${WORK_DIR}/hello.win" -output "${WORK_DIR}/off.txt"
                        -debugoutput "${WORK_DIR}/off.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 3)
set(off "")
if(EXISTS "${WORK_DIR}/off.txt")
  file(READ "${WORK_DIR}/off.txt" off)
endif()
if(rc EQUAL 0 OR NOT off STREQUAL "")
  message(FATAL_ERROR "hello.win ran code under -oldexec (exit ${rc}):\n${off}")
endif()

# The game's own program: a game that starts another (launch.win runs
# hello.win as a child and ends once it is back), a runtime error whose text
# names the bytecode call stack, buffers reading and writing a surface,
# physics particles copied into a buffer and deleted by a polygon list, and
# strings compared where one has no text, and self's variables read and
# written (reals, a bool, a text, a real over the text, the built-in x), and
# a && b and a || b taking the branch their values give, and a script
# reading and writing the arguments it is called with.
foreach(case "launch|0|launching;hello;from script;from script;from script;back"
             "compare|0|0;1;1;0;1;1;1"
             "self_vars|0|7.50;text;15;1;6"
             "arguments|0|2;a;b;b;x;1;c;2;a;b;b;x;1;c;0"
             "conditions|0|1;0;0;0;1;1"
             "surface|0|0;200;200"
             "physics|0|100;7;0")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 expected_rc)
  list(SUBLIST parts 2 -1 expected)
  execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/${name}.win" -output "${WORK_DIR}/${name}.out"
                          -debugoutput "${WORK_DIR}/${name}.log"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30 OUTPUT_QUIET)
  file(READ "${WORK_DIR}/${name}.log" log)
  file(STRINGS "${WORK_DIR}/${name}.out" lines)
  if(NOT rc EQUAL expected_rc OR NOT lines STREQUAL expected)
    message(FATAL_ERROR "${name}.win ended with ${rc} and printed:\n${lines}\nnot:\n${expected}\n${log}")
  endif()
endforeach()
# The high-score table lives in the save area across runs: the first run of
# scores.win finds it empty and adds 500 for "ann", the second finds that.
foreach(run "0;<nobody>" "500;ann")
  file(REMOVE "${WORK_DIR}/scores.out")
  execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/scores.win" -output "${WORK_DIR}/scores.out"
                          -debugoutput "${WORK_DIR}/scores.log"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30 OUTPUT_QUIET)
  file(STRINGS "${WORK_DIR}/scores.out" lines)
  if(NOT rc EQUAL 0 OR NOT lines STREQUAL run)
    file(READ "${WORK_DIR}/scores.log" log)
    message(FATAL_ERROR "scores.win ended with ${rc} and printed:\n${lines}\nnot:\n${run}\n${log}")
  endif()
endforeach()
execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/fault.win" -output "${WORK_DIR}/fault.out"
                        -debugoutput "${WORK_DIR}/fault.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30)
file(READ "${WORK_DIR}/fault.out" out)
string(FIND "${out}" "DoDiv :: Divide by zero\n at scr_greet (line 0)" at_top)
string(FIND "${out}" "stack frame is\nscr_greet (line 0)\ncalled from - ksc_Object_obj_hello_Create_0 (line 0)" at_stack)
if(rc EQUAL 0 OR at_top EQUAL -1 OR at_stack EQUAL -1)
  message(FATAL_ERROR "fault.win must end with an error naming its call stack (exit ${rc}):\n${out}")
endif()

# The same script run by action_execute_script: its error is reported as a
# non-fatal error and the game goes on to its end.
execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/action_fault.win"
                        -output "${WORK_DIR}/action_fault.out" -debugoutput "${WORK_DIR}/action_fault.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30)
file(READ "${WORK_DIR}/action_fault.out" out)
string(FIND "${out}" "In script scr_greet:\nDoDiv :: Divide by zero\n" at_error)
string(FIND "${out}" "after\n" at_after)
if(NOT rc EQUAL 0 OR at_error EQUAL -1 OR at_after LESS at_error)
  message(FATAL_ERROR "action_fault.win must report the script's error and go on (exit ${rc}):\n${out}")
endif()

# An extension's initialisation script that fails stops the game before its
# first room with the script's own error text.
execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/extension_init.win"
                        -output "${WORK_DIR}/extension_init.out" -debugoutput "${WORK_DIR}/extension_init.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30)
file(READ "${WORK_DIR}/extension_init.out" out)
string(FIND "${out}" "ERROR!!! :: In script scr_greet:\nDoDiv :: Divide by zero\n" at_error)
string(FIND "${out}" "from script\n" at_script)
string(FIND "${out}" "could not be run" at_old)
if(at_error EQUAL -1 OR NOT at_script EQUAL 0 OR NOT at_old EQUAL -1)
  message(FATAL_ERROR "extension_init.win must end with its script's error text (exit ${rc}):\n${out}")
endif()

# A local read before it is set: the error names it by the package's
# local-name table.
execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/local_name.win" -output "${WORK_DIR}/local_name.out"
                        -debugoutput "${WORK_DIR}/local_name.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30)
file(READ "${WORK_DIR}/local_name.out" out)
string(FIND "${out}" ".counter(100000, -2147483648) not set before reading it." at_name)
if(rc EQUAL 0 OR at_name EQUAL -1)
  message(FATAL_ERROR "local_name.win must end with the error naming its local counter (exit ${rc}):\n${out}")
endif()

# Games on the script object model, one per library group: each prints one
# line per case, which must match object_model/<name>.txt exactly.
foreach(name numbers strings arrays objects exceptions regexp_date)
  execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/${name}.win" -output "${WORK_DIR}/${name}.out"
                          -debugoutput "${WORK_DIR}/${name}.log"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30 OUTPUT_QUIET)
  file(READ "${WORK_DIR}/${name}.out" out)
  file(READ "${EXPECTED_DIR}/${name}.txt" expected)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    file(READ "${WORK_DIR}/${name}.log" log)
    message(FATAL_ERROR "${name}.win ended with ${rc} and printed:\n${out}\nnot:\n${expected}\n${log}")
  endif()
endforeach()
# A thrown value no handler takes ends the game with the error naming it, a
# runtime error of the script: exit code 1.
execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/unhandled.win" -output "${WORK_DIR}/unhandled.out"
                        -debugoutput "${WORK_DIR}/unhandled.log"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc TIMEOUT 30 OUTPUT_QUIET ERROR_QUIET)
file(READ "${WORK_DIR}/unhandled.out" out)
string(FIND "${out}" "before\n" at_before)
string(FIND "${out}" "Unable to find a handler for exception 42" at_error)
string(FIND "${out}" "not reached" at_after)
if(NOT rc EQUAL 1 OR NOT at_before EQUAL 0 OR at_error EQUAL -1 OR NOT at_after EQUAL -1)
  message(FATAL_ERROR "unhandled.win must end with the unhandled exception (exit ${rc}):\n${out}")
endif()

list(GET RUNNERS 1 bare)
foreach(case "no_function;Unable to find function no_such_function" "bad_entry;CODE entry 0 lies outside the chunk"
             "bad_string;CODE entry 0 (ksc_Object_obj_hello_Create_0): "
             "bad_index;Start-up error: bytecode: object obj_hello event 0/0: code index 7 names no CODE entry"
             "bad_argcount;call of string_pos with 1 arguments, which takes 2")
  list(GET case 0 name)
  list(GET case 1 expected)
  execute_process(COMMAND "${bare}" -headless -game "${WORK_DIR}/${name}.win" -debugoutput "${WORK_DIR}/${name}.log"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc)
  file(READ "${WORK_DIR}/${name}.log" log)
  string(FIND "${log}" "${expected}" at)
  string(FIND "${log}" "Run_Start" started)
  if(rc EQUAL 0 OR at EQUAL -1 OR NOT started EQUAL -1)
    message(FATAL_ERROR "${name}.win must be refused with \"${expected}\" before the game starts (exit ${rc}):\n${log}")
  endif()
endforeach()

# Hostile bytecode is refused when the package loads, by the game's own
# program: the error names the event's code and the offset, on standard
# error, and nothing of the game starts.
foreach(case "hostile_with;CODE entry 0 (ksc_Object_obj_hello_Create_0): bytecode offset 8: pushenv reads .i as item 1 from the top, where the stack holds .s"
             "hostile_builtin;CODE entry 0 (ksc_Object_obj_hello_Create_0): bytecode offset 0: push.b of x, a variable of an instance: push.b has no instance to read it from")
  list(GET case 0 name)
  list(GET case 1 expected)
  execute_process(COMMAND "${program}" -headless -game "${WORK_DIR}/${name}.win" -debugoutput "${WORK_DIR}/${name}.log"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 30)
  file(READ "${WORK_DIR}/${name}.log" log)
  string(FIND "${err}" "${expected}" at)
  string(FIND "${log}" "Run_Start" started)
  if(rc EQUAL 0 OR at EQUAL -1 OR NOT started EQUAL -1 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${name}.win must be refused at load with \"${expected}\" on standard error (exit ${rc}):\n"
                        "standard error: ${err}\nstandard output: ${out}\n${log}")
  endif()
endforeach()
