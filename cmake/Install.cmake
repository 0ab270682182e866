# `cmake --install <build folder> [--prefix <folder>]`: the program in bin/ and its completion
# scripts in the folders bash-completion, zsh and fish keep under a prefix (whether a shell looks
# there depends on the shell and the prefix: the README says what each needs). The scripts are
# written at build time by the program itself, so they offer exactly the commands it has.
include(GNUInstallDirs)

install(TARGETS duvran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(completions ${CMAKE_CURRENT_BINARY_DIR}/completions)
set(completion_files)
foreach(entry "bash|duvran" "zsh|_duvran" "fish|duvran.fish")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 shell)
  list(GET entry 1 file)
  add_custom_command(
    OUTPUT ${completions}/${file}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:duvran> -DSHELL_NAME=${shell}
            -DOUTPUT=${completions}/${file} -P ${PROJECT_SOURCE_DIR}/cmake/WriteCompletion.cmake
    DEPENDS duvran ${PROJECT_SOURCE_DIR}/cmake/WriteCompletion.cmake
    COMMENT "Writing the ${shell} completion script"
    VERBATIM)
  list(APPEND completion_files ${completions}/${file})
endforeach()
add_custom_target(duvran_completions ALL DEPENDS ${completion_files})

install(FILES ${completions}/duvran DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${completions}/_duvran DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES ${completions}/duvran.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
