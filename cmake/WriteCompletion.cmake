# cmake -DPROGRAM=<duvran> -DSHELL_NAME=<bash|zsh|fish> -DOUTPUT=<file> -P WriteCompletion.cmake
# Runs `duvran completion <shell>` with a clean configuration folder (it reads none, but a build
# must not depend on the user's) and writes its output to the file, failing the build on an error.
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(ENV{XDG_CONFIG_HOME} "${folder}/no-config")
set(ENV{APPDATA} "")
set(ENV{DUVRAN_KEYRING} "off")
execute_process(
  COMMAND "${PROGRAM}" completion "${SHELL_NAME}"
  OUTPUT_FILE "${OUTPUT}.new"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.new")
  message(FATAL_ERROR "'${PROGRAM} completion ${SHELL_NAME}' failed: ${result}")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
