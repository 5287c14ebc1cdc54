# Writes the manual page yrlmoh.1.gz from `yrlmoh --help` (help2man) and resources/yrlmoh.h2m, so the
# page always lists the options and the headless commands the program itself knows.
#   cmake -DPROGRAM_DIR=... -DHELP2MAN=... -DINCLUDE=... -DOUTPUT=... -P manpage.cmake
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
set(page "${out_dir}/yrlmoh.1")
# The program is called by its plain name, so the page's usage line does not show the build folder.
set(ENV{PATH} "${PROGRAM_DIR}:$ENV{PATH}")
# --help prints the same in any locale; C keeps help2man's own words English too.
set(ENV{LC_ALL} C)
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=1 --include=${INCLUDE} --output=${page} yrlmoh
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed (${result}): ${errors}")
endif()
file(READ "${page}" text)
# The help's own headings become sections of the page.
string(REPLACE ".PP\nCommands while \\fB\\-\\-headless\\fR runs:\n" ".SH \"HEADLESS COMMANDS\"\n" text "${text}")
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" text "${text}")
foreach(section "HEADLESS COMMANDS" "EXIT STATUS")
  string(FIND "${text}" ".SH \"${section}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The manual page has no ${section} section: the headings of --help changed.")
  endif()
endforeach()
file(WRITE "${page}" "${text}")
# Debian wants manual pages compressed to the maximum, without a time stamp or name inside.
execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${page}")
endif()
