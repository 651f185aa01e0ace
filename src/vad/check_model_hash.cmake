# Fails the build unless MODEL has the SHA-256 EXPECTED; writes STAMP when it does.
file(SHA256 ${MODEL} _actual)
if(NOT _actual STREQUAL EXPECTED)
  message(FATAL_ERROR "Silero model ${MODEL} has SHA-256 ${_actual}, expected ${EXPECTED}")
endif()
file(WRITE ${STAMP} "${_actual}\n")
