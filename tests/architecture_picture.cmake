# Fails when docs/architecture.svg is not what docs/architecture.dot draws.
execute_process(COMMAND ${DOT} -Tsvg ${SOURCE} -o ${OUT} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "${SOURCE}: dot could not draw it")
endif()
file(READ ${OUT} fresh)
file(READ ${PICTURE} kept)
if(NOT fresh STREQUAL kept)
  message(FATAL_ERROR "${PICTURE}: not what ${SOURCE} draws; draw it again with "
    "dot -Tsvg docs/architecture.dot -o docs/architecture.svg")
endif()
