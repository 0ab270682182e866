# Sets DUVRAN_BUILD_TIME (ISO 8601, UTC) to the time of the source rather than of the configure:
# SOURCE_DATE_EPOCH when the environment sets it, else the committer date of HEAD. Empty when
# neither is known, which the program reads as "no build time".
set(DUVRAN_BUILD_TIME "")
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
endif()
if(epoch MATCHES "^[0-9]+$")
  # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set.
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP DUVRAN_BUILD_TIME "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
endif()
