# Makes a manual page from a program's own --help and --version with help2man, the sections
# help2man cannot know from an include file, compressed as Debian ships them.
#   cmake -DPROGRAM=... -DNAME=... -DSECTION=... -DINCLUDE=... -DOUT=....gz -P man.cmake
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE helps OUTPUT_QUIET ERROR_QUIET)
set(page ${OUT})
string(REGEX REPLACE "\\.gz$" "" page ${page})
if(helps EQUAL 0)
  # Started by the name it is installed as, which its --help shows.
  set(named ${page}.dir/${NAME})
  file(MAKE_DIRECTORY ${page}.dir)
  file(CREATE_LINK ${PROGRAM} ${named} SYMBOLIC)
  execute_process(
    COMMAND help2man --no-info --no-discard-stderr --section=${SECTION}
            --include=${INCLUDE} --output=${page}.part ${named}
    RESULT_VARIABLE made)
  file(REMOVE_RECURSE ${page}.dir)
else()
  # A program without its own --help yet: its usage, which it gives after a wrong option.
  execute_process(COMMAND ${PROGRAM} --no-such-option ERROR_VARIABLE usage OUTPUT_QUIET)
  string(FIND "${usage}" "\n" lineEnd)  # the complaint about the option, before the usage
  math(EXPR lineEnd "${lineEnd} + 1")
  string(SUBSTRING "${usage}" ${lineEnd} -1 usage)
  string(REPLACE "\\" "\\e" usage "${usage}")
  string(REPLACE "-" "\\-" usage "${usage}")
  string(REPLACE "\n." "\n\\&." usage "${usage}")
  string(TIMESTAMP month "%B %Y" UTC)
  file(READ ${INCLUDE} extra)
  string(TOUPPER ${NAME} title)
  # The include file's [SECTION] headings as the page's sections, the usage after the name.
  string(REGEX REPLACE "\\[([A-Z ]+)\\]" ".SH \\1" extra "${extra}")
  string(FIND "${extra}" ".SH DESCRIPTION" rest)
  string(SUBSTRING "${extra}" 0 ${rest} head)
  string(SUBSTRING "${extra}" ${rest} -1 tail)
  file(WRITE ${page}.part ".TH ${title} \"${SECTION}\" \"${month}\" \"${NAME} ${VERSION}\"\n"
       "${head}.SH SYNOPSIS\n.nf\n${usage}.fi\n${tail}")
  set(made 0)
endif()
if(NOT made EQUAL 0)
  file(REMOVE ${page}.part)
  message(FATAL_ERROR "help2man could not make the page of ${PROGRAM}")
endif()
file(RENAME ${page}.part ${page})
execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${page}")
endif()
